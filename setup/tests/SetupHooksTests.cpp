// The setup hooks on a device of their own: the installation folder record, the removal of
// the installation folder (read-only files, links, long paths) and of the spam folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BlockList.h"
#include "Inbox.h"
#include "KvMAPI.h"
#include "PlatformType.h"
#include "SetupHooks.h"
#include "TempDevice.h"
#include "TestFiles.h"
#include "handset/Errors.h"
#include "handset/FaultPoints.h"
#include "handset/FileStore.h"
#include "handset/Library.h"
#include "handset/Process.h"
#include "handset/Registry.h"
#include "handset/Setup.h"
#include "handset/Text.h"
#include "handset/internal/StoreNavigation.h"
#include "handset/internal/StoreObjects.h"

namespace fs = std::filesystem;
using namespace handset;

namespace {

class SetupHooksTest : public handset::testing::DeviceTest {
 protected:
  // The hooks of the built kvsUi.dll, loaded from the device as the installer loads it.
  void SetUp() override {
    DeviceTest::SetUp();
    device_->Install(fs::path(HANDSET_BIN_DIR) / "kvsUi.dll", "Windows/AppMgr/kvsUi.dll");
    library_ = Library::Load(u"\\Windows\\AppMgr\\kvsUi.dll");
    ASSERT_NE(library_, nullptr);
    installInit_ = library_->Export<setup::InstallInitFunction>("Install_Init");
    installExit_ = library_->Export<setup::InstallExitFunction>("Install_Exit");
    uninstallExit_ = library_->Export<setup::UninstallExitFunction>("Uninstall_Exit");
    ASSERT_NE(installInit_, nullptr);
    ASSERT_NE(installExit_, nullptr);
    ASSERT_NE(uninstallExit_, nullptr);
  }
  void TearDown() override {
    library_.reset();
    DeviceTest::TearDown();
  }
  int32_t Install_Init(int32_t previouslyInstalled) const {
    return installInit_(nullptr, 1, previouslyInstalled, u"\\Program Files\\Tarvel");
  }
  int32_t Install_Exit(const char16_t* folder) const { return installExit_(nullptr, folder, 0, 0, 0, 0, 0); }
  int32_t Uninstall_Exit() const { return uninstallExit_(nullptr); }

  std::unique_ptr<Library> library_;
  setup::InstallInitFunction installInit_ = nullptr;
  setup::InstallExitFunction installExit_ = nullptr;
  setup::UninstallExitFunction uninstallExit_ = nullptr;

  static bool Exists(std::u16string_view path) { return GetFileAttributes(path) != kInvalidAttributes; }
  static std::vector<uint8_t> InstallDirBytes(uint32_t& type) {
    RegistryKey key;
    std::vector<uint8_t> data;
    if (RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\Tarvel", key) != 0) return data;
    uint32_t size = 0;
    if (key.QueryValue(u"InstallDir", &type, nullptr, &size) != kErrorSuccess) return data;
    data.resize(size);
    key.QueryValue(u"InstallDir", &type, data.data(), &size);
    return data;
  }
  static void SetInstallDir(std::u16string_view folder) {
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, u"Software\\Tarvel", key), 0u);
    key.SetString(u"InstallDir", folder);
  }
  // A product tree below \X: nested folders, a read-only file, a hidden one.
  void MakeTree(const std::string& top) const {
    device_->Put(top + "/Sentrix/KivCE.exe", "program");
    device_->Put(top + "/Sentrix/Update/kvcon.inf", "conf");
    device_->Put(top + "/Sentrix/empty/.keep", "");
    fs::remove(Store() / top / "Sentrix/empty/.keep");
    std::u16string readOnly = u"\\";
    readOnly += Utf8ToUtf16(top);
    readOnly += u"\\Sentrix\\KivCE.exe";
    for (char16_t& c : readOnly) if (c == u'/') c = u'\\';
    ASSERT_TRUE(SetFileAttributes(readOnly, kAttrReadOnly));
  }
};

TEST_F(SetupHooksTest, InstallExitRecordsTheFolderAsTextWithItsTerminator) {
  EXPECT_EQ(Install_Exit(u"\\Program Files\\Tarvel"), 0);
  uint32_t type = 0;
  std::vector<uint8_t> bytes = InstallDirBytes(type);
  EXPECT_EQ(type, kRegSz);
  const std::u16string expected = u"\\Program Files\\Tarvel";
  ASSERT_EQ(bytes.size(), (expected.size() + 1) * 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), expected.size()), expected);
  EXPECT_EQ(bytes[bytes.size() - 1] | bytes[bytes.size() - 2], 0);

  // Without a folder nothing is written, the earlier record stays.
  EXPECT_EQ(Install_Exit(nullptr), 0);
  EXPECT_EQ(Install_Exit(u""), 0);
  EXPECT_EQ(InstallDirBytes(type).size(), (expected.size() + 1) * 2);
}

