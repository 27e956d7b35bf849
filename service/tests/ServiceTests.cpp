// The protection service in one process, without a shell: its product folder and trace,
// the monitor's rules, contexts and texts, the bubble's text, the card scan and its dialog,
// the wait for the task bar and the exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "AlertText.h"
#include "ArchiveFiles.h"
#include "BoxAnswerer.h"
#include "CQuarantine.h"
#include "CTrayIcon.h"
#include "CardScanJob.h"
#include "DbWriter.h"
#include "FileMonitor.h"
#include "HashFiles.h"
#include "KillAction.h"
#include "LogFiles.h"
#include "ScanContext.h"
#include "ScanSettings.h"
#include "ScanSinks.h"
#include "ScanStats.h"
#include "ServiceModule.h"
#include "SvcDialog.h"
#include "SvcTray.h"
#include "Svcthread.h"
#include "TestFiles.h"
#include "handset/Controls.h"
#include "handset/Crypto.h"
#include "handset/DrivenClock.h"
#include "handset/Errors.h"
#include "handset/Library.h"
#include "handset/Menu.h"
#include "handset/Messages.h"
#include "handset/Registry.h"
#include "handset/Text.h"
#include "handset/Time.h"

namespace {

namespace fs = std::filesystem;
namespace h = handset;
using handset::testing::Bytes;
using handset::testing::MakeTempDir;
using handset::testing::RemoveTree;
using handset::testing::WriteBytes;
namespace at = handset::testing;

// SetUp enters exactly these bytes in the test database as Test.Virus.A, and Plant writes them by
// default, so a planted file is a detection unless the test passes other content.
const std::vector<uint8_t> kVirus = Bytes("Tarvel service test sample: this file counts as a virus.");

std::u16string U16(const fs::path& p) { return h::Utf8ToUtf16(p.string()); }

// A failed ASSERT leaves this helper but not the calling test, which then runs on without the
// value.
void SetDword(const char16_t* key, const char16_t* name, uint32_t value) {
  h::RegistryKey k;
  ASSERT_EQ(h::RegistryKey::Create(h::RegistryRoot::kCurrentUser, key, k), h::kErrorSuccess);
  k.SetDword(name, value);
}

// A product folder with a database that knows kVirus, the product key with both options on,
// and no scanner settings.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempDir("kivsvc");
    product_ = root_ / "Sentrix";
    kvsig::DatabaseBuilder db;
    std::string error;
    ASSERT_TRUE(db.AddSample("Test.Virus.A", kVirus, &error)) << error;
    ASSERT_TRUE(db.Write(product_, &error)) << error;
    h::DeleteRegistryKey(h::RegistryRoot::kCurrentUser, u"SOFTWARE\\Tarvel");
    h::RegistryKey key;
    ASSERT_EQ(h::RegistryKey::Create(h::RegistryRoot::kCurrentUser, kProductKey, key), h::kErrorSuccess);
    key.SetString(u"InstallDir", U16(root_));
    key.SetDword(kRealTimeScanOption, 1);
    key.SetDword(kCardScanOption, 1);
    ServiceModule& m = Module();
    m.monitorContext.action = 0;
    m.cardContext.action = 0;
    m.cardContext.executablesOnly = 0;
    m.language.reset();
    m.runningThreadId = h::CurrentThreadId();
    h::EnsureMessageQueue();
  }
  void TearDown() override {
    h::DeleteRegistryKey(h::RegistryRoot::kCurrentUser, u"SOFTWARE\\Tarvel");
    Module().language.reset();
    RemoveTree(root_);
  }
  fs::path Plant(const std::string& relative, const std::vector<uint8_t>& bytes = kVirus) {
    fs::path p = root_ / "files" / relative;
    WriteBytes(p, bytes);
    return p;
  }
  void LoadLanguage(const std::u16string& lines) {
    std::u16string text = u"[KivSVC]\r\n" + lines;
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
      bytes.push_back(static_cast<uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    WriteBytes(root_ / "muilng.dat", bytes);
    Module().language = std::make_unique<LanguageTable>();
    ASSERT_TRUE(Module().language->Load(U16(root_ / "muilng.dat").c_str(), kServiceSection));
  }
  // Waits (serving sent calls) until the card worker has ended.
  static void AwaitCardWorker() {
    CardScanJob* card = Module().cardJob.get();
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->worker->WaitServingSentMessages(20000), h::kWaitObject0);
  }
  // Hands the monitor a change of `event` on the device path `item`, as the shell sends it
  // to the window `to`.
  static void Changed(uint32_t event, const std::u16string& item, h::WindowHandle to = nullptr) {
    h::FileChangeInfo info;
    info.eventId = event;
    info.item1 = item.c_str();
    OnFileChange(to, &info);
  }
  static bool TakeThreadMessage(uint32_t message) {
    h::Message m;
    return h::PeekMessage(&m, h::kThreadMessagesOnly, message, message, h::kPmRemove);
  }

  fs::path root_;
  fs::path product_;
};

