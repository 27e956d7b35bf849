// The message store: stores and their standard folders, folders, messages, copies and
// moves, deletions, tables, the library bound by name, and processes writing at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../PropBlock.h"
#include "handset/internal/StoreNavigation.h"
#include "../StoreDatabase.h"
#include "handset/internal/StoreObjects.h"
#include "TempDevice.h"
#include "handset/Library.h"
#include "handset/Text.h"

namespace handset::mapi {
namespace {

using testing::DeviceTest;

// Exercises the message store through its session, store, folder, message and table interfaces,
// checking result codes as well as what can be read back afterwards. The fixture opens a session,
// then the "SMS" store, then its inbox, and the helpers create messages and folders through the
// same calls the tests examine. Entry identifiers are kept as raw bytes in std::string and become
// a pointer and size, or an EntryList, only at the call. Helpers report failures as expectations
// and carry on, so a test can fail inside a helper and still run to its end.
class MessageStoreTest : public DeviceTest {
 protected:
  // Each step needs the object opened by the one before it. A failed assertion leaves SetUp early;
  // the test body is then skipped, but TearDown still runs with whichever references were filled.
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_EQ(LogonEx(0, nullptr, nullptr, 0, session_.put()), com::kSOk);
    ASSERT_EQ(OpenStoreByName(session_.get(), u"SMS", sms_), com::kSOk);
    ASSERT_EQ(OpenStandardFolder(sms_.get(), kPrInboxEntryId, inbox_), com::kSOk);
  }
  // References are dropped in the reverse order of opening and before the base class cleans up.
  // The members' own destructors run only after TearDown, which would leave the store open while
  // the device goes away.
  void TearDown() override {
    inbox_.Reset();
    sms_.Reset();
    session_.Reset();
    DeviceTest::TearDown();
  }

  // Stores a message in the folder and returns its entry identifier.
  static std::string Add(Folder* folder, const char16_t* sender, const char16_t* body) {
    Ref<Message> m;
    EXPECT_EQ(folder->CreateMessage(nullptr, 0, m.put()), com::kSOk);
    std::vector<PropValue> props;
    PropValue p{};
    // A null sender leaves the property out altogether instead of storing an empty text, which is
    // how the tests make an anonymous message.
    if (sender != nullptr) {
      p.tag = kPrSenderEmailAddress;
      // PropValue holds a non-const pointer, hence the cast. Nothing is copied here, so the
      // caller's text must stay alive until SetProps has been called.
      p.value.text = const_cast<char16_t*>(sender);
      props.push_back(p);
    }
    p.tag = kPrBody;
    p.value.text = const_cast<char16_t*>(body);
    props.push_back(p);
    EXPECT_EQ(m->SetProps(static_cast<uint32_t>(props.size()), props.data()), com::kSOk);
    EXPECT_EQ(m->SaveChanges(0), com::kSOk);
    // The identifier is read after saving. An empty string stands for a missing identifier, which
    // the forked writers use as their sign of failure.
    return BinaryProp(m.get(), kPrEntryId).value_or("");
  }
  // Keeps the order in which ReadMessages delivers, so comparing the result with a vector checks
  // the order as well as the contents.
  static std::vector<std::u16string> Bodies(Folder* folder) {
    std::vector<StoredMessage> messages;
    EXPECT_EQ(ReadMessages(folder, messages), com::kSOk);
    std::vector<std::u16string> bodies;
    for (const StoredMessage& m : messages) bodies.push_back(m.body);
    return bodies;
  }
  // Copies nothing: the list points at `one`, and `one` points into the string's buffer. Both must
  // outlive the list and the string must not change meanwhile, so a test with two lists in use
  // needs two Binary objects.
  static EntryList ListOf(std::string& id, Binary& one) {
    one.size = static_cast<uint32_t>(id.size());
    one.bytes = reinterpret_cast<uint8_t*>(id.data());
    return EntryList{1, &one};
  }
  // By default an existing folder of that name is opened, so calling this twice gives the same
  // folder. Passing 0 as flags turns an existing name into a failed expectation.
  Ref<Folder> Sub(Folder* parent, const char16_t* name, uint32_t flags = kOpenIfExists) {
    Ref<Folder> f;
    EXPECT_EQ(parent->CreateFolder(kFolderGeneric, name, nullptr, nullptr, kMapiUnicode | flags, f.put()), com::kSOk);
    return f;
  }

