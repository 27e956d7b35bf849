// The rule client: the sender comparison, the settings it reads, its component objects
// and exports, its registration, and what becomes of a message in the inbox with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "handset/internal/StoreNavigation.h"
#include "handset/internal/StoreObjects.h"
#include "Inbox.h"
#include "BlockList.h"
#include "CFactory.h"
#include "CMailRuleClient.h"
#include "KvMAPI.h"
#include "LanguageFiles.h"
#include "LanguageTable.h"
#include "LogFiles.h"
#include "PlatformType.h"
#include "SenderMatch.h"
#include "SmsHistory.h"
#include "TempDevice.h"
#include "handset/FileStore.h"
#include "handset/Library.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace {

using namespace handset;
using handset::testing::DeviceTest;

// The entries keep the order of the arguments, so an index returned by MatchSenderWithin can be
// checked against the position in the call.
FilterList ListOf(std::initializer_list<const char16_t*> numbers) {
  FilterList list;
  for (const char16_t* n : numbers) list.AppendEntry(MakeBlockEntry(u"name", n));
  return list;
}

// A failed ASSERT leaves only this helper, not the test that called it; the test goes on with the
// setting unchanged.
void SetDword(const char16_t* key, const char16_t* value, uint32_t data) {
  RegistryKey k;
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, key, k), 0u);
  ASSERT_EQ(k.SetDword(value, data), 0u);
}

class SmsTrapTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // The directory for key.klt has to exist before a test puts a list file there.
    std::filesystem::create_directories(Store() / "Storage" / "windows");
  }
  // The list file where the rule client looks on a Smartphone.
  void SaveList(std::initializer_list<const char16_t*> numbers) {
    FilterList list;
    // Keeps the path also when there is no file yet.
    list.LoadBlackList(ListFilePath(kPlatformSmartphone, u"key.klt"));
    // Clearing after the load makes the file hold just the given numbers, so a second SaveList
    // replaces the first list instead of adding to it.
    list.ClearEntries();
    for (const char16_t* n : numbers) list.AppendEntry(MakeBlockEntry(u"name", n));
    ASSERT_TRUE(list.SaveBlackList());
  }
  // The library registers itself through its own export, as a registration tool would do it, so
  // the inbox tests depend on the real registry entries rather than on copies written by hand.
  void RegisterSmsTrap() {
    device_->Install(std::string(HANDSET_BIN_DIR) + "/SmsTrap.dll", "Windows/SmsTrap.dll");
    std::unique_ptr<Library> trap = Library::Load(u"\\Windows\\SmsTrap.dll");
    ASSERT_TRUE(trap);
    ASSERT_EQ(trap->Export<com::DllRegisterServerFunction>("DllRegisterServer")(), com::kSOk);
  }
};

// With n = 8, "13900000001" and "+8613900000001" both end in "00000001" and match in spite of the
// country prefix, while "13900000002" ends in "00000002" and doesn't. With n = 3 only "001" is
// compared.
TEST(SenderMatchTest, TrailingCharactersDecideAsTheSettingSays) {
  const struct {
    const char16_t* entry;
    const char16_t* sender;
    int n;
    bool match;
  } kCases[] = {
      {u"13900000001", u"+8613900000001", 8, true},   // the last 8 agree
      {u"+8613900000001", u"13900000001", 8, true},   // either way round
      {u"95555", u"+8695555", 8, false},              // entry shorter than 8: skipped
      {u"95555", u"95555", 8, true},                  // sender shorter than 8: whole comparison
      {u"95555", u"195555", 8, false},                // ... which must be equal
      {u"13900000001", u"<13900000001>", 8, true},    // angle brackets are taken off
      {u"13900000001", u"<+8613900000001", 8, true},  // an opening one alone too
      {u"13900000001", u"13900000002", 8, false},
      {u"ABCDEFGH", u"abcdefgh", 8, false},  // case-sensitive
      {u"1", u"anything at all", 0, true},   // 0 compares nothing: the first entry matches
      {u"13900000001", u"", 8, false},
      {u"13900000001", u"00000001", 3, true},
  };
  for (const auto& c : kCases) {
    // The function returns an index, and 0 is a match, so the test is for >= 0 and not for a
    // non-zero value.
    EXPECT_EQ(MatchSenderWithin(ListOf({c.entry}), c.sender, c.n) >= 0, c.match)
        << Utf16ToUtf8(c.entry) << " / " << Utf16ToUtf8(c.sender) << " / " << c.n;
  }
  // The first two entries don't match, so the result is the index of the third, 2.
  EXPECT_EQ(MatchSenderWithin(ListOf({u"111", u"222", u"13900000001"}), u"+8613900000001", 8), 2);
  // Comparing 0 characters matches the first entry, but an empty list has none, so the answer is
  // still -1.
  EXPECT_EQ(MatchSenderWithin(ListOf({}), u"x", 0), -1);
  // Only the last 8 of the 300 characters count, and they equal the entry's eight sevens.
  std::u16string longSender(300, u'7');
  EXPECT_EQ(MatchSenderWithin(ListOf({u"77777777"}), longSender, 8), 0);
}

