// Device creation, the device's settings and the handset command's create, settings and
// ls subcommands.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RunHandset.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/Registry.h"

namespace handset {
namespace {

namespace fs = std::filesystem;
using testing::ReadWhole;
using testing::RunHandset;

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    root_ = fs::temp_directory_path() / ("device-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(root_);
  }
  void TearDown() override {
    Device::Use({});
    fs::remove_all(root_);
  }
  fs::path root_;
};

TEST_F(DeviceTest, CreateMakesTheStandardFoldersSettingsAndRegistry) {
  ASSERT_TRUE(Device::Create(root_));
  for (const char* folder : {"Windows", "Program Files", "My Documents", "Temp", "Storage/windows"})
    EXPECT_TRUE(fs::is_directory(root_ / "store" / folder)) << folder;
  struct stat st {};
  ASSERT_EQ(stat((root_ / "run").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::exists(root_ / "registry.sqlite"));

  Device::Use(root_);
  Device* device = Device::Current();
  ASSERT_NE(device, nullptr);
  DeviceSettings s = device->Settings();
  EXPECT_EQ(s.platformType, u"SmartPhone");
  EXPECT_EQ(s.osName, "Windows CE");
  EXPECT_EQ(s.screen.width, 240);
  EXPECT_EQ(s.screen.height, 320);
  EXPECT_EQ(GetOsVersion().platformId, kPlatformWinCE);
  char16_t text[16];
  EXPECT_TRUE(QueryPlatformType(text, 16));
  EXPECT_EQ(std::u16string(text), u"SmartPhone");
  EXPECT_FALSE(QueryPlatformType(text, 10));  // "SmartPhone" and its terminator need 11
  EXPECT_EQ(GetLastError(), kErrorInsufficientBuffer);
}

TEST_F(DeviceTest, CreatingAgainKeepsSettingsAndRegistry) {
  DeviceSettings pocket;
  pocket.platformType = u"PocketPC";
  pocket.screen = {176, 220};
  ASSERT_TRUE(Device::Create(root_, pocket));
  Device::Use(root_);
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::CurrentUser, u"Software\\Tarvel", key), kErrorSuccess);
  ASSERT_EQ(key.SetDword(u"RealTimeMon", 1), kErrorSuccess);

  ASSERT_TRUE(Device::Create(root_));  // default settings offered, existing ones kept
  EXPECT_EQ(PlatformTypeText(), u"PocketPC");
  EXPECT_EQ(GetScreenSize().width, 176);
  uint32_t value = 0;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::CurrentUser, u"Software\\Tarvel", key), kErrorSuccess);
  EXPECT_EQ(key.GetDword(u"RealTimeMon", value), kErrorSuccess);
  EXPECT_EQ(value, 1u);
}

TEST_F(DeviceTest, SettingsRoundTripAndALineBreakIsRefused) {
  ASSERT_TRUE(Device::Create(root_));
  Device::Use(root_);
  Device* device = Device::Current();
  DeviceSettings s;
  s.platformType = u"Palm PC2";
  s.osName = "Linux";
  s.osMajor = 4;
  s.osMinor = 21;
  s.osBuild = 1088;
  s.screen = {480, 640};
  s.gprsComesUp = false;
  s.desktopLink = true;
  s.proxy = "proxy.example:8080";
  s.cardFolder = "/tmp/card";
  ASSERT_TRUE(device->SaveSettings(s));
  DeviceSettings r = device->Settings();
  EXPECT_EQ(r.platformType, s.platformType);
  EXPECT_EQ(r.osName, s.osName);
  EXPECT_EQ(r.osMajor, 4u);
  EXPECT_EQ(r.osMinor, 21u);
  EXPECT_EQ(r.osBuild, 1088u);
  EXPECT_EQ(r.screen.width, 480);
  EXPECT_EQ(r.screen.height, 640);
  EXPECT_FALSE(r.gprsComesUp);
  EXPECT_TRUE(r.desktopLink);
  EXPECT_EQ(r.proxy, s.proxy);
  EXPECT_EQ(r.cardFolder, s.cardFolder);
  EXPECT_EQ(GetOsVersion().platformId, kPlatformOther);

  // A line break would smuggle another setting (here a card folder) into the file.
  const std::string before = ReadWhole(device->SettingsFile());
  DeviceSettings bad = s;
  bad.platformType = u"SmartPhone\ncard=/etc";
  EXPECT_FALSE(device->SaveSettings(bad));
  bad = s;
  bad.proxy = "x\rcard=/";
  EXPECT_FALSE(device->SaveSettings(bad));
  EXPECT_EQ(ReadWhole(device->SettingsFile()), before);
}