  Ref<Session> session_;
  Ref<MsgStore> sms_;
  Ref<Folder> inbox_;
};

TEST_F(MessageStoreTest, StoresHaveTheirNamesAndEveryStandardFolderUnderItsProperty) {
  const struct {
    uint32_t tag;
    const char16_t* name;
  } kFolders[] = {{kPrDraftsEntryId, u"Drafts"},         {kPrOutboxEntryId, u"Outbox"},
                  {kPrInboxEntryId, u"Inbox"},           {kPrSentItemsEntryId, u"Sent Items"},
                  {kPrDeletedItemsEntryId, u"Deleted Items"}};
  // Both stores must offer the same five folders, each reached through its own property tag and
  // confirmed by its display name.
  for (const char16_t* storeName : {u"SMS", u"Mail"}) {
    Ref<MsgStore> store;
    ASSERT_EQ(OpenStoreByName(session_.get(), storeName, store), com::kSOk) << Utf16ToUtf8(storeName);
    EXPECT_EQ(TextProp(store.get(), kPrDisplayName), storeName);
    for (const auto& f : kFolders) {
      Ref<Folder> folder;
      ASSERT_EQ(OpenStandardFolder(store.get(), f.tag, folder), com::kSOk);
      EXPECT_EQ(TextProp(folder.get(), kPrDisplayName), f.name);
    }
  }
  // Display names compare exactly; a missing store is a failure.
  Ref<MsgStore> none;
  EXPECT_EQ(OpenStoreByName(session_.get(), u"sms", none), kMapiENotFound);
  // Without an identifier the session opens the "SMS" store.
  Ref<MsgStore> byDefault;
  ASSERT_EQ(session_->OpenMsgStore(0, 0, nullptr, nullptr, kMdbNoDialog | kMapiBestAccess, byDefault.put()), com::kSOk);
  EXPECT_EQ(TextProp(byDefault.get(), kPrDisplayName), u"SMS");
}

TEST_F(MessageStoreTest, CreateFolderOpensAnExistingOneOnlyWhenAsked) {
  Ref<Folder> first = Sub(inbox_.get(), u"Tarvel Spam");
  Ref<Folder> again = Sub(inbox_.get(), u"Tarvel Spam");
  // Equal identifiers show that the second call opened the first folder and did not make another
  // with the same name.
  EXPECT_EQ(BinaryProp(first.get(), kPrEntryId), BinaryProp(again.get(), kPrEntryId));
  Ref<Folder> clash;
  EXPECT_EQ(inbox_->CreateFolder(kFolderGeneric, u"Tarvel Spam", nullptr, nullptr, kMapiUnicode, clash.put()),
            kMapiECollision);
  EXPECT_FALSE(clash);
  // Both names are refused even with kOpenIfExists. The backslash separates the levels of a path
  // in FindFolder, so a name containing one could not be told from a path.
  for (const char16_t* bad : {u"", u"a\\b"}) {
    Ref<Folder> f;
    EXPECT_EQ(inbox_->CreateFolder(kFolderGeneric, bad, nullptr, nullptr, kOpenIfExists, f.put()), com::kEInvalidArg);
  }
  Ref<Table> hierarchy;
  ASSERT_EQ(inbox_->GetHierarchyTable(0, hierarchy.put()), com::kSOk);
  uint32_t rows = 0;
  ASSERT_EQ(hierarchy->GetRowCount(0, &rows), com::kSOk);
  // Two successful calls, one collision and two refused names must together leave exactly one
  // subfolder.
  EXPECT_EQ(rows, 1u);
  // Found by name anywhere and by path.
  for (const char16_t* name : {u"Tarvel Spam", u"tarvel spam", u"Inbox\\Tarvel Spam"}) {
    Ref<Folder> found;
    ASSERT_EQ(FindFolder(sms_.get(), name, found), com::kSOk) << Utf16ToUtf8(name);
    EXPECT_EQ(BinaryProp(found.get(), kPrEntryId), BinaryProp(first.get(), kPrEntryId));
  }
  Ref<Folder> missing;
  // The folder exists, but under Inbox; a path must match the parent too and does not fall back to
  // a search by the last name.
  EXPECT_EQ(FindFolder(sms_.get(), u"Outbox\\Tarvel Spam", missing), kMapiENotFound);
}

TEST_F(MessageStoreTest, MessagesKeepSenderSubjectBodyAndReportAMissingSender) {
  std::string id = Add(inbox_.get(), u"+8613900000001", u"hello");
  Add(inbox_.get(), nullptr, u"anonymous");
  Ref<com::IUnknown> object;
  uint32_t type = 0;
  ASSERT_EQ(sms_->OpenEntry(static_cast<uint32_t>(id.size()), reinterpret_cast<const uint8_t*>(id.data()), nullptr, 0,
                            &type, object.put()),
            com::kSOk);
  // OpenEntry hands back a plain IUnknown, and the static_cast below checks nothing, so the type
  // has to be confirmed first.
  ASSERT_EQ(type, kMapiMessage);
  auto* message = static_cast<Message*>(object.get());
  EXPECT_EQ(TextProp(message, kPrSenderEmailAddress), u"+8613900000001");
  EXPECT_EQ(TextProp(message, kPrBody), u"hello");

  std::vector<StoredMessage> messages;
  ASSERT_EQ(ReadMessages(inbox_.get(), messages), com::kSOk);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].sender, u"+8613900000001");
  // A missing sender is reported as no value, which differs from an empty text.
  EXPECT_FALSE(messages[1].sender.has_value());
  // Asking for the missing sender: an error value in its place and a warning result.
  std::string anonymous = messages[1].entryId;
  Ref<com::IUnknown> second;
  ASSERT_EQ(sms_->OpenEntry(kEntryIdSize, reinterpret_cast<const uint8_t*>(anonymous.data()), nullptr, 0, &type,
                            second.put()),
            com::kSOk);
  PropTags<1> tags;
  tags.tags[0] = kPrSenderEmailAddress;
  uint32_t count = 0;
  PropValue* values = nullptr;
  EXPECT_EQ(static_cast<Message*>(second.get())->GetProps(tags.get(), kMapiUnicode, &count, &values),
            kMapiWErrorsReturned);
  ASSERT_EQ(count, 1u);
  // The type part of the returned tag says which union member is valid. Here it is the error type,
  // so value.error may be read and the text pointer may not.
  EXPECT_EQ(PropType(values[0].tag), kPtError);
  EXPECT_EQ(values[0].value.error, kMapiENotFound);
  // GetProps allocated the array, and the caller releases it even when the result was a warning.
  FreeBuffer(values);
  // A damaged identifier opens nothing.
  std::string damaged = id;
  // Only the first byte changes and the length stays kEntryIdSize, so the refusal comes from the
  // content and not from the size.
  damaged[0] = 'X';
  Ref<com::IUnknown> none;
  EXPECT_EQ(sms_->OpenEntry(kEntryIdSize, reinterpret_cast<const uint8_t*>(damaged.data()), nullptr, 0, &type, none.put()),
            kMapiEInvalidEntryId);
}