TEST_F(SmsTrapTest, CompareCharsAndActReadTheirDefaults) {
  // This runs before the key exists, so the 8 comes from the built-in default and not from a
  // stored value.
  EXPECT_EQ(ReadCompareChars(), 8);
  // The first read of "Act" makes the key with 0.
  EXPECT_EQ(ReadFilterAction(), kActMoveToSpam);
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\Tarvel\\SmsWarden", key), 0u);
  // A start value other than 0 shows that the 0 checked below was really read from the registry.
  uint32_t act = 9;
  EXPECT_EQ(key.GetDword(u"Act", act), 0u);
  EXPECT_EQ(act, 0u);
  // The two settings are written under different spellings of the key. Registry names ignore case,
  // so both land in the key that is already open here.
  SetDword(u"SOFTWARE\\Tarvel\\SmsWarden", u"CompareChars", 11);
  SetDword(u"Software\\Tarvel\\SmsWarden", u"Act", 2);
  EXPECT_EQ(ReadCompareChars(), 11);
  EXPECT_EQ(ReadFilterAction(), kActDeliver);
  // Of another type: the defaults.
  ASSERT_EQ(key.SetString(u"CompareChars", u"3"), 0u);
  // The text "1" would mean deletion if it were converted. The type decides instead, so the action
  // falls back to 0, moving to spam, and "CompareChars" falls back to 8 rather than 3.
  ASSERT_EQ(key.SetString(u"Act", u"1"), 0u);
  EXPECT_EQ(ReadCompareChars(), 8);
  EXPECT_EQ(ReadFilterAction(), kActMoveToSpam);
}

TEST_F(SmsTrapTest, ExportsAnswerOnlyTheirClassAndInterfaces) {
  device_->Install(std::string(HANDSET_BIN_DIR) + "/SmsTrap.dll", "Windows/SmsTrap.dll");
  std::unique_ptr<Library> trap = Library::Load(u"\\Windows\\SmsTrap.dll");
  ASSERT_TRUE(trap);
  auto getClass = trap->Export<com::DllGetClassObjectFunction>("DllGetClassObject");
  auto canUnload = trap->Export<com::DllCanUnloadNowFunction>("DllCanUnloadNow");
  ASSERT_TRUE(getClass && canUnload);
  // The variable holds its own address only to be non-null, so that the null found after a refused
  // QueryInterface proves the call cleared it.
  void* out = &out;
  // A class identifier other than the rule client's is turned away, even though the interface
  // asked for is one the factory has.
  EXPECT_EQ(getClass(com::kIidClassFactory, com::kIidClassFactory, &out), com::kClassENotAvailable);
  com::IClassFactory* factory = nullptr;
  ASSERT_EQ(getClass(kClsidMailRuleClient, com::kIidClassFactory, reinterpret_cast<void**>(&factory)), com::kSOk);
  EXPECT_EQ(factory->QueryInterface(mail::kIidMailRuleClient, &out), com::kENoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(factory->QueryInterface(com::kIidUnknown, nullptr), com::kEInvalidArg);
  // Any non-null outer object asks for aggregation, which the factory refuses; the factory itself
  // merely serves as a convenient object to pass.
  EXPECT_EQ(factory->CreateInstance(reinterpret_cast<com::IUnknown*>(factory), mail::kIidMailRuleClient, &out),
            com::kClassENoAggregation);
  mail::IMailRuleClient* client = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, mail::kIidMailRuleClient, reinterpret_cast<void**>(&client)), com::kSOk);
  // The marker is set again because the earlier refusal left null here, and a null would prove
  // nothing about the client.
  out = &out;
  EXPECT_EQ(client->QueryInterface(com::kIidClassFactory, &out), com::kENoInterface);
  EXPECT_EQ(out, nullptr);
  uint32_t access = 0;
  // A null store is accepted, and the client asks for write access, which it needs to move or
  // delete messages.
  EXPECT_EQ(client->Initialize(nullptr, &access), com::kSOk);
  EXPECT_EQ(access, mail::kMrcAccessWrite);
  // Reference counts start at one: AddRef reaches 2, two releases reach 0.
  EXPECT_EQ(client->AddRef(), 2u);
  EXPECT_EQ(client->Release(), 1u);
  // The count of 0 ends the object, so client must not be used from here on.
  EXPECT_EQ(client->Release(), 0u);
  // Locks, not living objects, keep the library loaded.
  EXPECT_EQ(canUnload(), com::kSOk);
  // The factory was alive when the unload question was answered with yes above. One lock turns the
  // answer to kSFalse, and the matching unlock turns it back.
  ASSERT_EQ(factory->LockServer(true), com::kSOk);
  EXPECT_EQ(canUnload(), com::kSFalse);
  ASSERT_EQ(factory->LockServer(false), com::kSOk);
  EXPECT_EQ(canUnload(), com::kSOk);
  EXPECT_EQ(factory->Release(), 0u);
}

