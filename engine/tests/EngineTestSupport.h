// Temporary folders, files and databases made with the kvsig writer, for the engine's tests.
#pragma once
#include <gtest/gtest.h>
#include "handset/Process.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DbWriter.h"
#include "handset/Text.h"

namespace enginetest {

namespace fs = std::filesystem;

// Removes a temporary tree; a file that a process of the device removes meanwhile is no error.
inline void RemoveTree(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

inline fs::path MakeTempDir(const std::string& tag) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::temp_directory_path() /
                 (tag + "-" + std::to_string(handset::CurrentProcessId()) + "-" + info->test_suite_name() + "-" + info->name());
  RemoveTree(dir);
  fs::create_directories(dir);
  return dir;
}

inline void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Deterministic pseudo-random bytes.
inline std::vector<uint8_t> RandomBytes(size_t length, uint32_t seed) {
  std::vector<uint8_t> out(length);
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return out;
}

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

}  // namespace enginetest
