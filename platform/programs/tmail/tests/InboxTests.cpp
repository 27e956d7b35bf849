// The inbox: a message stored in the "SMS" store's inbox, the registered rule clients made
// once and asked about every message, their answers honoured, and the radio handing the
// messages of `handset sms` to an inbox it starts itself.
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "handset/internal/StoreObjects.h"
#include "Inbox.h"
#include "DeviceRadio.h"
#include "HostTool.h"
#include "TempDevice.h"
#include "handset/Process.h"
#include "handset/Registry.h"
#include "handset/Text.h"
#include "handset/Thread.h"

namespace handset::inbox {
namespace {

using testing::DeviceTest;

// Checks where text messages end up, with a rule client from a fixture library that the tests
// register on a temporary device. Three tests call Inbox::Deliver in this process; the last goes
// through the handset command, the radio and the tmail.exe that the radio starts. Results are read
// back from outside the Inbox: Senders opens its own session on the store, and Counted reads
// counters under the Software\RuleFixture key.
constexpr char16_t kFixtureClass[] = u"{11111111-2222-3333-4444-555555555555}";

class InboxTest : public DeviceTest {
 protected:
  // The library is installed under its real name whatever `file` says; only the registration uses
  // `file`. That is how a test registers a class whose library cannot be found.
  void RegisterFixture(const char16_t* file) {
    device_->Install(RULE_FIXTURE, "Windows/RuleFixture.dll");
    RegistryKey server, rules;
    ASSERT_EQ(RegistryKey::Create(RegistryRoot::kClassesRoot,
                                  std::u16string(u"CLSID\\") + kFixtureClass + u"\\InprocServer32", server),
              0u);
    ASSERT_EQ(server.SetString(u"", file), 0u);
    ASSERT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, mail::kSmsRulesKey, rules), 0u);
    ASSERT_EQ(rules.SetDword(kFixtureClass, 1), 0u);
  }
  static uint32_t Counted(const char16_t* value) {
    RegistryKey key;
    // Starts at 0, so a fixture that never ran, and so has no key, counts as none.
    uint32_t n = 0;
    if (RegistryKey::Open(RegistryRoot::kLocalMachine, u"Software\\RuleFixture", key) == 0) key.GetDword(value, n);
    return n;
  }
  static std::vector<std::u16string> Senders(const char16_t* folderName) {
    mapi::Ref<mapi::Session> session;
    mapi::Ref<mapi::MsgStore> store;
    mapi::Ref<mapi::Folder> folder;
    std::vector<std::u16string> senders;
    if (com::Failed(mapi::LogonEx(0, nullptr, nullptr, 0, session.put())) ||
        com::Failed(mapi::OpenStoreByName(session.get(), u"SMS", store)) ||
        com::Failed(mapi::FindFolder(store.get(), folderName, folder)))
      return senders;
    std::vector<mapi::StoredMessage> messages;
    mapi::ReadMessages(folder.get(), messages);
    // Each entry is "sender:body". A missing sender shows as "(none)" and an empty one as nothing,
    // so the two stay distinguishable: ":empty" against "(none):no sender".
    for (const auto& m : messages) senders.push_back(m.sender.value_or(u"(none)") + u":" + m.body);
    return senders;
  }
};

TEST_F(InboxTest, WithoutRuleClientsEveryMessageStaysInTheInboxAsItCame) {
  Inbox inbox;
  EXPECT_EQ(inbox.Deliver(u"+8613900000001", u"hello"), u"inbox");
  EXPECT_EQ(inbox.Deliver(std::nullopt, u"no sender"), u"inbox");
  EXPECT_EQ(inbox.Deliver(u"", u"empty"), u"inbox");
  EXPECT_EQ(Senders(u"Inbox"), (std::vector<std::u16string>{u"+8613900000001:hello", u"(none):no sender", u":empty"}));
}

