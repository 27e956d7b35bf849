// The message-store helper over the bound CEMAPI.dll: the store by its exact name, the
// standard folders, the spam folder made once, listing, moving and deleting, the traces.
#include <gtest/gtest.h>

#include "KvMAPI.h"
#include "TempDevice.h"
#include "TestFiles.h"
#include "handset/Text.h"

namespace {

using namespace handset;
using handset::testing::DeviceTest;

class KvMapiTest : public DeviceTest {
 protected:
  std::string DebugLog() const { return handset::testing::ReadWhole(root_ / "run" / "debug.log"); }
  // The message counts as stored only after SaveChanges. The const_cast is needed because the
  // property's text pointer isn't const; the literal itself is only read.
  static void AddMessage(mapi::Folder* folder, const char16_t* body) {
    mapi::Message* m = nullptr;
    EXPECT_EQ(folder->CreateMessage(nullptr, 0, &m), com::kSOk);
    mapi::PropValue p{};
    p.tag = mapi::kPrBody;
    p.value.text = const_cast<char16_t*>(body);
    EXPECT_EQ(m->SetProps(1, &p), com::kSOk);
    EXPECT_EQ(m->SaveChanges(0), com::kSOk);
    m->Release();
  }
  // The lister is never logged on, since ListMessages works on the folder it is given. An empty
  // folder leaves the list null, which counts as 0.
  static uint32_t Count(mapi::Folder* folder) {
    StoreSession lister;
    mapi::EntryList* list = nullptr;
    EXPECT_GE(lister.ListMessages(folder, &list), 0);
    uint32_t n = list == nullptr ? 0 : list->count;
    StoreSession::FreeBuffer(list);
    return n;
  }
};

TEST_F(KvMapiTest, TheStoreIsFoundOnlyByItsExactNameAndAFailureIsTraced) {
  const struct {
    const char16_t* name;
    bool found;
  } kCases[] = {{u"SMS", true}, {u"Mail", true}, {u"sms", false}, {u"SMS ", false}, {u"", false}};
  for (const auto& c : kCases) {
    StoreSession s;
    EXPECT_EQ(com::Succeeded(s.LogonAndOpenStore(c.name)), c.found) << Utf16ToUtf8(c.name);
    EXPECT_EQ(s.Store() != nullptr, c.found);
  }
  // 8004010f is the result for "not found", which OpenStore traces after reading past the last
  // store. The step number is left out of the search, so renumbering doesn't break the test.
  EXPECT_NE(DebugLog().find("CEMAPI: FAILED(8004010f) at KvMAPI.cpp:"), std::string::npos) << DebugLog();
  // Without a session nothing further is attempted.
  StoreSession empty;
  mapi::Folder* sub = nullptr;
  // With neither a store nor a session, OpenFolder fails before any store call, and
  // OpenOrCreateSubfolder then finds no open folder.
  EXPECT_TRUE(com::Failed(empty.OpenFolder(kFolderInbox)));
  EXPECT_TRUE(com::Failed(empty.OpenOrCreateSubfolder(kSpamFolderName, &sub)));
  EXPECT_EQ(sub, nullptr);
}

TEST_F(KvMapiTest, EveryStandardFolderOpensAndTheSpamFolderIsMadeOnce) {
  for (int index = kFolderDrafts; index <= kFolderDeletedItems; ++index) {
    StoreSession s;
    ASSERT_EQ(s.LogonAndOpenStore(kSmsStoreName), com::kSOk);
    EXPECT_EQ(s.OpenFolder(index), com::kSOk) << index;
    EXPECT_NE(s.Folder(), nullptr);
  }
  StoreSession bad;
  ASSERT_EQ(bad.LogonAndOpenStore(kSmsStoreName), com::kSOk);
  // 5 is the first index past kFolderDeletedItems.
  EXPECT_TRUE(com::Failed(bad.OpenFolder(5)));
  // The second round logs on afresh and asks for the same name, so it must open the folder that
  // the first round created. The row count of 1 at the end proves that no twin was made.
  for (int round = 0; round < 2; ++round) {
    StoreSession s;
    ASSERT_EQ(s.LogonAndOpenStore(kSmsStoreName), com::kSOk);
    ASSERT_EQ(s.OpenFolder(kFolderInbox), com::kSOk);
    mapi::Folder* spam = nullptr;
    ASSERT_EQ(s.OpenOrCreateSubfolder(kSpamFolderName, &spam), com::kSOk);
    s.Close();
    // The subfolder outlives the session it came from.
    EXPECT_EQ(Count(spam), 0u);
    spam->Release();
  }
  StoreSession s;
  ASSERT_EQ(s.LogonAndOpenStore(kSmsStoreName), com::kSOk);
  ASSERT_EQ(s.OpenFolder(kFolderInbox), com::kSOk);
  mapi::Table* sub = nullptr;
  ASSERT_EQ(s.Folder()->GetHierarchyTable(0, &sub), com::kSOk);
  uint32_t rows = 0;
  sub->GetRowCount(0, &rows);
  sub->Release();
  EXPECT_EQ(rows, 1u);
}

TEST_F(KvMapiTest, RemovalMovesTheSpamToDeletedItemsAndDeletesTheFolder) {
  // A StoreSession holds one open folder at a time, so the inbox, as parent of the spam folder,
  // and the deleted items, as target, need a session each.
  StoreSession inbox, deleted;
  ASSERT_EQ(inbox.LogonAndOpenStore(kSmsStoreName), com::kSOk);
  ASSERT_EQ(inbox.OpenFolder(kFolderInbox), com::kSOk);
  ASSERT_EQ(deleted.LogonAndOpenStore(kSmsStoreName), com::kSOk);
  ASSERT_EQ(deleted.OpenFolder(kFolderDeletedItems), com::kSOk);
  mapi::Folder* spam = nullptr;
  ASSERT_EQ(inbox.OpenOrCreateSubfolder(kSpamFolderName, &spam), com::kSOk);
  for (const char16_t* body : {u"a", u"b", u"c"}) AddMessage(spam, body);
  mapi::EntryList* list = nullptr;
  ASSERT_EQ(inbox.ListMessages(spam, &list), com::kSOk);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 3u);
  // A true last argument moves: the spam folder must drop from 3 to 0 and the deleted items rise
  // to 3. A plain copy would fail the first count.
  EXPECT_EQ(inbox.TransferMessages(spam, list, deleted.Folder(), true), com::kSOk);
  StoreSession::FreeBuffer(list);
  EXPECT_EQ(Count(spam), 0u);
  EXPECT_EQ(Count(deleted.Folder()), 3u);
  EXPECT_EQ(inbox.DeleteSubfolder(inbox.Folder(), spam), com::kSOk);
  // The deletion removed the stored folder, but this reference is still the test's own to release.
  spam->Release();
  mapi::Table* sub = nullptr;
  ASSERT_EQ(inbox.Folder()->GetHierarchyTable(0, &sub), com::kSOk);
  // The start value 9 keeps a call that writes nothing from passing as 0 rows.
  uint32_t rows = 9;
  sub->GetRowCount(0, &rows);
  sub->Release();
  EXPECT_EQ(rows, 0u);
  // A transfer without a source folder fails before asking the store.
  EXPECT_TRUE(com::Failed(inbox.TransferMessages(nullptr, nullptr, deleted.Folder(), false)));
}

}  // namespace