// The length limit counts bytes with the ending zero: 126 units take 252 + 2 = 254 bytes and fit
// in 255, while 127 units take 256 and are refused.
TEST_F(ServiceTest, ProductFolderIsInstallDirWithSentrixOrNothing) {
  struct Case {
    const char* what;
    bool setString;
    std::u16string value;
    bool dword;
    bool read;
    std::u16string folder;
  } cases[] = {
      {"a folder", true, u"\\Program Files\\Tarvel", false, true, u"\\Program Files\\Tarvel\\Sentrix\\"},
      {"126 units fit 255 bytes", true, std::u16string(126, u'a'), false, true, std::u16string(126, u'a') + u"\\Sentrix\\"},
      {"127 units do not", true, std::u16string(127, u'a'), false, false, u""},
      {"another type", false, u"", true, false, u""},
      {"missing", false, u"", false, false, u""},
  };
  for (const Case& c : cases) {
    h::RegistryKey key;
    ASSERT_EQ(h::RegistryKey::Create(h::RegistryRoot::kCurrentUser, kProductKey, key), h::kErrorSuccess);
    // The value of the previous row has to go, otherwise the "missing" row would still find the
    // number stored by the row before it.
    key.DeleteValue(u"InstallDir");
    if (c.setString) key.SetString(u"InstallDir", c.value);
    if (c.dword) key.SetDword(u"InstallDir", 7);
    // The old content shows that a failed read empties the folder and does not leave what the
    // caller had in it.
    std::u16string folder = u"stale";
    EXPECT_EQ(ProductFolder(folder), c.read) << c.what;
    EXPECT_EQ(folder, c.folder) << c.what;
  }
  h::DeleteRegistryKey(h::RegistryRoot::kCurrentUser, u"SOFTWARE\\Tarvel");
  std::u16string folder = u"stale";
  EXPECT_FALSE(ProductFolder(folder));
  EXPECT_EQ(folder, u"");
}

TEST_F(ServiceTest, TraceAppendsLinesAsGivenAndKeepsOneOlderCopyPastItsLimit) {
  const fs::path log = root_ / "KivSvc.log";
  {
    // Text already in the log must survive Open. The file is read back while the trace is still
    // open, so each Write has to reach the file before it returns.
    WriteBytes(log, Bytes("from before\r\n"));
    CServiceTrace trace;
    ASSERT_TRUE(trace.Open(U16(log)));
    trace.Write("enter Svcthread!\r\n");
    trace.Write("Create MenuBar failed\n");
    // The two bytes above 0x7F must arrive unchanged: the trace writes bytes and converts nothing.
    trace.Write("Svcer.DeInit() be Called, SvcThread Quit\xA3\xA1\r\n");
    std::ifstream in(log, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "from before\r\nenter Svcthread!\r\nCreate MenuBar failed\nSvcer.DeInit() be Called, SvcThread Quit\xA3\xA1\r\n");
  }
  CServiceTrace trace;
  ASSERT_TRUE(trace.Open(U16(log)));
  const std::string line(99, 'x');
  const std::string row = line + "\n";  // 100 bytes
  // Writing more than twice the limit forces at least two changeovers. The first older copy, which
  // began with the lines written above, is therefore replaced by one made of rows alone.
  for (size_t written = 0; written < 2 * CServiceTrace::kLimit + 500; written += row.size()) trace.Write(row);
  // Never more than the limit in the file, one older copy of at most the limit beside it.
  EXPECT_LE(fs::file_size(log), CServiceTrace::kLimit);
  ASSERT_TRUE(fs::exists(root_ / "KivSvc.log.old"));
  EXPECT_LE(fs::file_size(root_ / "KivSvc.log.old"), CServiceTrace::kLimit);
  // A changeover happens when the next row no longer fits, so the older copy has less than one
  // row, 100 bytes, of room left.
  EXPECT_GT(fs::file_size(root_ / "KivSvc.log.old"), CServiceTrace::kLimit - row.size());
  std::ifstream in(root_ / "KivSvc.log.old", std::ios::binary);
  std::string older((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(older.find("enter Svcthread"), std::string::npos);  // the first copy was replaced
  EXPECT_EQ(older.substr(0, row.size()), row);                   // lines are never split

  // A trace that cannot be opened writes nothing and fails nothing.
  CServiceTrace closed;
  EXPECT_FALSE(closed.Open(U16(root_ / "no-such-folder" / "KivSvc.log")));
  closed.Write("nothing\r\n");
  EXPECT_FALSE(closed.IsOpen());
}

TEST_F(ServiceTest, TraceLinesAfterTheFileOrItsFolderWasDeletedGoToANewFile) {
  // An uninstall deletes the product folder under the running service; the install after
  // it makes the folder again.
  const fs::path folder = root_ / "trace";
  const fs::path log = folder / "KivSvc.log";
  fs::create_directories(folder);
  CServiceTrace trace;
  ASSERT_TRUE(trace.Open(U16(log)));
  trace.Write("first\r\n");
  fs::remove(log);
  trace.Write("second\r\n");
  fs::remove_all(folder);
  trace.Write("lost: no folder\r\n");
  fs::create_directories(folder);
  trace.Write("third\r\n");
  std::ifstream in(log, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "third\r\n");
  EXPECT_TRUE(trace.IsOpen());
}

TEST_F(ServiceTest, FileChangesScanCreatedFilesAndTemporaryFilesMovedIntoPlace) {
  SetDword(kScannerSettingsKey, u"KillType", 1);  // delete: a scanned infected file goes
  struct Case {
    const char* what;
    uint32_t event;
    std::string file;     // planted under files/, item 1 (create) or item 2 (rename)
    std::string oldPath;  // item 1 of a rename, as the shell would name it
    bool scanned;
  } cases[] = {
      {"created", h::kShcneCreate, "My Documents/a.exe", "", true},
      {"written again", h::kShcneUpdateItem, "My Documents/w.exe", "", true},
      {"written again under \\Temp", h::kShcneUpdateItem, "Temp/w.exe", "", false},
      {"created under \\Temp", h::kShcneCreate, "Temp/a.exe", "", false},
      {"any path holding \\Temp", h::kShcneCreate, "Templates/a.exe", "", false},
      {"\\temp in lower case", h::kShcneCreate, "temp/a.exe", "", true},
      {"a temporary file put into place", h::kShcneRenameItem, "My Documents/x.exe", "\\Temp\\x.tmp", true},
      {"renamed from elsewhere", h::kShcneRenameItem, "My Documents/y.exe", "\\My Documents\\y.tmp", false},
      {"renamed from \\Temp without .tmp", h::kShcneRenameItem, "My Documents/z.exe", "\\Temp\\z.dat", false},
      {"removed", h::kShcneDelete, "My Documents/d.exe", "", false},
  };
  for (const Case& c : cases) {
    fs::path file = Plant(c.file);
    std::u16string path = U16(file);
    h::FileChangeInfo info;
    info.eventId = c.event;
    std::u16string oldPath = h::Utf8ToUtf16(c.oldPath);
    for (char16_t& ch : path) if (ch == u'/') ch = u'\\';
    if (c.event == h::kShcneRenameItem) {
      info.item1 = oldPath.c_str();
      info.item2 = path.c_str();
    } else {
      info.item1 = path.c_str();
    }
    OnFileChange(nullptr, &info);
    EXPECT_EQ(!fs::exists(file), c.scanned) << c.what;
  }

  // The service's own trace is written with every line it traces, and never scanned.
  fs::path trace = Plant("Sentrix/KIVSVC.LOG");
  ASSERT_TRUE(Module().trace.Open(U16(root_ / "files" / "Sentrix" / "KivSvc.log")));
  Changed(h::kShcneUpdateItem, U16(trace));
  Module().trace.Close();
  EXPECT_TRUE(fs::exists(trace));
  Changed(h::kShcneUpdateItem, U16(trace));
  EXPECT_FALSE(fs::exists(trace)) << "a file of that name once the trace is closed";

  // With the real-time scan off nothing is scanned; a record without items is ignored.
  SetDword(kProductKey, kRealTimeScanOption, 0);
  fs::path file = Plant("My Documents/off.exe");
  Changed(h::kShcneCreate, U16(file));
  EXPECT_TRUE(fs::exists(file));
  SetDword(kProductKey, kRealTimeScanOption, 1);
  h::FileChangeInfo created;
  created.eventId = h::kShcneCreate;
  OnFileChange(nullptr, &created);
  OnFileChange(nullptr, nullptr);
  // A drive added with the card scan off starts nothing.
  SetDword(kProductKey, kCardScanOption, 0);
  Changed(h::kShcneDriveAdd, U16(root_ / "files"));
  EXPECT_EQ(Module().cardJob, nullptr);
}

// What the monitor and the card scan remove goes into the product folder's quarantine and
// the log says so; the quarantine's own files are never scanned, and a file the user put
// back is left alone until it changes.
TEST_F(ServiceTest, TheMonitorAndTheCardScanMoveTheirFindsIntoTheQuarantine) {
  SetDword(kScannerSettingsKey, u"KillType", 1);
  fs::copy_file(fs::path(HANDSET_BIN_DIR) / "KvLog.dll", product_ / "KvLog.dll");
  auto logged = [&] { return h::testing::LoggedEvents(product_ / "KVS.Log"); };
  auto created = [](const std::u16string& path) { Changed(h::kShcneCreate, path); };
  CQuarantine quarantine(U16(product_) + u"/");
  fs::path file = Plant("My Documents/a.exe");
  const std::u16string path = U16(file);
  created(path);
  EXPECT_FALSE(fs::exists(file));
  std::vector<QuarantineEntry> list = quarantine.List();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].record.originalPath, path);
  EXPECT_EQ(list[0].record.virusName, u"Test.Virus.A");
  // The find's line, then what became of the file, after the source's text.
  EXPECT_EQ(logged(), (std::vector<std::u16string>{u"实时监控：Test.Virus.A," + path + u",删除成功",
                                                   u"实时监控：Moved to the quarantine," + path}));

  // The stored file's own change is not scanned.
  const std::u16string stored = quarantine.StoredPath(list[0].number);
  created(stored);
  std::string storedFile = h::Utf16ToUtf8(stored);
  for (char& c : storedFile) c = c == '\\' ? '/' : c;
  EXPECT_TRUE(fs::exists(storedFile));

  // Put back by the user: its changes of the restore are left alone, a later one is not.
  ASSERT_EQ(quarantine.Restore(list[0].number, false), QuarantineRestore::kRestored);
  created(path);
  EXPECT_TRUE(fs::exists(file));
  WriteBytes(file, kVirus);  // written again
  created(path);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(quarantine.List().size(), 1u);

  fs::path onCard = Plant("card/c.exe");
  ASSERT_TRUE(StartCardScan(U16(root_ / "files" / "card").c_str()));
  AwaitCardWorker();
  EXPECT_TRUE(TakeThreadMessage(kCardScanDoneMessage));
  Module().cardJob.reset();
  EXPECT_FALSE(fs::exists(onCard));
  list = quarantine.List();
  ASSERT_EQ(list.size(), 2u);
  const std::u16string cardPath = U16(root_ / "files" / "card") + u"\\c.exe";  // as the walk names it
  EXPECT_EQ(list[0].record.originalPath, cardPath);
  const std::vector<std::u16string> events = logged();
  EXPECT_NE(std::find(events.begin(), events.end(), u"插卡扫描：Moved to the quarantine," + cardPath), events.end());
}