TEST_F(SmsTrapTest, RegistrationWritesTheServerAndTheRuleAndUnregistrationTakesThem) {
  RegisterSmsTrap();
  RegistryKey server, rules;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kClassesRoot,
                              u"CLSID\\{7C3A0F52-9D1E-4b68-A2F7-03C5E8B4D61F}\\InprocServer32", server),
            0u);
  std::u16string file;
  ASSERT_EQ(server.GetString(u"", file), 0u);
  EXPECT_EQ(file, u"SmsTrap.dll");
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, u"Software\\Microsoft\\Inbox\\Svc\\SMS\\Rules", rules), 0u);
  // Starting at 0 makes sure the 1 checked below is the value that registration wrote.
  uint32_t value = 0;
  ASSERT_EQ(rules.GetDword(u"{7C3A0F52-9D1E-4b68-A2F7-03C5E8B4D61F}", value), 0u);
  EXPECT_EQ(value, 1u);

  std::unique_ptr<Library> trap = Library::Load(u"\\Windows\\SmsTrap.dll");
  // DllUnregisterServer has the same signature as DllRegisterServer, so the one function type
  // serves for both exports.
  ASSERT_EQ(trap->Export<com::DllRegisterServerFunction>("DllUnregisterServer")(), com::kSOk);
  RegistryKey gone;
  EXPECT_NE(RegistryKey::Open(RegistryRoot::kClassesRoot, u"CLSID\\{7C3A0F52-9D1E-4b68-A2F7-03C5E8B4D61F}", gone), 0u);
  // The handle opened before unregistration is still good for the look-up: the Rules key stays,
  // and only the client's value in it is gone.
  EXPECT_NE(rules.GetDword(u"{7C3A0F52-9D1E-4b68-A2F7-03C5E8B4D61F}", value), 0u);
}

TEST_F(SmsTrapTest, EachMessageEndsWhereTheActionAndTheListSay) {
  RegisterSmsTrap();
  SaveList({u"+8613900000001", u"95555"});
  // 3 + 297 makes 300 characters. The last 8 are all ones, whether the text is cut or not, and
  // equal neither listed number.
  const std::u16string longSender = u"+86" + std::u16string(297, u'1');
  const struct {
    uint32_t act;
    // An empty optional means that the message has no sender property, which is a different case
    // from a sender that is present but empty.
    std::optional<std::u16string> from;
    const char16_t* where;
  } kCases[] = {
      {0, u"13900000001", u"Tarvel Spam"},
      {0, u"<13900000001>", u"Tarvel Spam"},
      {0, u"13800000000", u"inbox"},
      {0, u"+8695555", u"inbox"},
      {0, u"95555", u"Tarvel Spam"},
      {1, u"13900000001", u"deleted"},
      {2, u"13900000001", u"inbox"},
      {3, u"13900000001", u"inbox"},  // outside 0..2: nothing is filtered
      {0, longSender, u"inbox"},      // 300 characters, cut to 259 and compared
      {0, u"", u"inbox"},
      {0, std::nullopt, u"inbox"},    // no sender property at all
  };
  // One Inbox serves all the cases while "Act" changes between them, so the client has to follow
  // the setting from message to message, without a restart.
  inbox::Inbox inbox;
  for (const auto& c : kCases) {
    SetDword(u"Software\\Tarvel\\SmsWarden", u"Act", c.act);
    EXPECT_EQ(inbox.Deliver(c.from, u"hello"), c.where) << c.act << " " << Utf16ToUtf8(c.from.value_or(u"(none)"));
  }
  // A changed list is in force for the next message.
  SaveList({u"13800000000"});
  SetDword(u"Software\\Tarvel\\SmsWarden", u"Act", 0);
  EXPECT_EQ(inbox.Deliver(u"13800000000", u"now listed"), u"Tarvel Spam");
  // The new list replaced the old one, so a number that was filtered in the cases above must now
  // get through.
  EXPECT_EQ(inbox.Deliver(u"13900000001", u"no longer"), u"inbox");
}