TEST_F(MessageStoreTest, CopyKeepsTheOriginalMoveTakesItAndBothKeepTheSearchKey) {
  Ref<Folder> spam = Sub(inbox_.get(), u"Tarvel Spam");
  std::string a = Add(inbox_.get(), u"1", u"copied");
  std::string b = Add(inbox_.get(), u"2", u"moved");
  Binary one{};
  // This list serves the copy and later both deletions; neither copying nor deleting alters the
  // identifier in `a`.
  EntryList listA = ListOf(a, one);
  EXPECT_EQ(inbox_->CopyMessages(&listA, nullptr, spam.get(), 0, nullptr, 0), com::kSOk);
  Binary two{};
  EntryList listB = ListOf(b, two);
  EXPECT_EQ(inbox_->CopyMessages(&listB, nullptr, spam.get(), 0, nullptr, kMessageMove), com::kSOk);
  EXPECT_EQ(Bodies(inbox_.get()), (std::vector<std::u16string>{u"copied"}));
  // The moved message keeps its place in arrival order; the copy is newer.
  EXPECT_EQ(Bodies(spam.get()), (std::vector<std::u16string>{u"moved", u"copied"}));
  // The moved message is no longer in the inbox: a second move finds nothing.
  EXPECT_EQ(inbox_->CopyMessages(&listB, nullptr, spam.get(), 0, nullptr, kMessageMove), kMapiENotFound);
  // Delete the original; the copy is found by the key it carries.
  EXPECT_EQ(inbox_->DeleteMessages(&listA, 0, nullptr, 0), com::kSOk);
  EXPECT_EQ(inbox_->DeleteMessages(&listA, 0, nullptr, 0), kMapiENotFound);
  // `a` names the deleted original, yet the lookup must still lead to the copy in the other
  // folder.
  std::optional<MessagePlace> place = LocateMessage(a);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->folderName, u"Tarvel Spam");
  // The role is -1 here because the copy lies in a folder the test created, not in a standard one.
  EXPECT_EQ(place->role, -1);
}