TEST_F(ServiceTest, TheMonitorAndTheCardScanMatchHashSignaturesAndTellADamagedHashFile) {
  // A hash signature of a file the sampled signature does not know.
  const std::vector<uint8_t> hashed = Bytes("Tarvel service test: only its whole-file digest is listed.");
  std::vector<uint8_t> image =
      h::testing::HashDbImage({h::testing::WholeFileSignature(HashDb::kMd5, hashed, hashed.size(), "Test.Hashed.B")});
  WriteBytes(product_ / "TarvelDbHash.dat", image);

  SetDword(kScannerSettingsKey, u"KillType", 1);  // delete
  fs::path created = Plant("My Documents/hashed.doc", hashed);
  EXPECT_TRUE(ScanOneFile(U16(created).c_str()));
  EXPECT_FALSE(fs::exists(created));

  SetDword(kScannerSettingsKey, u"KillType", 2);  // ignore
  ASSERT_TRUE(CreateSvcDialog());
  ServiceModule& m = Module();
  // The status line names the folder the card's walk enters.
  CCardScanCallback walking;
  ScanStats none;
  walking.OnFolder(u"\\Storage Card\\photos", none);
  EXPECT_EQ(h::GetWindowText(m.statusControl), u"\\Storage Card\\photos");
  Plant("card/1.com");
  Plant("card/2.doc", hashed);
  Plant("card/3.txt", Bytes("clean"));
  ASSERT_TRUE(StartCardScan(U16(root_ / "files" / "card").c_str()));
  AwaitCardWorker();
  ASSERT_TRUE(TakeThreadMessage(kCardScanDoneMessage));
  h::SendMessage(m.dialog, kShowSummaryMessage);
  EXPECT_EQ(h::GetWindowText(m.statusControl), u"本次共扫描文件 3 个，发现病毒 2 个");
  ASSERT_EQ(h::ListViewGetItemCount(m.listControl), 2);
  EXPECT_EQ(h::ListViewGetItemText(m.listControl, 0, 0), u"Test.Hashed.B");

  // Damaged, the hash file is left out: the sampled find stays, and the summary says so.
  image[HashDb::kHeaderSize + 9] ^= 1;
  WriteBytes(product_ / "TarvelDbHash.dat", image);
  ASSERT_TRUE(StartCardScan(U16(root_ / "files" / "card").c_str()));
  AwaitCardWorker();
  ASSERT_TRUE(TakeThreadMessage(kCardScanDoneMessage));
  h::SendMessage(m.dialog, kShowSummaryMessage);
  EXPECT_EQ(h::GetWindowText(m.statusControl),
            u"本次共扫描文件 3 个，发现病毒 1 个 哈希病毒库文件已损坏，本次只用其余病毒库扫描。请重新安装或升级病毒库。");
  // The monitor, which has no window, says so in the trace.
  ASSERT_TRUE(m.trace.Open(U16(product_ / "KivSvc.log")));
  fs::path again = Plant("My Documents/again.doc", hashed);
  SetDword(kScannerSettingsKey, u"KillType", 1);
  EXPECT_TRUE(ScanOneFile(U16(again).c_str()));
  EXPECT_TRUE(fs::exists(again));
  m.trace.Close();
  EXPECT_NE(handset::testing::ReadWhole(product_ / "KivSvc.log").find("FsChange hash database damaged\r\n"),
            std::string::npos);
}