TEST_F(SetupHooksTest, OnlyAnEarlierInstallationOrAGivenFolderEndsTheRunningScanner) {
  device_->Install(fs::path(HANDSET_BIN_DIR) / "fixture/applier/KivCE.exe", "Temp/KivCE.exe");
  fs::permissions(Store() / "Temp/KivCE.exe", fs::perms::owner_exec, fs::perm_options::add);
  auto start = []() {
    auto pid = CreateProcess(u"\\Temp\\KivCE.exe", u"sleep");
    EXPECT_TRUE(pid.has_value());
    return pid ? ProcessHandle::Open(*pid) : nullptr;
  };
  std::unique_ptr<ProcessHandle> scanner = start();
  ASSERT_NE(scanner, nullptr);
  // A first installation and an Install_Exit without a folder leave it running.
  EXPECT_EQ(Install_Init(0), 0);
  EXPECT_EQ(Install_Exit(nullptr), 0);
  // An ending records the exit code before the hook returns.
  EXPECT_EQ(scanner->ExitCode(), kStillActive) << "the scanner was ended";
  EXPECT_EQ(Install_Init(1), 0);
  EXPECT_EQ(scanner->Wait(10000), kWaitObject0);
  scanner = start();
  ASSERT_NE(scanner, nullptr);
  EXPECT_EQ(Install_Exit(u"\\Program Files\\Tarvel"), 0);
  EXPECT_EQ(scanner->Wait(10000), kWaitObject0);
}

TEST_F(SetupHooksTest, UninstallExitRemovesOnlyAFolderOfTheProduct) {
  struct Case {
    std::string top;            // below the store
    std::u16string installDir;  // empty: no value
    bool removed;
  };
  const std::u16string longDir = u"\\Tarvel\\" + std::u16string(280, u'x');
  const Case cases[] = {
      {"Program Files/Tarvel", u"\\Program Files\\Tarvel", true},
      {"Program Files/tarvel", u"\\Program Files\\tarvel", false},  // the word in lower case only
      {"Program Files/Tarvel", u"", false},
      {"Tarvel", longDir, false},  // longer than the buffer: read as nothing
  };
  for (const Case& c : cases) {
    MakeTree(c.top);
    DeleteRegistryKey(RegistryRoot::kCurrentUser, u"Software\\Tarvel");
    if (!c.installDir.empty()) SetInstallDir(c.installDir);
    EXPECT_EQ(Uninstall_Exit(), 0);
    EXPECT_EQ(fs::exists(Store() / c.top), !c.removed) << c.top;
    if (!c.removed) {
      EXPECT_TRUE(fs::exists(Store() / c.top / "Sentrix/Update/kvcon.inf")) << c.top;
    }
    handset::testing::RemoveTree(Store() / c.top);
  }
}

