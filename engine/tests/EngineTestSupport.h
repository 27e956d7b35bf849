// Temporary folders, files and databases made with the kvsig writer, for the engine's tests.
#pragma once
#include <gtest/gtest.h>
#include "handset/Process.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DbWriter.h"
#include "ProductKey.h"
#include "TestFiles.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace enginetest {

namespace fs = std::filesystem;

using handset::testing::Bytes;
using handset::testing::MakeTempDir;
using handset::testing::RandomBytes;
using handset::testing::RemoveTree;
using handset::testing::WriteBytes;

inline std::u16string U16(const fs::path& path) {
  return handset::Utf8ToUtf16(path.string());
}

// The engine's folder form: the path followed by its separator.
inline std::u16string Folder(const fs::path& path) {
  return handset::Utf8ToUtf16(path.string() + "/");
}

inline void WriteDb(const fs::path& folder, const kvsig::DatabaseBuilder& builder) {
  std::string error;
  ASSERT_TRUE(builder.Write(folder, &error)) << error;
}

// Sets a REG_DWORD value of the scanner's key, as the scanner's settings dialog writes it.
inline void SetScannerSetting(const char16_t* name, uint32_t value) {
  handset::RegistryKey key;
  ASSERT_EQ(handset::RegistryKey::Create(handset::RegistryRoot::kCurrentUser, kScannerSettingsKey, key), 0u);
  ASSERT_EQ(key.SetDword(name, value), 0u);
}

}  // namespace enginetest