// The monitor and the card scan look inside archives as the scanner's settings say:
// "ScanArchives" and the limits are read for each scan.
TEST_F(ServiceTest, TheMonitorAndTheCardScanLookInsideArchivesAsTheSettingsSay) {
  const std::vector<uint8_t> archive = at::Zip({{"docs/readme.txt", std::vector<uint8_t>(100, 'r')}, {"docs/a.exe", kVirus}});
  SetDword(kScannerSettingsKey, u"KillType", 1);  // delete: a find removes the whole archive
  struct Case {
    const char* what;
    std::vector<std::pair<const char16_t*, uint32_t>> settings;
    bool found;
  } cases[] = {
      {"nothing set: archives are opened", {}, true},
      {"ScanArchives 1", {{u"ScanArchives", 1}}, true},
      {"ScanArchives 0: matched as a plain file", {{u"ScanArchives", 0}}, false},
      {"members past the member size are skipped", {{u"ScanArchives", 1}, {u"ArchiveMaxMemberSize", 50}}, false},
  };
  ASSERT_TRUE(CreateSvcDialog());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h::DeleteRegistryKey(h::RegistryRoot::kCurrentUser, kScannerSettingsKey);
    SetDword(kScannerSettingsKey, u"KillType", 1);
    for (const auto& [name, value] : c.settings) SetDword(kScannerSettingsKey, name, value);
    fs::path created = Plant("My Documents/mail.zip", archive);
    EXPECT_TRUE(ScanOneFile(U16(created).c_str()));
    EXPECT_NE(fs::exists(created), c.found);

    fs::path onCard = Plant("card/download.dat", archive);
    ASSERT_TRUE(StartCardScan(U16(root_ / "files" / "card").c_str()));
    AwaitCardWorker();
    ASSERT_TRUE(TakeThreadMessage(kCardScanDoneMessage));
    EXPECT_EQ(Module().cardStats.found.load(), c.found ? 1 : 0);
    EXPECT_NE(fs::exists(onCard), c.found);
  }
  Module().cardJob.reset();
}

TEST_F(ServiceTest, LostChangesScanTheMonitoredFilesThatChangedSinceTheMonitorLastSawAll) {
  SetDword(kScannerSettingsKey, u"KillType", 1);  // delete: a scanned infected file goes
  ServiceModule& m = Module();
  m.monitoredFolder = U16(root_ / "files");
  const fs::path top = Plant("a.exe");
  const fs::path deep = Plant("My Documents/sub/b.exe");
  const fs::path temp = Plant("Temp/t.exe");
  const fs::path clean = Plant("My Documents/clean.txt", Bytes("clean"));
  // Links, to a folder or a file outside, are neither entered nor scanned.
  const fs::path outside = root_ / "elsewhere" / "o.exe";
  WriteBytes(outside, kVirus);
  fs::create_symlink(root_ / "elsewhere", root_ / "files" / "folder link");
  fs::create_symlink(outside, root_ / "files" / "link.exe");
  // The shell's word that changes were lost: the whole store may have changed.
  const auto lost = [] { Changed(h::kShcneUpdateDir, u"\\"); };

  // Seen complete after the files changed: nothing to look at.
  const uint64_t later = h::GetSystemTimeAsFileTime() + 3600ull * 10000000;
  m.monitorCaughtUp = later;
  lost();
  for (const fs::path& p : {top, deep, temp, clean}) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_LT(m.monitorCaughtUp, later) << "counts from the look";

  // Seen complete before: the changed files are scanned, as the monitor's rules have it.
  m.monitorCaughtUp = h::GetSystemTimeAsFileTime() - 3600ull * 10000000;
  SetDword(kProductKey, kRealTimeScanOption, 0);
  lost();
  EXPECT_TRUE(fs::exists(top)) << "the real-time scan is off";
  m.monitorCaughtUp = h::GetSystemTimeAsFileTime() - 3600ull * 10000000;
  SetDword(kProductKey, kRealTimeScanOption, 1);
  lost();
  EXPECT_FALSE(fs::exists(top));
  EXPECT_FALSE(fs::exists(deep));
  EXPECT_TRUE(fs::exists(temp)) << "under \\Temp";
  EXPECT_TRUE(fs::exists(clean));
  EXPECT_TRUE(fs::exists(outside)) << "behind a link";
  EXPECT_TRUE(fs::is_symlink(root_ / "files" / "link.exe"));
  m.monitoredFolder.clear();
}

