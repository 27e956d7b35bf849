// The handset command's registry subcommand, run as a user runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "HostTool.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/Registry.h"

namespace handset {
namespace {

namespace fs = std::filesystem;
using testing::RunHandset;

// Runs the reg subcommands against a real device directory and checks exit codes, standard output
// and error text. The fixture makes a new device before each of its tests and removes it
// afterwards. One test walks a table of commands, one covers the escaping of listings, and one has
// the test process and the command use the same registry in turn. The case without a device stands
// outside the fixture, which would create one.
class RegCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = fs::temp_directory_path() / ("reg-command-" + std::to_string(getpid()));
    // A run that was cut short may have left a directory under the same process id.
    fs::remove_all(device_);
    ASSERT_EQ(RunHandset(device_, {"create"}).exitCode, 0);
  }
  void TearDown() override {
    // Done for every test, though just one selects device_; the selection must not outlast the
    // directory removed next.
    Device::Use({});
    fs::remove_all(device_);
  }
  fs::path device_;
};

TEST_F(RegCommand, SetGetListAndDeleteEndToEnd) {
  struct Step {
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // the whole standard output
  };
  // The steps share one device and depend on their order: listings show what earlier steps set,
  // and the final get of Blob proves that the rejected sets left it alone. Values are listed by
  // name, so Blob comes before InstallDir although it was set later. A DWORD of -1 comes back as
  // 4294967295, which is 0xffffffff. Exit code 1 stands for a command that failed, 2 for wrong
  // usage.
  const Step steps[] = {
      {{"reg", "set", "HKCU\\Software\\Tarvel\\SmsWarden", "CompareChars", "--dword", "8"}, 0, ""},
      {{"reg", "set", "HKEY_CURRENT_USER\\Software\\Tarvel", "InstallDir", "--sz", "\\Program Files\\病毒"}, 0, ""},
      {{"reg", "set", "HKCU\\Software\\Tarvel", "Blob", "--binary", "00ff10"}, 0, ""},
      {{"reg", "set", "HKCU\\Software\\Tarvel", "Minus", "--dword", "-1"}, 0, ""},
      // Names are found in any case; text comes back as UTF-8.
      {{"reg", "get", "hkcu\\SOFTWARE\\tarvel\\smswarden", "comparechars"}, 0, "8\n"},
      {{"reg", "get", "HKCU\\Software\\Tarvel", "installdir"}, 0, "\\Program Files\\病毒\n"},
      {{"reg", "get", "HKCU\\Software\\Tarvel", "Blob"}, 0, "00ff10\n"},
      {{"reg", "get", "HKCU\\Software\\Tarvel", "Minus"}, 0, "4294967295\n"},
      {{"reg", "list", "HKCU\\Software\\Tarvel"}, 0,
       "HKEY_CURRENT_USER\\Software\\Tarvel\n"
       "    Blob    REG_BINARY    00ff10\n"
       "    InstallDir    REG_SZ    \\Program Files\\病毒\n"
       "    Minus    REG_DWORD    4294967295 (0xffffffff)\n"
       "HKEY_CURRENT_USER\\Software\\Tarvel\\SmsWarden\n"},
      {{"reg", "list", "-r", "HKCU\\Software"}, 0,
       "HKEY_CURRENT_USER\\Software\n"
       "HKEY_CURRENT_USER\\Software\\Tarvel\n"
       "    Blob    REG_BINARY    00ff10\n"
       "    InstallDir    REG_SZ    \\Program Files\\病毒\n"
       "    Minus    REG_DWORD    4294967295 (0xffffffff)\n"
       "HKEY_CURRENT_USER\\Software\\Tarvel\\SmsWarden\n"
       "    CompareChars    REG_DWORD    8 (0x8)\n"},
      {{"reg", "list"}, 0, "HKEY_CLASSES_ROOT\nHKEY_CURRENT_USER\nHKEY_LOCAL_MACHINE\n"},
      // Missing keys and values are errors with a non-zero exit.
      {{"reg", "get", "HKCU\\Software\\Tarvel", "Missing"}, 1, ""},
      {{"reg", "get", "HKCU\\Software\\Nowhere", "CompareChars"}, 1, ""},
      {{"reg", "list", "HKLM\\Software"}, 1, ""},
      {{"reg", "del", "HKCU\\Software\\Tarvel", "Missing"}, 1, ""},
      {{"reg", "del", "HKCU\\Software\\Nowhere"}, 1, ""},
      // Usage errors change nothing.
      {{"reg", "set", "HKCU\\Software\\Tarvel", "Blob", "--dword", "12x"}, 2, ""},
      {{"reg", "set", "HKCU\\Software\\Tarvel", "Blob", "--binary", "0g"}, 2, ""},
      {{"reg", "set", "HKCU\\Software\\Tarvel", "Blob", "--binary", "abc"}, 2, ""},
      {{"reg", "set", "HKCU\\Software\\Tarvel", "Blob", "--sz", "a", "--dword", "1"}, 2, ""},
      {{"reg", "set", "HKXX\\Software", "Blob", "--sz", "a"}, 2, ""},
      {{"reg", "get", "HKCU\\Software\\Tarvel", "Blob"}, 0, "00ff10\n"},
      // Deleting a value, then a key with its subkeys.
      {{"reg", "del", "HKCU\\Software\\Tarvel", "Blob"}, 0, ""},
      {{"reg", "get", "HKCU\\Software\\Tarvel", "Blob"}, 1, ""},
      {{"reg", "del", "HKCU\\Software\\Tarvel"}, 0, ""},
      {{"reg", "get", "HKCU\\Software\\Tarvel\\SmsWarden", "CompareChars"}, 1, ""},
      {{"reg", "list", "-r", "HKCU"}, 0, "HKEY_CURRENT_USER\nHKEY_CURRENT_USER\\Software\n"},
      {{"reg", "del", "HKCU"}, 1, ""},
  };
  for (const Step& step : steps) {
    std::string line;
    for (const auto& a : step.args) line += a + " ";
    // Names the command in a failure message, as all steps share the same checks.
    SCOPED_TRACE(line);
    auto r = RunHandset(device_, step.args);
    // EXPECT lets the remaining steps run, but one failed set can make later steps fail too; read
    // the first failure first.
    EXPECT_EQ(r.exitCode, step.exitCode) << r.err;
    EXPECT_EQ(r.out, step.out);
    if (step.exitCode != 0) {
      EXPECT_FALSE(r.err.empty());
    }
  }
}