TEST_F(MessageStoreTest, DeleteFolderTakesSubfoldersAndMessagesOnlyWithItsFlags) {
  // The cases run in order against the same folder, so each refusal must leave everything in place
  // for the next. The only message lies in "Older", one level down: kDelFolders alone is refused
  // because of it, which shows that the check for messages reaches into subfolders.
  const struct {
    uint32_t flags;
    HResult expected;
  } kCases[] = {
      {0, kMapiEHasFolders},
      {kDelFolders, kMapiEHasMessages},
      {kDelMessages, kMapiEHasFolders},
      {kDelFolders | kDelMessages, com::kSOk},
  };
  Ref<Folder> spam = Sub(inbox_.get(), u"Tarvel Spam");
  Ref<Folder> deeper = Sub(spam.get(), u"Older");
  Add(deeper.get(), u"1", u"deep");
  std::string id = BinaryProp(spam.get(), kPrEntryId).value();
  for (const auto& c : kCases) {
    EXPECT_EQ(inbox_->DeleteFolder(kEntryIdSize, reinterpret_cast<const uint8_t*>(id.data()), 0, nullptr, c.flags),
              c.expected)
        << c.flags;
  }
  Ref<Folder> gone;
  EXPECT_EQ(FindFolder(sms_.get(), u"Older", gone), kMapiENotFound);
  // The test still holds a reference to the deleted folder. The object can be called, but it
  // reports that its folder no longer exists.
  EXPECT_EQ(spam->GetContentsTable(0, Ref<Table>().put()), kMapiENotFound);
  // A standard folder stays, and only a folder's own subfolders are deleted through it.
  Ref<Folder> root;
  std::string inboxId = BinaryProp(inbox_.get(), kPrEntryId).value();
  // The inbox's parent is fetched so that the next deletion is asked of the right folder; the
  // refusal then comes from the inbox being a standard folder.
  std::string rootId = BinaryProp(inbox_.get(), kPrParentEntryId).value();
  Ref<com::IUnknown> object;
  uint32_t type = 0;
  ASSERT_EQ(sms_->OpenEntry(kEntryIdSize, reinterpret_cast<const uint8_t*>(rootId.data()), nullptr, 0, &type,
                            object.put()),
            com::kSOk);
  EXPECT_EQ(static_cast<Folder*>(object.get())
                ->DeleteFolder(kEntryIdSize, reinterpret_cast<const uint8_t*>(inboxId.data()), 0, nullptr, 5),
            kMapiENoAccess);
  Ref<Folder> other = Sub(inbox_.get(), u"Other");
  std::string otherId = BinaryProp(other.get(), kPrEntryId).value();
  // The folder is asked to delete itself. It is not among its own subfolders, so the result is
  // "not found" and not a refusal of access.
  EXPECT_EQ(other->DeleteFolder(kEntryIdSize, reinterpret_cast<const uint8_t*>(otherId.data()), 0, nullptr, 5),
            kMapiENotFound);
}