TEST_F(ServiceTest, AnEndedSubscriptionIsAskedForAgainAndTheMonitorShowsBlindWhileRefused) {
  ServiceModule& m = Module();
  const fs::path log = product_ / "KivSvc.log";
  ASSERT_TRUE(m.trace.Open(U16(log)));
  ASSERT_TRUE(CreateSvcDialog());
  EXPECT_EQ(TraySlotForOptions(), 0);
  // There is no shell here, so it refuses every subscription.
  h::FileChangeInfo ended;
  ended.eventId = h::kShcneSubscriptionEnded;
  OnFileChange(m.dialog, &ended);
  EXPECT_TRUE(m.monitorBlind);
  EXPECT_EQ(TraySlotForOptions(), 1) << "protection shows off while the monitor is blind";
  // Switching an option off and on again does not show protection on.
  {
    h::testing::BoxAnswerer boxes({1});
    SwitchOption(false);
    ASSERT_FALSE(OptionOn(kCardScanOption));
  }
  SwitchOption(false);
  ASSERT_TRUE(OptionOn(kCardScanOption));
  EXPECT_EQ(TraySlotForOptions(), 1);
  // The dialog's timer asks again.
  EXPECT_EQ(h::SendMessage(m.dialog, h::kWmTimer, kSubscribeAgainTimer), 1);
  DestroySvcDialog();
  m.trace.Close();
  const std::string text = handset::testing::ReadWhole(log);
  EXPECT_NE(text.find("FsChange subscription ended\r\nFsChange Register again fail!\r\nFsChange Register again fail!\r\n"),
            std::string::npos)
      << text;
  m.monitorBlind = false;
}

