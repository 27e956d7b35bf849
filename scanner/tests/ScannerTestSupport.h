// A fresh device per test, files in its store, databases and the language file, for the
// scanner's tests.
#pragma once
#include <gtest/gtest.h>
#include "handset/Process.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DbWriter.h"
#include "TempDevice.h"
#include "TestFiles.h"
#include "TestMessages.h"
#include "handset/Messages.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace scannertest {

namespace fs = std::filesystem;

// The product folder the tests install into, as a device path and below the store.
inline constexpr const char16_t* kProgramFolder = u"\\Program Files\\Tarvel\\Sentrix\\";
inline constexpr const char* kProgramFolderRel = "Program Files/Tarvel/Sentrix";

using handset::testing::Bytes;
using handset::testing::RandomBytes;
using handset::testing::WriteBytes;

// UTF-8 text as the UTF-16LE units of a language file.
inline std::vector<uint8_t> LanguageFile(const std::string& utf8) {
  std::vector<uint8_t> bytes;
  for (char16_t u : handset::Utf8ToUtf16(utf8)) {
    bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  return bytes;
}

class DeviceTest : public handset::testing::DeviceTest {
 protected:
  void SetUp() override {
    handset::testing::DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    handset::EnsureMessageQueue();
    DrainMessages();
  }

  fs::path ProgramDir() const { return Store() / kProgramFolderRel; }
  void Plant(const std::string& rel, const std::vector<uint8_t>& bytes) { WriteBytes(Store() / rel, bytes); }
  bool InStore(const std::string& rel) const { return fs::exists(Store() / rel); }

  // Signature files in the program folder with one signature per sample.
  void WriteDatabases(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& samples) {
    kvsig::DatabaseBuilder builder;
    std::string error;
    builder.AddFiller(10, 3);
    for (const auto& [name, bytes] : samples) ASSERT_TRUE(builder.AddSample(name, bytes, &error)) << error;
    ASSERT_TRUE(builder.Write(ProgramDir(), &error)) << error;
  }
  void InstallLogLibrary() {
    fs::create_directories(ProgramDir());
    fs::copy_file(fs::path(HANDSET_BIN_DIR) / "KvLog.dll", ProgramDir() / "KvLog.dll",
                  fs::copy_options::overwrite_existing);
  }
  void WriteLanguage(const std::string& utf8) { WriteBytes(ProgramDir() / "muilng.dat", LanguageFile(utf8)); }

  void SetScannerValue(const char16_t* name, uint32_t value) {
    handset::RegistryKey key;
    ASSERT_EQ(handset::RegistryKey::Create(handset::RegistryRoot::kCurrentUser, u"Software\\Tarvel\\KivCE", key), 0u);
    ASSERT_EQ(key.SetDword(name, value), 0u);
  }
  static void DrainMessages() { handset::testing::DrainMessages(); }
  // Waits for a thread message of this number; false when it does not come in time.
  bool WaitForThreadMessage(uint32_t number, uint32_t timeoutMs = 30000) {
    for (;;) {
      handset::Message m;
      while (handset::PeekMessage(&m, handset::kThreadMessagesOnly, 0, 0, handset::kPmRemove)) {
        if (m.message == number) return true;
      }
      if (!handset::WaitMessage(timeoutMs)) return false;
    }
  }
};

}  // namespace scannertest