TEST_F(MessageStoreTest, AnEmptyFolderListsNoRowsAndTablesSkipWhatWasDeletedMeanwhile) {
  Ref<Folder> spam = Sub(inbox_.get(), u"Tarvel Spam");
  EXPECT_TRUE(Bodies(spam.get()).empty());
  std::string a = Add(inbox_.get(), u"1", u"first");
  Add(inbox_.get(), u"2", u"second");
  Ref<Table> table;
  // The table is opened while two messages exist and read after one is deleted, so the read must
  // drop the vanished row without failing.
  ASSERT_EQ(inbox_->GetContentsTable(0, table.put()), com::kSOk);
  Binary one{};
  EntryList list = ListOf(a, one);
  ASSERT_EQ(inbox_->DeleteMessages(&list, 0, nullptr, 0), com::kSOk);
  RowSet* rows = nullptr;
  ASSERT_EQ(table->QueryRows(10, 0, &rows), com::kSOk);
  EXPECT_EQ(rows->count, 1u);
  FreeBuffer(rows);
  // Reading continues after the last row delivered. Success with zero rows marks the end, and even
  // an empty row set has to be freed.
  ASSERT_EQ(table->QueryRows(10, 0, &rows), com::kSOk);
  EXPECT_EQ(rows->count, 0u);
  FreeBuffer(rows);
}

TEST_F(MessageStoreTest, TheLibraryInWindowsExportsTheStoreByName) {
  std::unique_ptr<Library> cemapi = Library::Load(u"\\Windows\\CEMAPI.dll");
  ASSERT_TRUE(cemapi);
  auto logon = cemapi->Export<MapiLogonExFunction>("MAPILogonEx");
  auto allocate = cemapi->Export<MapiAllocateBufferFunction>("MAPIAllocateBuffer");
  auto release = cemapi->Export<MapiFreeBufferFunction>("MAPIFreeBuffer");
  // All three exports are checked before the first call, since a missing one would be called
  // through a null pointer.
  ASSERT_TRUE(logon && allocate && release);
  Ref<Session> session;
  ASSERT_EQ(logon(0, nullptr, nullptr, 0, session.put()), com::kSOk);
  Ref<MsgStore> store;
  EXPECT_EQ(OpenStoreByName(session.get(), u"SMS", store), com::kSOk);
  void* buffer = nullptr;
  ASSERT_EQ(allocate(64, &buffer), com::kSOk);
  EXPECT_EQ(release(buffer), 0u);
}

TEST_F(MessageStoreTest, ProcessesWritingAtOnceLoseNoMessageAndMakeOneFolder) {
  // Eight processes write 40 messages each, 320 in all. Odd values of `i` go to the subfolder and
  // even ones to the inbox, 160 to each.
  constexpr int kProcesses = 8, kEach = 40;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      // Each child has its own connection, as another program would.
      Ref<Session> session;
      Ref<MsgStore> store;
      Ref<Folder> inbox;
      bool ok = LogonEx(0, nullptr, nullptr, 0, session.put()) == com::kSOk &&
                OpenStoreByName(session.get(), u"SMS", store) == com::kSOk &&
                OpenStandardFolder(store.get(), kPrInboxEntryId, inbox) == com::kSOk;
      for (int i = 0; ok && i < kEach; ++i) {
        Ref<Folder> spam;
        // The folder is requested again in each round, so the processes compete to create it at
        // first and to open it afterwards.
        ok = inbox->CreateFolder(kFolderGeneric, u"Tarvel Spam", nullptr, nullptr, kOpenIfExists, spam.put()) ==
             com::kSOk;
        // Bodies are distinct across processes as long as kEach stays at or below 1000: process 3
        // writes "3007" as its message 7.
        std::u16string body = Utf8ToUtf16(std::to_string(p * 1000 + i));
        // The check of `ok` comes first so that Add never receives the empty reference left by a
        // failed CreateFolder.
        ok = ok && !Add(i % 2 ? spam.get() : inbox.get(), u"x", body.c_str()).empty();
      }
      // _exit ends the child without running exit handlers or the rest of the test program
      // inherited from the parent. The exit code is all the parent learns, as expectations failing
      // in the child are recorded only there.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child ended by a signal fails here too, not only one that returned 1.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Ref<Folder> spam = Sub(inbox_.get(), u"Tarvel Spam");
  // Counted only after all children have ended; a sum below 320 would mean that a write was lost.
  EXPECT_EQ(Bodies(inbox_.get()).size() + Bodies(spam.get()).size(), static_cast<size_t>(kProcesses * kEach));
  Ref<Table> hierarchy;
  ASSERT_EQ(inbox_->GetHierarchyTable(0, hierarchy.put()), com::kSOk);
  uint32_t rows = 0;
  hierarchy->GetRowCount(0, &rows);
  EXPECT_EQ(rows, 1u);
}

}  // namespace
}  // namespace handset::mapi