TEST_F(ServiceTest, AScanWithoutDatabasesScansNothing) {
  fs::path file = Plant("My Documents/a.exe");
  SetDword(kScannerSettingsKey, u"KillType", 1);
  // One missing database file is enough to prevent the scan. The infected file surviving under the
  // delete setting proves that nothing was scanned, beyond the false return.
  fs::remove(product_ / "TarvelDbInfo.dat");
  EXPECT_FALSE(ScanOneFile(U16(file).c_str()));
  EXPECT_TRUE(fs::exists(file));
  h::RegistryKey key;
  ASSERT_EQ(h::RegistryKey::Open(h::RegistryRoot::kCurrentUser, kProductKey, key), h::kErrorSuccess);
  // Without InstallDir there is no product folder, so the scan fails earlier, before a database
  // could be looked for.
  key.DeleteValue(u"InstallDir");
  EXPECT_FALSE(ScanOneFile(U16(file).c_str()));
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(ServiceTest, ContextsFollowTheScannerSettingsAndKeepTheirValuesWhenTheyAreMissing) {
  h::DeleteRegistryKey(h::RegistryRoot::kCurrentUser, u"Software\\Tarvel\\KivCE");
  ScanContext monitor, card;
  ReadMonitorContext(monitor);
  ReadCardContext(card);
  EXPECT_EQ(monitor.action.load(), KillAction::kIgnore);  // no settings: as at load
  EXPECT_EQ(card.action.load(), KillAction::kIgnore);
  EXPECT_EQ(card.executablesOnly.load(), 0);
  EXPECT_EQ(monitor.sink, &Module().monitorSink);
  EXPECT_EQ(card.stats, &Module().cardStats);
  // KillType 7 is outside the known settings and gives the same action as 0. It stands last on
  // purpose: the stored 7 makes the card context's action kClean in the read that follows.
  const std::pair<uint32_t, int32_t> killTypes[] = {
      {0, KillAction::kClean}, {1, KillAction::kDelete}, {2, KillAction::kIgnore}, {7, KillAction::kClean}};
  for (const auto& [killType, action] : killTypes) {
    SetDword(kScannerSettingsKey, u"KillType", killType);
    ReadMonitorContext(monitor);
    EXPECT_EQ(monitor.action.load(), action) << killType;
  }
  SetDword(kScannerSettingsKey, u"FileType", 1);
  ReadCardContext(card);
  EXPECT_EQ(card.executablesOnly.load(), 1);
  // A value of another type keeps the previous one.
  h::RegistryKey key;
  ASSERT_EQ(h::RegistryKey::Open(h::RegistryRoot::kCurrentUser, u"Software\\Tarvel\\KivCE", key), h::kErrorSuccess);
  // Both strings hold digits that would change the result if they were converted: "0" would turn
  // the program filter off and "1" would select deletion. The context must still show 1 and
  // kClean.
  key.SetString(u"FileType", u"0");
  key.SetString(u"KillType", u"1");
  ReadCardContext(card);
  EXPECT_EQ(card.executablesOnly.load(), 1);
  EXPECT_EQ(card.action.load(), KillAction::kClean);
}

TEST_F(ServiceTest, ResultTextsComeFromTheLanguageFileCutTo31Characters) {
  const std::pair<int32_t, std::u16string> builtIn[] = {
      {0, u"忽略"}, {1, u"清除成功"}, {2, u"删除成功"}, {3, u"隔离成功"}, {4, u"清除失败"}, {5, u"删除失败"},
      {6, u"隔离失败"}, {7, u""}, {-1, u""}};
  // Codes outside 0 to 6 give an empty text, tried just past the end with 7 and below the start
  // with -1.
  for (const auto& [code, text] : builtIn) EXPECT_EQ(ResultText(code), text) << code;
  // The 40-character text must come back as 31 characters. Code 1 is left out of the file, so its
  // built-in text has to appear beside the translated ones.
  LoadLanguage(u"IDS_DELETESUCCED=Deleted\r\nIDS_IGNORE=" + std::u16string(40, u'i') + u"\r\n");
  EXPECT_EQ(ResultText(2), u"Deleted");
  EXPECT_EQ(ResultText(0), std::u16string(31, u'i'));
  EXPECT_EQ(ResultText(1), u"清除成功");
}

TEST_F(ServiceTest, AlertTextEscapesMarkupAndNeverPassesItsLimit) {
  std::u16string text = AlertText(u"\\My Documents\\<b>&\"'.exe", u"A<script>", u"删除成功");
  EXPECT_NE(text.find(u"<b>\\My Documents\\&lt;b&gt;&amp;&quot;&#39;.exe</b>"), std::u16string::npos);
  EXPECT_NE(text.find(u"<b>A&lt;script&gt;</b>"), std::u16string::npos);
  EXPECT_EQ(text.find(u"<script>"), std::u16string::npos);
  EXPECT_NE(text.find(u"name='cmd:10'"), std::u16string::npos);
  // A long path gives a cut text, never a longer one.
  std::u16string longPath = u"\\" + std::u16string(250, u'&');
  // Escaping turns each "&" into the five characters "&amp;", so 250 of them become 1250. The
  // limit therefore has to be applied to the escaped text, not to the path as given.
  EXPECT_EQ(AlertText(longPath, u"V", u"R").size(), kAlertTextLimit);
  // A translated text is used when its conversions match; otherwise the built-in one.
  LoadLanguage(u"IDS_FSCREATEMSG=<p>%s|%s|%s</p>\r\n");
  // The translation is accepted because it has three %s, one each for path, virus and result. The
  // next file offers %s and %d, which do not match the three strings, so the built-in text is
  // used.
  EXPECT_EQ(AlertText(u"a&b", u"v", u"r"), u"<p>a&amp;b|v|r</p>");
  LoadLanguage(u"IDS_FSCREATEMSG=<p>%s %d</p>\r\n");
  EXPECT_NE(AlertText(u"a", u"v", u"r").find(u"文件路径"), std::u16string::npos);
}

TEST_F(ServiceTest, CardScanFiltersProgramFilesCountsAndPostsItsEnd) {
  SetDword(kScannerSettingsKey, u"FileType", 1);
  SetDword(kScannerSettingsKey, u"KillType", 1);
  fs::path mixed = Plant("card/a.Exe");
  fs::path text = Plant("card/setup.exe.txt");
  fs::path lib = Plant("card/sub/b.dll");
  Plant("card/readme.txt", Bytes("clean"));
  ASSERT_TRUE(StartCardScan(U16(root_ / "files" / "card").c_str()));
  AwaitCardWorker();
  EXPECT_TRUE(fs::exists(mixed));  // the filter is case-sensitive
  EXPECT_FALSE(fs::exists(text));
  EXPECT_FALSE(fs::exists(lib));
  EXPECT_EQ(Module().cardStats.scanned.load(), 2);
  EXPECT_EQ(Module().cardStats.found.load(), 2);
  EXPECT_TRUE(Module().cardJob->job.IsStopped());  // finished
  EXPECT_TRUE(TakeThreadMessage(kCardScanDoneMessage));

  // Without the databases the worker ends at once: no end message, not finished.
  fs::remove(product_ / "TarvelDb.dat");
  ASSERT_TRUE(StartCardScan(U16(root_ / "files" / "card").c_str()));
  AwaitCardWorker();
  EXPECT_TRUE(Module().cardJob->databaseFailed);
  EXPECT_FALSE(Module().cardJob->job.IsStopped());
  EXPECT_FALSE(TakeThreadMessage(kCardScanDoneMessage));
  EXPECT_FALSE(StartCardScan(nullptr));
  Module().cardJob.reset();
}

// What the monitor and the card scan find, and what an archive left out, go into the event
// log of the product folder with their source; so does each card scan's end.
TEST_F(ServiceTest, DetectionsArchiveSkipsAndCardScansAreInTheEventLog) {
  fs::copy_file(fs::path(HANDSET_BIN_DIR) / "KvLog.dll", product_ / "KvLog.dll");
  auto events = [&] { return h::testing::LoggedEvents(product_ / "KVS.Log"); };
  SetDword(kScannerSettingsKey, u"KillType", 2);  // ignore: the files stay for the card
  const fs::path virus = Plant("card/a.exe");
  Plant("card/clean.txt", Bytes("clean"));
  h::testing::ZipWriter zip;
  zip.Add({"secret.exe", kVirus, true, true});
  const fs::path archive = Plant("card/b.zip", zip.Finish());
  const std::u16string virusPath = U16(virus), archivePath = U16(archive);
  EXPECT_TRUE(ScanOneFile(virusPath.c_str()));
  EXPECT_TRUE(ScanOneFile(U16(root_ / "files" / "card" / "clean.txt").c_str()));
  EXPECT_TRUE(ScanOneFile(archivePath.c_str()));
  const std::vector<std::u16string> monitor = {u"实时监控：Test.Virus.A," + virusPath + u",忽略",
                                                u"实时监控：加密的成员，未扫描," + archivePath + u",secret.exe"};
  EXPECT_EQ(events(), monitor);

  // The card scan's finds, then its summary; the language file's texts where it has them.
  LoadLanguage(u"IDS_LOG_CARD=Card scan: %s\r\nIDS_SCANRESULT=%d scanned, %d found\r\n");
  ASSERT_TRUE(StartCardScan(U16(root_ / "files" / "card").c_str()));
  AwaitCardWorker();
  std::vector<std::u16string> logged = events();
  ASSERT_EQ(logged.size(), monitor.size() + 3);
  std::vector<std::u16string> card(logged.begin() + static_cast<std::ptrdiff_t>(monitor.size()), logged.end());
  std::sort(card.begin(), card.end() - 1);  // the walk's order is the folder's
  const std::u16string walked = U16(root_ / "files" / "card") + u"\\";  // the walk joins with "\"
  EXPECT_EQ(card, (std::vector<std::u16string>{u"Card scan: Test.Virus.A," + walked + u"a.exe,忽略",
                                                u"Card scan: 加密的成员，未扫描," + walked + u"b.zip,secret.exe",
                                                u"Card scan: 3 scanned, 1 found"}));
  EXPECT_TRUE(TakeThreadMessage(kCardScanDoneMessage));

  // A card scan stopped before its end says so before its summary.
  ASSERT_TRUE(CreateSvcDialog());
  ASSERT_TRUE(StartCardScan(U16(root_ / "files" / "card").c_str()));
  // The worker waits in a send to the dialog's counters while its walk is under way.
  for (int i = 0; i < 10000 && !h::SentMessageWaiting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(h::SentMessageWaiting()) << "the card worker does not wait in a send";
  Module().cardJob->job.Stop();
  AwaitCardWorker();
  logged = events();
  ASSERT_GE(logged.size(), 2u);
  EXPECT_EQ(logged[logged.size() - 2], u"插卡扫描被中止");
  EXPECT_EQ(logged.back().rfind(u"Card scan: ", 0), 0u);
  EXPECT_LT(Module().cardStats.scanned.load(), 3);
  DestroySvcDialog();
}

// The two options stand apart: with the real-time scan off a file's change is left alone,
// and a storage card put in is still scanned.
TEST_F(ServiceTest, WithTheRealTimeScanOffAnAddedCardIsStillScanned) {
  SetDword(kProductKey, kRealTimeScanOption, 0);
  SetDword(kScannerSettingsKey, u"KillType", 1);
  fs::path onCard = Plant("card/a.exe");
  fs::path created = Plant("My Documents/b.exe");
  Changed(h::kShcneCreate, U16(created));
  EXPECT_TRUE(fs::exists(created));

  Changed(h::kShcneDriveAdd, U16(root_ / "files" / "card"));
  AwaitCardWorker();
  EXPECT_FALSE(fs::exists(onCard));
  EXPECT_EQ(Module().cardStats.scanned.load(), 1);
  EXPECT_EQ(Module().cardStats.found.load(), 1);
  EXPECT_TRUE(TakeThreadMessage(kCardScanDoneMessage));
  Module().cardJob.reset();
}

// The card scan's summary reads a count of one in the singular where the file has that form.
TEST_F(ServiceTest, TheCardSummaryTakesTheFormOfItsCounts) {
  EXPECT_EQ(CardSummaryText(1, 1, false), u"本次共扫描文件 1 个，发现病毒 1 个");
  Module().language = std::make_unique<LanguageTable>();
  ASSERT_TRUE(Module().language->Load(U16(fs::path(HANDSET_BIN_DIR) / "muilng.dat").c_str(), kServiceSection));
  EXPECT_EQ(CardSummaryText(3, 2, false), u"Scanned 3 files, found 2 viruses");
  EXPECT_EQ(CardSummaryText(3, 1, false), u"Scanned 3 files, found 1 virus");
  EXPECT_EQ(CardSummaryText(1, 0, false), u"Scanned 1 file, found 0 viruses");
  EXPECT_EQ(CardSummaryText(1, 1, false), u"Scanned 1 file, found 1 virus");
  LoadLanguage(u"IDS_SCANRESULT=%d files, %d viruses\r\n");
  EXPECT_EQ(CardSummaryText(1, 1, false), u"1 files, 1 viruses");  // no form of its own
}

// With the English language file the card-scan dialog's soft key is English from the start.
TEST_F(ServiceTest, WithTheEnglishLanguageFileTheCardScanSoftKeyIsEnglish) {
  Module().language = std::make_unique<LanguageTable>();
  ASSERT_TRUE(Module().language->Load(U16(fs::path(HANDSET_BIN_DIR) / "muilng.dat").c_str(), kServiceSection));
  ASSERT_TRUE(CreateSvcDialog());
  char16_t text[64] = {};
  h::ButtonInfo info;
  info.mask = h::kTbifText;
  info.text = text;
  info.textMax = 64;
  h::SendMessage(Module().menuBar, h::kTbGetButtonInfo, kSoftKeyCommand, reinterpret_cast<intptr_t>(&info));
  EXPECT_EQ(std::u16string(text), u"Stop scan");
}

// The dialog lists a card's detections newest first with the counters and the summary, and
// destroying it during a scan ends although the worker sends to its controls meanwhile.
TEST_F(ServiceTest, CardScanDialogShowsDetectionsAndItsDestructionStopsTheScan) {
  ASSERT_TRUE(CreateSvcDialog());
  ServiceModule& m = Module();
  Plant("card/1.com");
  Plant("card/2.txt", Bytes("clean"));
  Plant("card/3.com");
  ASSERT_TRUE(StartCardScan(U16(root_ / "files" / "card").c_str()));
  AwaitCardWorker();
  ASSERT_TRUE(TakeThreadMessage(kCardScanDoneMessage));
  h::SendMessage(m.dialog, kShowSummaryMessage);
  EXPECT_EQ(h::GetWindowText(m.filesControl), u"3");
  EXPECT_EQ(h::GetWindowText(m.virusesControl), u"2");
  EXPECT_EQ(h::GetWindowText(m.statusControl), u"本次共扫描文件 3 个，发现病毒 2 个");
  ASSERT_EQ(h::ListViewGetItemCount(m.listControl), 2);
  EXPECT_NE(h::ListViewGetItemText(m.listControl, 0, 1).find(u"3.com"), std::u16string::npos);
  EXPECT_NE(h::ListViewGetItemText(m.listControl, 1, 1).find(u"1.com"), std::u16string::npos);
  EXPECT_EQ(h::ListViewGetItemText(m.listControl, 0, 0), u"Test.Virus.A");
  EXPECT_EQ(h::ListViewGetItemText(m.listControl, 0, 2), u"忽略");

  {
    // The next card with the signature database gone: the dialog says so instead of the
    // last card's counters, and its soft key closes it without asking to stop a scan.
    fs::rename(product_ / "TarvelDb.dat", root_ / "TarvelDb.dat");
    Changed(h::kShcneDriveAdd, U16(root_ / "files" / "card"), m.dialog);
    AwaitCardWorker();
    EXPECT_EQ(h::GetWindowText(m.filesControl), u"0");
    EXPECT_EQ(h::GetWindowText(m.virusesControl), u"0");
    EXPECT_EQ(h::GetWindowText(m.statusControl), u"病毒库文件无法加载，未能扫描。请重新安装或升级病毒库。");
    EXPECT_EQ(h::ListViewGetItemCount(m.listControl), 0);
    ASSERT_TRUE(h::IsWindowVisible(m.dialog));
    h::testing::BoxAnswerer boxes({2});
    h::SendMessage(m.dialog, h::kWmCommand, kSoftKeyCommand);
    EXPECT_FALSE(h::IsWindowVisible(m.dialog));
    EXPECT_TRUE(boxes.Seen().empty()) << "asked to stop a scan that never ran";
    fs::rename(root_ / "TarvelDb.dat", product_ / "TarvelDb.dat");
  }
  // Without the input panel's button (no shell here) a tap on the tray icon opens no menu:
  // an opened one would wait here for a choice.
  EXPECT_EQ(h::SendMessage(m.dialog, CTrayIcon::kCallbackMessage, CTrayIcon::kIconId, h::kWmLButtonDown), 1);

  for (int i = 0; i < 3000; ++i) Plant("big/f" + std::to_string(i) + ".txt", Bytes("clean"));
  ASSERT_TRUE(StartCardScan(U16(root_ / "files" / "big").c_str()));
  // Once the walk is under way the worker soon waits in a send to the counters, which the
  // dialog's destruction then has to serve while it waits for the worker.
  for (int i = 0; i < 2000 && h::GetWindowText(m.filesControl) == u"3"; ++i) h::ServeSentMessages(5);
  ASSERT_NE(h::GetWindowText(m.filesControl), u"3");
  for (int i = 0; i < 10000 && !h::SentMessageWaiting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(h::SentMessageWaiting()) << "the card worker does not wait in a send";
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done) {
      std::fprintf(stderr, "destroying the dialog during a card scan did not end\n");
      std::_Exit(1);
    }
  });
  DestroySvcDialog();
  done = true;
  watchdog.join();
  EXPECT_EQ(m.cardJob, nullptr);
  EXPECT_EQ(m.dialog, nullptr);
  EXPECT_LT(m.cardStats.scanned.load(), 3000);  // stopped, not finished
}

