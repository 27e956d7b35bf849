// Device creation, the device's settings and the handset command's create, settings and
// ls subcommands.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "HostTool.h"
#include "handset/Debug.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/FaultInjection.h"
#include "handset/FileStore.h"
#include "handset/Registry.h"

namespace handset {
namespace {

namespace fs = std::filesystem;
using testing::ReadWhole;
using testing::RunHandset;

// Exercises devices both through the library in this process and through the handset command,
// mostly on a fresh path per test that holds nothing until a create fills it. Tests that use the
// library directly choose the device with Device::Use after creating it; the command is given the
// same path, so either side sees what the other wrote. Many checks then read the host's files
// themselves, so that contents, permissions and leftovers are judged apart from the code that made
// them. Teardown lets go of the device before deleting its folder.
class DeviceTest : public ::testing::Test {
 protected:
  // The process id keeps test processes apart and the serial keeps tests within one process apart.
  // The folder is removed and not made, because Device::Create takes another path when its root
  // already exists.
  void SetUp() override {
    static int serial = 0;
    root_ = fs::temp_directory_path() / ("device-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    fs::remove_all(root_);
  }
  void TearDown() override {
    // An empty path leaves the process with no current device, so nothing later in this process
    // resolves to the folder deleted next.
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
  // The run folder is not among the standard folders of the store; it lies beside the store and is
  // narrowed to 0700 with the rest.
  ASSERT_EQ(stat((root_ / "run").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::exists(root_ / "registry.sqlite"));

  // Create does not make the new device the current one; Use does, and it also overrides
  // HANDSET_DEVICE.
  Device::Use(root_);
  Device* device = Device::Current();
  ASSERT_NE(device, nullptr);
  DeviceSettings s = device->Settings();
  // No settings were passed to Create, so these are the defaults, written to the settings file and
  // read back from it.
  EXPECT_EQ(s.platformType, u"SmartPhone");
  EXPECT_EQ(s.osName, "Windows CE");
  EXPECT_EQ(s.screen.width, 240);
  EXPECT_EQ(s.screen.height, 320);
  // The platform id is not stored; it follows from the os name being exactly "Windows CE".
  EXPECT_EQ(GetOsVersion().platformId, kPlatformWinCE);
  char16_t text[16];
  EXPECT_TRUE(QueryPlatformType(text, 16));
  EXPECT_EQ(std::u16string(text), u"SmartPhone");
  EXPECT_FALSE(QueryPlatformType(text, 10));  // "SmartPhone" and its terminator need 11
  EXPECT_EQ(GetLastError(), kErrorInsufficientBuffer);
}

TEST_F(DeviceTest, CreatingAgainKeepsSettingsAndRegistry) {
  // Both values differ from the defaults, so a second create that wrote its own settings would
  // show.
  DeviceSettings pocket;
  pocket.platformType = u"PocketPC";
  pocket.screen = {176, 220};
  ASSERT_TRUE(Device::Create(root_, pocket));
  Device::Use(root_);
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, u"Software\\Tarvel", key), kErrorSuccess);
  ASSERT_EQ(key.SetDword(u"RealTimeMon", 1), kErrorSuccess);

  ASSERT_TRUE(Device::Create(root_));  // default settings offered, existing ones kept
  // Settings are read from the file at each call, so this sees the file as the second create left
  // it, though the device was chosen before that.
  EXPECT_EQ(PlatformTypeText(), u"PocketPC");
  EXPECT_EQ(GetScreenSize().width, 176);
  uint32_t value = 0;
  // Opened, not created: Create would make a lost key anew and hide the loss.
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\Tarvel", key), kErrorSuccess);
  EXPECT_EQ(key.GetDword(u"RealTimeMon", value), kErrorSuccess);
  EXPECT_EQ(value, 1u);
}

TEST_F(DeviceTest, SettingsRoundTripAndALineBreakIsRefused) {
  ASSERT_TRUE(Device::Create(root_));
  Device::Use(root_);
  Device* device = Device::Current();
  // The fields set here differ from their defaults, so a setting that was not written, or not read
  // back, fails its comparison.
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
  // Each bad copy starts from the good settings, so the line break is the one reason for refusal.
  // The check comes before any file is opened, which is why the settings file must stay the same
  // to the byte.
  DeviceSettings bad = s;
  bad.platformType = u"SmartPhone\ncard=/etc";
  EXPECT_FALSE(device->SaveSettings(bad));
  bad = s;
  // A carriage return alone is refused too, although reading splits lines at line feeds only.
  bad.proxy = "x\rcard=/";
  EXPECT_FALSE(device->SaveSettings(bad));
  EXPECT_EQ(ReadWhole(device->SettingsFile()), before);
}

TEST_F(DeviceTest, CreateAndSettingsCommands) {
  auto r = RunHandset(root_, {"create", "--platform", "PocketPC", "--screen", "176x220", "--os", "Windows CE"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, root_.string() + "\n");
  EXPECT_TRUE(fs::is_directory(root_ / "store" / "Storage" / "windows"));

  // The lines come in the order SaveSettings writes them, without its heading line. The version
  // was not given and is the default; texts that are not set are shown with nothing after the
  // equals sign.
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

  // Three settings are changed in one command, one of them with a space in its value. The process
  // reads them back through the library, so the command's file is checked with the library's own
  // reader.
  r = RunHandset(root_, {"settings", "platform=Palm PC2", "screen=240x240", "gprs=down"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  Device::Use(root_);
  EXPECT_EQ(PlatformTypeText(), u"Palm PC2");
  EXPECT_EQ(GetScreenSize().height, 240);
  EXPECT_FALSE(Device::Current()->Settings().gprsComesUp);

  // Bad settings are refused as a whole: the good one before them is not saved either.
  const std::string saved = ReadWhole(root_ / "device.conf");
  // In the first row a good platform stands before a screen of zero width, so saving setting by
  // setting would leave the X behind. The others lack a part, have a value that is not allowed,
  // name a missing folder or an unknown setting, or have no equals sign.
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
    // Wrong arguments end with 2 in these tests; a command that was understood but could not be
    // carried out ends with 1.
    EXPECT_EQ(r.exitCode, 2) << args.back();
    EXPECT_FALSE(r.err.empty());
  }
  // Compared once after all the rows, since a change made by any of them would still be there.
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
  // Neither command may make the device, or even its folder, as a side effect.
  EXPECT_FALSE(fs::exists(root_));
}

TEST_F(DeviceTest, LsListsTheStoreWithAttributesAndSizes) {
  ASSERT_EQ(RunHandset(root_, {"create"}).exitCode, 0);
  fs::create_directories(root_ / "store" / "My Documents" / "Notes");
  {
    // The stream is a temporary, so the file is written out and closed at the end of the
    // statement, before the command reads its size.
    std::ofstream(root_ / "store" / "My Documents" / "a.txt") << "hello";
    std::ofstream(root_ / "store" / "My Documents" / "Notes" / "b.txt") << "hi";
  }
  // A link that leads out of the store. It is listed as a link of size 0, and the recursive
  // listing below shows nothing from behind it.
  fs::create_symlink("/etc", root_ / "store" / "My Documents" / "Outside");
  // The name holds an escape character and a byte that is not valid UTF-8; the listing shows them
  // as \x1b and \xff. The escape character also sorts it first.
  std::ofstream(root_ / "store" / "My Documents" / "\x1B[2Jwipe\xFF") << "x";

  // The folder is stored as "My Documents"; the lower-case path must find it, as device paths
  // ignore case.
  auto r = RunHandset(root_, {"ls", "\\my documents"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "----a--          1  \\x1b[2Jwipe\\xff\n"
            "----a--          5  a.txt\n"
            "d------          0  Notes\n"
            "------l          0  Outside\n");
  // With -r the contents of a folder follow the folder itself, named relative to the listed folder
  // and with the device's backslash.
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
  // The two leading spaces and the line end belong to the pattern, so a longer name that merely
  // contains the folder's name does not match.
  for (const char* folder : {"  My Documents\n", "  Program Files\n", "  Storage\n", "  Temp\n", "  Windows\n"})
    EXPECT_NE(r.out.find(std::string("d") + "------          0" + folder), std::string::npos) << folder;

  // A path to a file lists that file alone, again whatever its case; 5 is the length of "hello".
  r = RunHandset(root_, {"ls", "\\My Documents\\A.TXT"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("5  "), std::string::npos);
  r = RunHandset(root_, {"ls", "\\Nowhere"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(r.err.empty());
}


// A create that fails on the way leaves nothing that the handset command would take for
// a device; one that succeeds leaves a device that is its owner's alone.
TEST_F(DeviceTest, CreateIsAtomicAndTheDeviceIsPrivate) {
  int failed = 0;
  // Each round lets one more write through before the failure, so the create is broken off at each
  // write in turn until one round succeeds. The bound of 20 only keeps the loop from running on;
  // the check for device.conf below fails if no round succeeded.
  for (uint32_t skip = 0; skip < 20; ++skip) {
    faults::FailAfter(faults::HostCall::kFileWrite, skip);
    bool made = Device::Create(root_);
    // Reset before the checks, so that they do not run with failures still injected.
    faults::Reset();
    if (made) break;
    ++failed;
    // The device is built in a folder beside its place and renamed at the end, so a failed create
    // must not have touched the place itself.
    EXPECT_FALSE(fs::exists(root_)) << "after write " << skip;
    for (const auto& e : fs::directory_iterator(root_.parent_path())) {
      // The building folder is named ".<name>.new-" with the process id and a random number; the
      // search leaves those two out, as the test cannot know the random one.
      EXPECT_EQ(e.path().filename().string().find(root_.filename().string() + ".new"), std::string::npos) << e.path();
    }
  }
  EXPECT_GE(failed, 2);  // a platform file and the settings at least
  ASSERT_TRUE(fs::exists(root_ / "device.conf"));

  // A folder the user made for the device, where the create fails: no settings, no device.
  fs::path given = root_.string() + "-given";
  // Since the folder exists, Create fills it in place and has no building folder to throw away.
  // What protects it is the order: the settings are written last, and a platform file fails before
  // them.
  fs::create_directories(given);
  faults::FailAfter(faults::HostCall::kFileWrite, 0, 100);
  EXPECT_FALSE(Device::Create(given));
  faults::Reset();
  EXPECT_FALSE(fs::exists(given / "device.conf"));
  auto r = RunHandset(given, {"ls"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("handset create"), std::string::npos) << r.err;
  fs::remove_all(given);

  // A value for the registry, looked up again at the end to show that creating the device again
  // kept it.
  ASSERT_EQ(RunHandset(root_, {"reg", "set", "HKCU\\Software\\T", "V", "--dword", "1"}).exitCode, 0);
  fs::path sample = root_.string() + "-sample.exe";
  std::ofstream(sample) << "x";
  // Mode 0777 on the host, so the copy in the device must lose the bits of group and others but
  // keep the owner's execute bit.
  fs::permissions(sample, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
  ASSERT_EQ(RunHandset(root_, {"push", sample.string(), "\\My Documents\\new\\"}).exitCode, 0);
  fs::remove(sample);
  Device::Use(root_);
  // Made through the library, where the rows before came from Create or the command, so that new
  // folders and files are held to the same modes.
  ASSERT_TRUE(CreateDirectory(u"\\Temp\\made"));
  ASSERT_NE(Stream::Open(u"\\Temp\\made\\written.txt", u"wb"), nullptr);
  // The debug output's file too, under a umask that narrows nothing.
  fs::remove(root_ / "run/debug.log");
  // With a umask of 0 the host takes nothing away, so a narrow mode on the log can come only from
  // the code that makes it. The old value is put back, as the umask belongs to the whole process.
  const mode_t umaskBefore = ::umask(0);
  DebugOutputAnsi("a line\n");
  ::umask(umaskBefore);
  struct Case {
    fs::path path;
    fs::perms mode;
  } cases[] = {
      {root_, fs::perms::owner_all},
      {root_ / "store", fs::perms::owner_all},
      {root_ / "registry.sqlite", fs::perms::owner_read | fs::perms::owner_write},
      {root_ / "registry.sqlite-wal", fs::perms::owner_read | fs::perms::owner_write},
      {root_ / "device.conf", fs::perms::owner_read | fs::perms::owner_write},
      {root_ / "store/My Documents/new/" / sample.filename(), fs::perms::owner_all},
      {root_ / "store/Temp/made", fs::perms::owner_all},
      {root_ / "store/Temp/made/written.txt", fs::perms::owner_read | fs::perms::owner_write},
      {root_ / "store/Windows/coredll.dll", fs::perms::owner_all},
      {root_ / "run/debug.log", fs::perms::owner_read | fs::perms::owner_write},
  };
  // Modes are compared whole, not just for the absence of wider bits, so a lost owner bit fails
  // too. Programs such as coredll.dll keep 0700 while plain data files have 0600.
  for (const Case& c : cases) {
    ASSERT_TRUE(fs::exists(c.path)) << c.path;
    EXPECT_EQ(fs::status(c.path).permissions(), c.mode) << c.path;
  }
  // An older device is made private when it is created again; its keys stay.
  Device::Use({});
  // Widens the folder to 0705 and the settings file to 0604, to stand for a device made with
  // looser modes.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(root_ / "device.conf", fs::perms::others_read, fs::perm_options::add);
  // The folder exists, so this create narrows only the device's folder, store, run folder,
  // registry and settings, and does not walk through the store.
  ASSERT_TRUE(Device::Create(root_));
  EXPECT_EQ(fs::status(root_).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(root_ / "device.conf").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_NE(RunHandset(root_, {"reg", "get", "HKCU\\Software\\T", "V"}).out.find("1"), std::string::npos);
}

// Creates that race for one new device all succeed, and leave one device and nothing else.
TEST_F(DeviceTest, CreatesAtOnceMakeOneDevice) {
  std::vector<std::thread> threads;
  std::atomic<int> made{0};
  // Each create that finds no device builds its own, and a folder cannot be renamed over one that
  // has files in it. So one rename wins, and the others count as made once they see the winner's
  // settings. A thread that starts late finds the folder and completes it in place.
  for (int i = 0; i < 6; ++i) threads.emplace_back([&] { made += Device::Create(root_) ? 1 : 0; });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(made.load(), 6);
  EXPECT_TRUE(fs::exists(root_ / "device.conf"));
  // The creates that lost the race must have removed what they built.
  for (const auto& e : fs::directory_iterator(root_.parent_path())) {
    EXPECT_EQ(e.path().filename().string().find(root_.filename().string() + ".new"), std::string::npos) << e.path();
  }
}

// A registry file that is not a database, or one with damaged pages, is reported as
// damaged, never as a key that was deleted.
TEST_F(DeviceTest, ADamagedRegistryIsReportedAsDamaged) {
  ASSERT_EQ(RunHandset(root_, {"create"}).exitCode, 0);
  ASSERT_EQ(RunHandset(root_, {"reg", "set", "HKCU\\Software\\T", "V", "--sz", "x"}).exitCode, 0);
  // Stopped first, so that programs of the device do not have the registry open while its file is
  // replaced below.
  ASSERT_EQ(RunHandset(root_, {"stop"}).exitCode, 0);
  std::string good = ReadWhole(root_ / "registry.sqlite");
  // Ensures that the damaged copy below has more than one 4096-byte stretch to spoil.
  ASSERT_GT(good.size(), 8192u);
  // The first 4096 bytes stay, and with them SQLite's header, so the file still looks like a
  // database and the damage shows only further in. The other case, 8192 times 'g', has no header
  // at all.
  std::string pagesDamaged = good.substr(0, 4096) + std::string(good.size() - 4096, '\x5A');
  for (const std::string& damaged : {std::string(8192, 'g'), pagesDamaged}) {
    // A write-ahead log left from the good file could be read in over the damaged one and blur the
    // test. It runs for each case, since the commands of the round before may have made new ones.
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(root_.string() + "/registry.sqlite" + suffix);
    std::ofstream(root_ / "registry.sqlite", std::ios::binary | std::ios::trunc) << damaged;
    // Reading a value, listing and writing are tried alike, as each meets the damage in its own
    // way.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"reg", "get", "HKCU\\Software\\T", "V"},
             {"reg", "list", "HKCU"},
             {"reg", "set", "HKCU\\Software\\T", "W", "--dword", "2"},
         }) {
      auto r = RunHandset(root_, args);
      EXPECT_EQ(r.exitCode, 1) << args[1];
      EXPECT_NE(r.err.find("registry.sqlite is damaged: "), std::string::npos) << args[1] << ": " << r.err;
      EXPECT_EQ(r.err.find("deleted"), std::string::npos) << r.err;
    }
  }
}

// Names the handset's file system forbids are refused; long names fit, also through the
// temporary name of the atomic write; pull copies into a host folder and copies folders.
TEST_F(DeviceTest, PushAndPullNamesAndFolders) {
  ASSERT_EQ(RunHandset(root_, {"create"}).exitCode, 0);
  fs::path host = root_.string() + "-host";
  fs::create_directories(host);
  std::ofstream(host / "plain.txt") << "plain";
  // One forbidden character to a name, control characters included; in the last target it stands
  // in the folder's name and not in the file's.
  for (const char* target : {"\\Temp\\a:b", "\\Temp\\a*b", "\\Temp\\q?", "\\Temp\\\"x\"", "\\Temp\\<x>",
                             "\\Temp\\a|b", "\\Temp\\tab\there", "\\Temp\\esc\x1b[2J", "\\Temp\\bad:dir\\x.txt"}) {
    auto r = RunHandset(root_, {"push", (host / "plain.txt").string(), target});
    EXPECT_EQ(r.exitCode, 1) << target;
    EXPECT_NE(r.err.find("cannot hold"), std::string::npos) << target << r.err;
  }
  ASSERT_EQ(::mkfifo((host / "fifo").c_str(), 0600), 0);  // never read: it would wait for a writer
  auto fifo = RunHandset(root_, {"push", (host / "fifo").string(), "\\Temp\\"});
  EXPECT_EQ(fifo.exitCode, 1);
  EXPECT_NE(fifo.err.find("cannot read"), std::string::npos) << fifo.err;
  fs::remove(host / "fifo");
  // A backslash is an ordinary character in a host name but separates folders on the device, so
  // the name cannot be carried over.
  std::ofstream(host / "back\\slash") << "x";
  auto r = RunHandset(root_, {"push", (host / "back\\slash").string(), "\\Temp\\"});
  EXPECT_EQ(r.exitCode, 1);
  // Counts the entries of the folder: none of the refused pushes may leave a file there, a
  // temporary one included.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "store/Temp"), fs::directory_iterator()), 0);

  // A read-only file of the store is not replaced, though the host would let its superuser.
  fs::remove(host / "back\\slash");
  fs::create_directories(root_ / "store/Temp/ro");
  std::ofstream(root_ / "store/Temp/ro/plain.txt") << "kept";
  fs::permissions(root_ / "store/Temp/ro/plain.txt", fs::perms::owner_read);
  // Pushed once as a file and once within its folder; both ways end at \Temp\ro\plain.txt and must
  // give the same refusal.
  for (const fs::path& from : {host / "plain.txt", host}) {
    r = RunHandset(root_, {"push", from.string(), from == host ? "\\Temp\\ro" : "\\Temp\\ro\\plain.txt"});
    EXPECT_EQ(r.exitCode, 1) << from;
    EXPECT_NE(r.err.find("cannot write \\Temp\\ro\\plain.txt (access denied)"), std::string::npos) << r.err;
    EXPECT_EQ(ReadWhole(root_ / "store/Temp/ro/plain.txt"), "kept") << from;
  }
  fs::remove_all(root_ / "store/Temp/ro");

  std::string wide;
  for (int i = 0; i < 85; ++i) wide += "中";  // 255 bytes, 85 characters
  // A host file name holds at most 255 bytes, so a temporary name made by adding to 250 or 255
  // bytes would not fit.
  for (const std::string& name : {std::string(235, 'n'), std::string(250, 'm'), wide}) {
    // Only the wide name has 255 bytes and goes to My Documents; the other two go to the root of
    // the store.
    std::string target = name.size() == 255 ? "\\My Documents\\" : "\\";
    r = RunHandset(root_, {"push", (host / "plain.txt").string(), target + name});
    EXPECT_EQ(r.exitCode, 0) << name.size() << r.err;
    EXPECT_EQ(ReadWhole(root_ / "store" / (target == "\\" ? "" : "My Documents") / name), "plain") << name.size();
  }

  // pull DEVICEFILE HOSTFOLDER/ and a whole folder.
  fs::create_directories(root_ / "store/My Documents/sub/deeper");
  std::ofstream(root_ / "store/My Documents/sub/one.txt") << "one";
  std::ofstream(root_ / "store/My Documents/sub/deeper/two.txt") << "two";
  fs::path into = host / "into";
  fs::create_directories(into);
  r = RunHandset(root_, {"pull", "\\My Documents\\sub\\one.txt", into.string() + "/"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadWhole(into / "one.txt"), "one");
  // The target folder exists, so the pulled folder is placed inside it under its own name.
  r = RunHandset(root_, {"pull", "\\My Documents\\sub", into.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadWhole(into / "sub/deeper/two.txt"), "two");
  // Here the target does not exist, so it becomes the copy itself and one.txt lies directly in it,
  // with no "sub" between.
  r = RunHandset(root_, {"pull", "\\My Documents\\sub", (host / "copy").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadWhole(host / "copy/one.txt"), "one");
  r = RunHandset(root_, {"pull", "\\My Documents\\nothing.txt", into.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("not found"), std::string::npos) << r.err;
  // The closing slash says that a folder is meant; as there is none, the pull fails and does not
  // make a file called "missing".
  r = RunHandset(root_, {"pull", "\\My Documents\\sub\\one.txt", (host / "missing").string() + "/"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(r.err.empty());
  fs::remove_all(host);
}

// A failing command names its error in words, not only by its number.
TEST_F(DeviceTest, FailuresNameTheErrorInWords) {
  ASSERT_EQ(RunHandset(root_, {"create"}).exitCode, 0);
  struct Case {
    std::vector<std::string> args;
    const char* words;
  } cases[] = {
      {{"run", "\\Nowhere.exe"}, "cannot start \\Nowhere.exe (not found)"},
      {{"ls", "\\Nowhere"}, "\\Nowhere: not found"},
      {{"pull", "\\Nowhere.txt", "/tmp/"}, "\\Nowhere.txt: not found"},
      {{"reg", "get", "HKCU\\Nope", "x"}, "HKCU\\Nope: not found"},
  };
  for (const Case& c : cases) {
    auto r = RunHandset(root_, c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args[0];
    EXPECT_NE(r.err.find(c.words), std::string::npos) << c.args[0] << ": " << r.err;
    // The blank after "error" is part of the search: it is the form that would be followed by a
    // number.
    EXPECT_EQ(r.err.find("error "), std::string::npos) << c.args[0] << ": " << r.err;
  }
}

// What a command prints of a name, a value or an argument reaches the terminal without its
// control characters (ESC, BEL, CR) and without a byte that would read as one (0x9b).
TEST_F(DeviceTest, OutputShowsControlCharactersEscaped) {
  ASSERT_EQ(RunHandset(root_, {"create"}).exitCode, 0);
  // The contact is stored with its control characters; escaping is a matter of printing, so the
  // add itself succeeds.
  ASSERT_EQ(RunHandset(root_, {"contacts", "add", "Li\x1b]0;x\x07", "Wang\r\x9b", "--mobile", "139\x1b[2J"}).exitCode, 0);
  struct Case {
    std::vector<std::string> args;
    std::string shown;  // in the output or the error line
  } cases[] = {
      {{"contacts", "list"}, "1\tLi\\x1b]0;x\\x07\tWang\\r\\x9b\tmobile=139\\x1b[2J\n"},
      {{"run", "\\No\x1b[2J.exe"}, "cannot start \\No\\x1b[2J.exe (not found)"},
      {{"uninstall", "Pack\x1b[2J\x07"}, "Pack\\x1b[2J\\x07 is not installed"},
  };
  for (const Case& c : cases) {
    auto r = RunHandset(root_, c.args);
    // The list goes to the output and the refusals to the error line, so both are searched
    // together.
    const std::string all = r.out + r.err;
    EXPECT_NE(all.find(c.shown), std::string::npos) << c.args[0] << ": " << all;
    // The escaped form being present is not enough; the raw bytes must also appear nowhere else in
    // what was printed.
    EXPECT_EQ(all.find_first_of("\x1b\x07\r\x9b"), std::string::npos) << c.args[0] << ": " << all;
  }
}

// Every command prints its usage for --help and -h; --device works after the command.
TEST_F(DeviceTest, HelpForEveryCommandAndTheDeviceAfterTheCommand) {
  for (const char* command : {"boot", "create", "key", "kill", "ls", "ps", "push", "pull", "reg", "run", "screen",
                              "services", "settings", "stop", "tap", "type"}) {
    for (const char* help : {"--help", "-h"}) {
      auto r = RunHandset(root_, {command, help});
      EXPECT_EQ(r.exitCode, 0) << command << help << r.err;
      const std::string first = r.out.substr(0, r.out.find('\n'));
      // The command's name must end the line or be followed by a blank, so the usage of a longer
      // word that begins the same does not pass.
      EXPECT_TRUE(first == std::string("Usage: handset ") + command ||
                  first.rfind(std::string("Usage: handset ") + command + " ", 0) == 0)
          << command << r.out;
    }
  }
  EXPECT_FALSE(fs::exists(root_));  // asking for help made no device
  // The default device does not exist, so success shows that the option given after the command
  // took its place.
  auto r = RunHandset("/nonexistent-default", {"create", "--device", root_.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(root_ / "device.conf"));
  // The same option in its form with an equals sign, and after another argument.
  r = RunHandset("/nonexistent-default", {"ls", "\\", "--device=" + root_.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("My Documents"), std::string::npos);
  // With no value after it the option is a usage error, hence 2 and not 1.
  r = RunHandset(root_, {"ls", "--device"});
  EXPECT_EQ(r.exitCode, 2);
}

}  // namespace
}  // namespace handset