TEST_F(SetupHooksTest, DeleteTreeRemovesLinksAsLinksAndRefusesLongPaths) {
  // A link to a folder outside the store and one to a file inside it: both go as links.
  fs::path outside = root_.parent_path() / (root_.filename().string() + "-outside");
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "outside";
  fs::permissions(outside / "keep.txt", fs::perms::owner_read, fs::perm_options::replace);
  device_->Put("Keep/target.txt", "inside");
  MakeTree("P/Tarvel");
  fs::create_directory_symlink(outside, Store() / "P/Tarvel/Sentrix/out");
  fs::create_symlink(Store() / "Keep/target.txt", Store() / "P/Tarvel/Sentrix/in.txt");
  EXPECT_EQ(DeleteTree(u"\\P\\Tarvel"), 0u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Store() / "P/Tarvel")));
  EXPECT_EQ(handset::testing::ReadWhole(outside / "keep.txt"), "outside");
  EXPECT_EQ(fs::status(outside / "keep.txt").permissions(), fs::perms::owner_read);
  EXPECT_EQ(handset::testing::ReadWhole(Store() / "Keep/target.txt"), "inside");
  fs::permissions(outside / "keep.txt", fs::perms::owner_all);
  handset::testing::RemoveTree(outside);

  // The folder given as a link: the link goes, what it points to stays.
  fs::create_directory_symlink(Store() / "Keep", Store() / "Tarvel");
  EXPECT_EQ(DeleteTree(u"\\Tarvel"), 0u);
  EXPECT_TRUE(fs::exists(Store() / "Keep/target.txt"));

  // An empty folder goes; a missing one is an error.
  fs::create_directories(Store() / "Empty");
  EXPECT_EQ(DeleteTree(u"\\Empty"), 0u);
  EXPECT_FALSE(fs::exists(Store() / "Empty"));
  EXPECT_NE(DeleteTree(u"\\Missing"), 0u);

  // A folder text of 256 characters leaves no room for "\*.*": refused, nothing touched.
  std::u16string tooLong = u"\\" + std::u16string(255, u'a');
  EXPECT_EQ(DeleteTree(tooLong.c_str()), static_cast<uint32_t>(kErrorFilenameTooLong));
  std::u16string way(300, u'b');
  EXPECT_EQ(DeleteTree(way.c_str()), static_cast<uint32_t>(kErrorFilenameTooLong));

  // An entry whose path would reach 260 characters stops its folder, and the folders
  // above it stay; the files beside it go.
  const std::string deep = "D/" + std::string(200, 'c');
  device_->Put(deep + "/" + std::string(60, 'n'), "x");
  device_->Put("D/before.txt", "x");
  EXPECT_NE(DeleteTree(u"\\D"), 0u);
  EXPECT_FALSE(fs::exists(Store() / "D/before.txt"));
  EXPECT_TRUE(fs::exists(Store() / deep / std::string(60, 'n')));
}

TEST_F(SetupHooksTest, RemoveSpamFolderMovesItsMessagesToDeletedItems) {
  auto count = [](mapi::Folder* folder) {
    StoreSession lister;
    mapi::EntryList* list = nullptr;
    EXPECT_GE(lister.ListMessages(folder, &list), 0);
    uint32_t n = list == nullptr ? 0 : list->count;
    StoreSession::FreeBuffer(list);
    return n;
  };
  auto spamFolders = []() {
    StoreSession inbox;
    EXPECT_EQ(inbox.LogonAndOpenStore(kSmsStoreName), com::kSOk);
    EXPECT_EQ(inbox.OpenFolder(kFolderInbox), com::kSOk);
    mapi::Table* sub = nullptr;
    uint32_t rows = 99;
    if (inbox.Folder()->GetHierarchyTable(0, &sub) == com::kSOk) {
      sub->GetRowCount(0, &rows);
      sub->Release();
    }
    return rows;
  };
  {
    StoreSession inbox;
    ASSERT_EQ(inbox.LogonAndOpenStore(kSmsStoreName), com::kSOk);
    ASSERT_EQ(inbox.OpenFolder(kFolderInbox), com::kSOk);
    mapi::Folder* spam = nullptr;
    ASSERT_EQ(inbox.OpenOrCreateSubfolder(kSpamFolderName, &spam), com::kSOk);
    for (const char16_t* body : {u"one", u"two"}) {
      mapi::Message* m = nullptr;
      ASSERT_EQ(spam->CreateMessage(nullptr, 0, &m), com::kSOk);
      mapi::PropValue p{};
      p.tag = mapi::kPrBody;
      p.value.text = const_cast<char16_t*>(body);
      m->SetProps(1, &p);
      m->SaveChanges(0);
      m->Release();
    }
    spam->Release();
  }
  RemoveSpamFolder();
  EXPECT_EQ(spamFolders(), 0u);
  StoreSession deleted;
  ASSERT_EQ(deleted.LogonAndOpenStore(kSmsStoreName), com::kSOk);
  ASSERT_EQ(deleted.OpenFolder(kFolderDeletedItems), com::kSOk);
  EXPECT_EQ(count(deleted.Folder()), 2u);
  // Without a spam folder the one made for the removal goes again at once.
  RemoveSpamFolder();
  EXPECT_EQ(spamFolders(), 0u);
  EXPECT_EQ(count(deleted.Folder()), 2u);
}