TEST_F(ServiceTest, TheShellIsLookedForEveryFiveSecondsAndStartUpFollowsAFurtherFive) {
  // The clock wraps round during the wait, as it does on a handset that has run for weeks.
  constexpr uint32_t kStart = 0xFFFFFFFFu - 7000;
  static std::vector<uint32_t> lookups;
  lookups.clear();
  {
    h::clock::DrivenClock clock(kStart);
    // The task bar shows 12 s after the start.
    EXPECT_TRUE(WaitForTaskBar([] {
      lookups.push_back(h::GetTickCount() - kStart);
      return lookups.back() >= 12000;
    }));
    EXPECT_EQ(lookups, (std::vector<uint32_t>{0, 5000, 10000, 15000}));
    EXPECT_EQ(h::GetTickCount() - kStart, 20000u);
    // Each 5 s is slept in steps of 100 ms, so that a stop is seen within one of them.
    EXPECT_EQ(clock.Waits(), std::vector<uint32_t>(200, 100));
  }

  // A stop asked for while the shell is missing ends the wait; the message stays queued.
  h::PostThreadMessage(h::CurrentThreadId(), kStopServiceMessage, 0, 0);
  EXPECT_FALSE(WaitForTaskBar([] { return false; }));
  EXPECT_TRUE(TakeThreadMessage(kStopServiceMessage));
}