TEST_F(InboxTest, ARegisteredClientIsInitialisedOnceAskedForEachMessageAndObeyed) {
  RegisterFixture(u"RuleFixture.dll");
  {
    Inbox inbox;
    const struct {
      const char16_t* from;
      const char16_t* where;
    } kCases[] = {
        {u"delete-me", u"deleted"},  // handled: the user never sees it
        {u"fail", u"inbox"},         // a failing client leaves the message where it is
        {u"13800000000", u"inbox"},  // not handled
    };
    for (const auto& c : kCases) EXPECT_EQ(inbox.Deliver(c.from, u"x"), c.where) << Utf16ToUtf8(c.from);
    EXPECT_EQ(Counted(u"Initialized"), 1u);
    EXPECT_EQ(Counted(u"Processed"), 3u);
    // Unregistered: the client is let go and asked no more.
    RegistryKey rules;
    ASSERT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, mail::kSmsRulesKey, rules), 0u);
    ASSERT_EQ(rules.DeleteValue(kFixtureClass), 0u);
    // The same sender was deleted a moment ago; with the registration gone the message stays, and
    // the counter stays at 3.
    EXPECT_EQ(inbox.Deliver(u"delete-me", u"kept"), u"inbox");
    EXPECT_EQ(Counted(u"Processed"), 3u);
  }
  // Messages come back in the order they were delivered. "delete-me:x" is absent, while the text
  // sent after unregistering is there.
  EXPECT_EQ(Senders(u"Inbox"), (std::vector<std::u16string>{u"fail:x", u"13800000000:x", u"delete-me:kept"}));
}

TEST_F(InboxTest, AClassWhoseLibraryIsMissingFiltersNothing) {
  RegisterFixture(u"NoSuchLibrary.dll");
  Inbox inbox;
  EXPECT_EQ(inbox.Deliver(u"delete-me", u"x"), u"inbox");
  EXPECT_EQ(Counted(u"Initialized"), 0u);
}

TEST_F(InboxTest, TheRadioStartsTheInboxAndSmsCommandsAtOnceLoseNoMessage) {
  RegisterFixture(u"RuleFixture.dll");
  ASSERT_TRUE(testing::StartRadio(*device_));
  constexpr int kSenders = 6, kEach = 10;
  std::vector<std::future<std::vector<std::string>>> runs;
  for (int s = 0; s < kSenders; ++s) {
    // Each thread runs its commands one after another, so at most six messages wait for an answer
    // at a time.
    runs.push_back(std::async(std::launch::async, [this, s] {
      std::vector<std::string> answers;
      for (int i = 0; i < kEach; ++i) {
        // Odd rounds use the sender the fixture deletes, even rounds one it leaves alone: five of
        // each per thread.
        std::string from = (i % 2) ? "delete-me" : "1390000000" + std::to_string(s);
        testing::ToolResult r = testing::RunHandset(root_, {"sms", "--", from, "text"});
        answers.push_back(std::to_string(r.exitCode) + " " + r.out);
      }
      return answers;
    }));
  }
  for (auto& run : runs) {
    std::vector<std::string> answers = run.get();
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers[i], i % 2 ? "0 deleted\n" : "0 inbox\n");
  }
  // 6 * 10 / 2 = 30 messages remain; the other 30 were deleted.
  EXPECT_EQ(Senders(u"Inbox").size(), static_cast<size_t>(kSenders * kEach / 2));
  // One initialisation for 60 messages shows that a single inbox process served them all.
  EXPECT_EQ(Counted(u"Initialized"), 1u);
  // The inbox the radio started is one program, registered on the device.
  bool running = false;
  // main.cpp holds this mutex while it runs, so finding the name taken means tmail.exe is still
  // up.
  std::unique_ptr<NamedMutex> probe = NamedMutex::Create(u"tmail.exe", &running);
  EXPECT_TRUE(running);
}

}  // namespace
}  // namespace handset::inbox