TEST_F(DeviceTest, CreateAndSettingsCommands) {
  auto r = RunHandset(root_, {"create", "--platform", "PocketPC", "--screen", "176x220", "--os", "Windows CE"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, root_.string() + "\n");
  EXPECT_TRUE(fs::is_directory(root_ / "store" / "Storage" / "windows"));

  const std::string defaults =
      "platform=PocketPC\nos=Windows CE\nos_version=5.2.1236\nscreen=176x220\n"
      "gprs=up\ndesktop_link=no\nproxy=\ndialup=\ncard=\n";
  r = RunHandset(root_, {"settings"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, defaults);

  // Creating again keeps the settings and says so.
  r = RunHandset(root_, {"create", "--platform", "SmartPhone"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("kept"), std::string::npos);
  EXPECT_EQ(RunHandset(root_, {"settings"}).out, defaults);

  r = RunHandset(root_, {"settings", "platform=Palm PC2", "screen=240x240", "gprs=down"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  Device::Use(root_);
  EXPECT_EQ(PlatformTypeText(), u"Palm PC2");
  EXPECT_EQ(GetScreenSize().height, 240);
  EXPECT_FALSE(Device::Current()->Settings().gprsComesUp);

  // Bad settings are refused as a whole: the good one before them is not saved either.
  const std::string saved = ReadWhole(root_ / "device.conf");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"settings", "platform=X", "screen=0x100"},
           {"settings", "screen=240"},
           {"settings", "gprs=maybe"},
           {"settings", "os_version=5"},
           {"settings", "card=/no/such/folder"},
           {"settings", "colour=blue"},
           {"settings", "platform"},
       }) {
    r = RunHandset(root_, args);
    EXPECT_EQ(r.exitCode, 2) << args.back();
    EXPECT_FALSE(r.err.empty());
  }
  EXPECT_EQ(ReadWhole(root_ / "device.conf"), saved);

  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"create", "--screen", "wide"},
           {"create", "--platform"},
           {"create", "--colour", "blue"},
       }) {
    EXPECT_EQ(RunHandset(root_, args).exitCode, 2) << args[1];
  }
}

TEST_F(DeviceTest, SettingsAndLsNeedADevice) {
  for (const char* command : {"settings", "ls"}) {
    auto r = RunHandset(root_, {command});
    EXPECT_EQ(r.exitCode, 1) << command;
    EXPECT_NE(r.err.find("handset create"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(root_));
}

TEST_F(DeviceTest, LsListsTheStoreWithAttributesAndSizes) {
  ASSERT_EQ(RunHandset(root_, {"create"}).exitCode, 0);
  fs::create_directories(root_ / "store" / "My Documents" / "Notes");
  {
    std::ofstream(root_ / "store" / "My Documents" / "a.txt") << "hello";
    std::ofstream(root_ / "store" / "My Documents" / "Notes" / "b.txt") << "hi";
  }
  fs::create_symlink("/etc", root_ / "store" / "My Documents" / "Outside");
  std::ofstream(root_ / "store" / "My Documents" / "\x1B[2Jwipe\xFF") << "x";

  auto r = RunHandset(root_, {"ls", "\\my documents"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "----a--          1  \\x1b[2Jwipe\\xff\n"
            "----a--          5  a.txt\n"
            "d------          0  Notes\n"
            "------l          0  Outside\n");
  r = RunHandset(root_, {"ls", "-r", "\\My Documents"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "----a--          1  \\x1b[2Jwipe\\xff\n"
            "----a--          5  a.txt\n"
            "d------          0  Notes\n"
            "----a--          2  Notes\\b.txt\n"
            "------l          0  Outside\n");

  r = RunHandset(root_, {"ls"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* folder : {"  My Documents\n", "  Program Files\n", "  Storage\n", "  Temp\n", "  Windows\n"})
    EXPECT_NE(r.out.find(std::string("d") + "------          0" + folder), std::string::npos) << folder;

  r = RunHandset(root_, {"ls", "\\My Documents\\A.TXT"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("5  "), std::string::npos);
  r = RunHandset(root_, {"ls", "\\Nowhere"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(r.err.empty());
}

}  // namespace
}  // namespace handset