TEST_F(ServiceTest, IoControlReturnsOneAndLeavesTheOutputAlone) {
  std::u16string path = h::Utf8ToUtf16(std::string(HANDSET_BIN_DIR) + "/KivSVC.dll");
  for (char16_t& c : path) if (c == u'/') c = u'\\';
  auto library = h::Library::Load(path);
  ASSERT_NE(library, nullptr);
  using IoControl = uint32_t (*)(uint32_t, uint32_t, const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t*);
  auto ioControl = library->Export<IoControl>("KVS_IOControl");
  ASSERT_NE(ioControl, nullptr);
  ASSERT_NE(library->GetExport("KVS_Init"), nullptr);
  ASSERT_NE(library->GetExport("KVS_Deinit"), nullptr);
  uint8_t in[4] = {1, 2, 3, 4};
  // The nines and the 77 are marks: a write to the output buffer or the returned size would change
  // them. They are checked after each code, from 0 up to the largest 32-bit value.
  uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  uint32_t returned = 77;
  for (uint32_t code : {0u, 1u, 0x80002000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(ioControl(1, code, in, sizeof in, out, sizeof out, &returned), 1u);
    for (uint8_t b : out) EXPECT_EQ(b, 9);
    EXPECT_EQ(returned, 77u);
  }
}

}  // namespace