// A listing shows control characters of key and value names escaped, never raw.
TEST_F(RegCommand, AListingShowsControlCharactersEscaped) {
  ASSERT_EQ(RunHandset(device_, {"reg", "set", "HKCU\\Esc\x1b]0;x\x07", "v\x1b[2J", "--sz", "a\x1b[1m"}).exitCode, 0);
  auto r = RunHandset(device_, {"reg", "list", "-r", "HKCU\\Esc\x1b]0;x\x07"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "HKEY_CURRENT_USER\\Esc\\x1b]0;x\\x07\n    v\\x1b[2J    REG_SZ    a\\x1b[1m\n");
  // get prints the value's text escaped the same way: a terminal gets none of its controls.
  ASSERT_EQ(RunHandset(device_, {"reg", "set", "HKCU\\Esc", "bell", "--sz", "\x07\rline\x1b[2J\xc2\x9b"}).exitCode, 0);
  EXPECT_EQ(RunHandset(device_, {"reg", "get", "HKCU\\Esc\x1b]0;x\x07", "v\x1b[2J"}).out, "a\\x1b[1m\n");
  EXPECT_EQ(RunHandset(device_, {"reg", "get", "HKCU\\Esc", "bell"}).out, "\\x07\\rline\\x1b[2J\\u009b\n");
  // So does a failure that names what was asked for.
  auto missing = RunHandset(device_, {"reg", "get", "HKCU\\Esc", "no\x1b[2J"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("value 'no\\x1b[2J' in HKCU\\Esc: not found"), std::string::npos) << missing.err;
}

TEST_F(RegCommand, WritesWhatTheSuiteReadsThroughThePlatform) {
  // Written in hex to cover that form too; 0x0b is the 11 expected below.
  ASSERT_EQ(RunHandset(device_, {"reg", "set", "HKCU\\Software\\Tarvel\\SmsWarden", "CompareChars", "--dword", "0x0b"})
                .exitCode,
            0);
  Device::Use(device_);
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\Tarvel\\SmsWarden", key), kErrorSuccess);
  uint32_t value = 0;
  EXPECT_EQ(key.GetDword(u"CompareChars", value), kErrorSuccess);
  EXPECT_EQ(value, 11u);
  ASSERT_EQ(key.SetString(u"Act", u"移到"), kErrorSuccess);
  // The opposite direction: the command must see what this process has just committed while its
  // own connection is still open.
  auto r = RunHandset(device_, {"reg", "get", "HKCU\\Software\\Tarvel\\SmsWarden", "Act"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "移到\n");
}

TEST(RegCommandWithoutDevice, RefusesAndMakesNoDevice) {
  fs::path nowhere = fs::temp_directory_path() / ("reg-no-device-" + std::to_string(getpid()));
  // Cleared first, so that the last check can only fail if the command made the directory.
  fs::remove_all(nowhere);
  auto r = RunHandset(nowhere, {"reg", "list"});
  EXPECT_EQ(r.exitCode, 1);
  // The message must tell the user which command makes a device.
  EXPECT_NE(r.err.find("handset create"), std::string::npos);
  EXPECT_FALSE(fs::exists(nowhere));
}

}  // namespace
}  // namespace handset