TEST_F(SmsTrapTest, EveryMessageMovedOrDeletedIsInTheEventLogWithItsSenderAndEntry) {
  RegisterSmsTrap();
  RegistryKey product;
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, u"SOFTWARE\\Tarvel", product), 0u);
  ASSERT_EQ(product.SetString(u"InstallDir", u"\\Program Files\\Tarvel"), 0u);
  const std::filesystem::path folder = Store() / "Program Files" / "Tarvel" / "Sentrix";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(std::string(HANDSET_BIN_DIR) + "/KvLog.dll", folder / "KvLog.dll");
  // The texts come from the product's language file, the SMS filter manager's section.
  handset::testing::WriteLanguageFile(folder / "muilng.dat",
                             u"[smswarden]\r\nIDS_LOG_SMSMOVED=移至垃圾箱：%s,%s\r\n");
  FilterList list;
  list.LoadBlackList(ListFilePath(kPlatformSmartphone, u"key.klt"));
  list.AppendEntry(MakeBlockEntry(u"Shop", u"95555"));
  list.AppendEntry(MakeBlockEntry(u"Spam, Ltd", u"13900000001"));
  ASSERT_TRUE(list.SaveBlackList());
  inbox::Inbox inbox;
  const struct {
    uint32_t act;
    const char16_t* from;
    const char16_t* logged;  // none: nothing is logged
  } kCases[] = {
      {0, u"<+8613900000001>", u"移至垃圾箱：+8613900000001,Spam, Ltd"},
      {1, u"95555", u"Message deleted: 95555,Shop"},
      {0, u"13800000000", nullptr},  // not listed
      {2, u"95555", nullptr},        // delivered normally
  };
  std::vector<std::u16string> expected;
  for (const auto& c : kCases) {
    SetDword(u"Software\\Tarvel\\SmsWarden", u"Act", c.act);
    inbox.Deliver(std::u16string(c.from), u"hello");
    if (c.logged) expected.push_back(c.logged);
    EXPECT_EQ(handset::testing::LoggedEvents(folder / "KVS.Log"), expected) << Utf16ToUtf8(c.from);
  }
  // The manager reads them back with the same language file.
  LanguageTable texts;
  ASSERT_TRUE(texts.Load(u"\\Program Files\\Tarvel\\Sentrix\\muilng.dat", u"smswarden"));
  EXPECT_EQ(ReadFilteredMessage(&texts, expected[0]), (FilteredMessage{u"+8613900000001", u"Spam, Ltd", false}));
  EXPECT_EQ(ReadFilteredMessage(&texts, expected[1]), (FilteredMessage{u"95555", u"Shop", true}));
  EXPECT_EQ(ReadFilteredMessage(&texts, u"Message moved to spam: 1,x"), (FilteredMessage{u"1", u"x", false}));
  EXPECT_FALSE(ReadFilteredMessage(&texts, u"拦截来电：13900000001,x"));
}

TEST_F(SmsTrapTest, AMissingOrDamagedListLeavesTheMessageInTheInbox) {
  RegisterSmsTrap();
  std::filesystem::path file = Store() / "Storage" / "windows" / "key.klt";
  // A count promising more records than the file has keeps only the whole ones; here the
  // only record is cut, so nothing is listed.
  std::string cut("\x05\x00\x00\x00", 4);
  cut += std::string(40, '1');
  // The contents are an empty file, one too short for a count, a count of 5 with only part of a
  // record after it, and a huge count with nothing after it.
  const std::string kDamaged[] = {"", std::string("\x01\x00", 2), cut, std::string("\xff\xff\xff\xff", 4)};
  inbox::Inbox inbox;
  // At this point no list file exists at all; the loop then covers files that exist but can't be
  // used.
  EXPECT_EQ(inbox.Deliver(u"13900000001", u"no list"), u"inbox");
  for (const std::string& content : kDamaged) {
    device_->Put("Storage/windows/key.klt", content);
    // The printed size tells the failing case apart, since the four contents are 0, 2, 44 and 4
    // bytes long.
    EXPECT_EQ(inbox.Deliver(u"13900000001", u"damaged"), u"inbox") << content.size();
  }
}