// A listed sender's message that arrives while the removal runs, at each step where the
// removal or the rule client could lose it: it ends in exactly one folder, and the inbox's
// answer (what `handset sms` prints) names the folder it is in at that moment.
TEST_F(SetupHooksTest, AMessageArrivingWhileTheSpamFolderIsRemovedIsNeverLost) {
  device_->Install(fs::path(HANDSET_BIN_DIR) / "SmsTrap.dll", "Windows/SmsTrap.dll");
  {
    std::unique_ptr<Library> trap = Library::Load(u"\\Windows\\SmsTrap.dll");
    ASSERT_TRUE(trap);
    ASSERT_EQ(trap->Export<com::DllRegisterServerFunction>("DllRegisterServer")(), com::kSOk);
  }
  fs::create_directories(Store() / "Storage" / "windows");
  FilterList list;
  list.LoadBlackList(ListFilePath(kPlatformSmartphone, u"key.klt"));
  list.AppendEntry(MakeBlockEntry(u"Spammer", u"+8613900000001"));
  ASSERT_TRUE(list.SaveBlackList());
  // Every folder that holds a message with this text.
  auto placesOf = [](const std::u16string& text) {
    std::vector<std::u16string> places;
    mapi::Ref<mapi::Session> session;
    mapi::Ref<mapi::MsgStore> store;
    EXPECT_EQ(mapi::LogonEx(0, nullptr, nullptr, 0, session.put()), com::kSOk);
    EXPECT_EQ(mapi::OpenStoreByName(session.get(), u"SMS", store), com::kSOk);
    for (const char16_t* name : {u"Inbox", u"Deleted Items", u"Inbox\\Tarvel Spam"}) {
      mapi::Ref<mapi::Folder> folder;
      std::vector<mapi::StoredMessage> messages;
      if (com::Failed(mapi::FindFolder(store.get(), name, folder)) ||
          com::Failed(mapi::ReadMessages(folder.get(), messages)))
        continue;
      for (const auto& m : messages) {
        if (m.body == text) places.push_back(name);
      }
    }
    return places;
  };
  auto makeSpamFolder = [] {
    StoreSession inbox;
    mapi::Folder* spam = nullptr;
    ASSERT_EQ(inbox.LogonAndOpenStore(kSmsStoreName), com::kSOk);
    ASSERT_EQ(inbox.OpenFolder(kFolderInbox), com::kSOk);
    ASSERT_EQ(inbox.OpenOrCreateSubfolder(kSpamFolderName, &spam), com::kSOk);
    spam->Release();
  };
  inbox::Inbox inbox;
  struct Case {
    const char* what;
    faults::Point point;
    bool removalFirst;        // the removal runs and the message arrives at the point; else the other way
    bool olderSpam;           // the spam folder already holds a message
    const char16_t* answer;   // the inbox's answer for the arriving message
    const char16_t* endsIn;   // where it is once both are done
  };
  const Case cases[] = {
      {"arrives as the removal deletes the emptied folder", faults::Point::kStoreDeleteFolder, true, false,
       u"Tarvel Spam", u"Deleted Items"},
      {"arrives after the removal listed the folder", faults::Point::kStoreCopyMessages, true, true, u"Tarvel Spam",
       u"Deleted Items"},
      {"the folder goes before the rule client copies into it", faults::Point::kStoreCopyMessages, false, false,
       u"inbox", u"Inbox"},
      {"the folder goes between the copy and the deletion from the inbox", faults::Point::kStoreDeleteMessages, false,
       false, u"Deleted Items", u"Deleted Items"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeSpamFolder();
    if (c.olderSpam) {
      ASSERT_EQ(inbox.Deliver(u"13900000001", u"older"), u"Tarvel Spam");
    }
    const std::u16string text = u"message " + ToDecimal(++n);
    std::optional<std::u16string> answer;
    if (c.removalFirst) {
      faults::AtPoint(c.point, [&] { answer = inbox.Deliver(u"13900000001", text); });
      RemoveSpamFolder();
    } else {
      faults::AtPoint(c.point, [] { RemoveSpamFolder(); });
      answer = inbox.Deliver(u"13900000001", text);
    }
    faults::AtPoint(c.point, nullptr);
    EXPECT_EQ(answer, std::u16string(c.answer));
    EXPECT_EQ(placesOf(text), std::vector<std::u16string>{c.endsIn});
    if (c.olderSpam) {
      EXPECT_EQ(placesOf(u"older"), std::vector<std::u16string>{u"Deleted Items"});
    }
    // The removal finished: no spam folder is left.
    mapi::Ref<mapi::Session> session;
    mapi::Ref<mapi::MsgStore> store;
    mapi::Ref<mapi::Folder> spam;
    ASSERT_EQ(mapi::LogonEx(0, nullptr, nullptr, 0, session.put()), com::kSOk);
    ASSERT_EQ(mapi::OpenStoreByName(session.get(), u"SMS", store), com::kSOk);
    EXPECT_NE(mapi::FindFolder(store.get(), u"Inbox\\Tarvel Spam", spam), com::kSOk);
  }
}

}  // namespace