TEST_F(SmsTrapTest, DeleteReportsTheDeletedEventAndHandledAndMoveCreatesTheSpamFolderOnce) {
  // Nothing is registered here: the test calls ProcessMessage on its own client object, so it sees
  // the two output values that the inbox would receive.
  SaveList({u"13900000001"});
  mapi::Ref<mapi::Session> session;
  mapi::Ref<mapi::MsgStore> store;
  mapi::Ref<mapi::Folder> inboxFolder;
  ASSERT_EQ(mapi::LogonEx(0, nullptr, nullptr, 0, session.put()), com::kSOk);
  ASSERT_EQ(mapi::OpenStoreByName(session.get(), u"SMS", store), com::kSOk);
  ASSERT_EQ(mapi::OpenStandardFolder(store.get(), mapi::kPrInboxEntryId, inboxFolder), com::kSOk);
  std::string folderId = mapi::BinaryProp(inboxFolder.get(), mapi::kPrEntryId).value();
  // Creates a message in the inbox from a sender whose last 8 characters, "00000001", agree with
  // the listed number, and returns its entry identifier. The identifier is a byte string, so its
  // size is passed along with its data.
  auto deliver = [&] {
    mapi::Ref<mapi::Message> m;
    EXPECT_EQ(inboxFolder->CreateMessage(nullptr, 0, m.put()), com::kSOk);
    mapi::PropValue p{};
    p.tag = mapi::kPrSenderEmailAddress;
    p.value.text = const_cast<char16_t*>(u"+8613900000001");
    EXPECT_EQ(m->SetProps(1, &p), com::kSOk);
    EXPECT_EQ(m->SaveChanges(0), com::kSOk);
    return mapi::BinaryProp(m.get(), mapi::kPrEntryId).value();
  };
  // The destructor is private, so the object must live on the heap and is given up through
  // Release, not delete.
  auto* client = new CMailRuleClient;
  // The deletion comes first, so the spam folder is first needed in the second pass and must be
  // found again in the third.
  for (uint32_t act : {kActDelete, kActMoveToSpam, kActMoveToSpam}) {
    SetDword(u"Software\\Tarvel\\SmsWarden", u"Act", act);
    std::string id = deliver();
    // Both start at 0, so the values checked below must have been set by this call and not by the
    // pass before it.
    uint32_t eventType = 0, handled = 0;
    EXPECT_EQ(client->ProcessMessage(store.get(), static_cast<uint32_t>(id.size()),
                                     reinterpret_cast<const uint8_t*>(id.data()),
                                     static_cast<uint32_t>(folderId.size()),
                                     reinterpret_cast<const uint8_t*>(folderId.data()), &eventType, &handled),
              com::kSOk);
    // Moving reports the same event as deleting: either way the message is gone from the inbox,
    // and the handled value asks that no further processing follow.
    EXPECT_EQ(eventType, mail::kEventObjectDeleted);
    EXPECT_EQ(handled, mail::kMrcHandledDontContinue);
  }
  client->Release();
  std::vector<mapi::StoredMessage> left, spam;
  ASSERT_EQ(mapi::ReadMessages(inboxFolder.get(), left), com::kSOk);
  EXPECT_TRUE(left.empty());
  mapi::Ref<mapi::Table> subfolders;
  ASSERT_EQ(inboxFolder->GetHierarchyTable(0, subfolders.put()), com::kSOk);
  uint32_t rows = 0;
  subfolders->GetRowCount(0, &rows);
  // Two moves leave one subfolder, so the second used the existing one.
  EXPECT_EQ(rows, 1u);
  mapi::Ref<mapi::Folder> spamFolder;
  ASSERT_EQ(mapi::FindFolder(store.get(), u"Inbox\\Tarvel Spam", spamFolder), com::kSOk);
  ASSERT_EQ(mapi::ReadMessages(spamFolder.get(), spam), com::kSOk);
  // Three messages were delivered: one was deleted outright and two were moved here.
  EXPECT_EQ(spam.size(), 2u);
}

}  // namespace
