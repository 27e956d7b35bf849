// SmsWarden's start: the spam folder and the settings key only when the SMS store and its
// inbox open, "Act" = 0 only in a key made now, one spam folder however often it starts.
#include <gtest/gtest.h>

#include <fstream>

#include "handset/internal/StoreNavigation.h"
#include "handset/internal/StoreObjects.h"
#include "CSmsWarden.h"
#include "TempDevice.h"

namespace {

using namespace handset;
using handset::testing::DeviceTest;

// Runs CSmsWarden::PrepareSpamFolderAndSettings on a test device and checks what it leaves in the
// SMS store and the registry. SpamFolders() and Act() open both themselves, so the results do not
// rest on the program's own state. CSmsWarden is one object for the whole process, so TearDown
// resets it before the device goes.
class StartTest : public DeviceTest {
 protected:
  void TearDown() override {
    CSmsWarden::Get().Reset();
    DeviceTest::TearDown();
  }
  // Gives -1 when the store or its inbox cannot be read and 0 when the spam folder is not found.
  // Otherwise it counts all the inbox's subfolders, so 1 means the spam folder stands alone and a
  // duplicate would give 2.
  static int SpamFolders() {
    mapi::Ref<mapi::Session> session;
    mapi::Ref<mapi::MsgStore> store;
    mapi::Ref<mapi::Folder> inbox;
    mapi::Ref<mapi::Table> table;
    uint32_t rows = 0;
    if (com::Failed(mapi::LogonEx(0, nullptr, nullptr, 0, session.put())) ||
        com::Failed(mapi::OpenStoreByName(session.get(), u"SMS", store)) ||
        com::Failed(mapi::OpenStandardFolder(store.get(), mapi::kPrInboxEntryId, inbox)) ||
        com::Failed(inbox->GetHierarchyTable(0, table.put())) || com::Failed(table->GetRowCount(0, &rows)))
      return -1;
    mapi::Ref<mapi::Folder> spam;
    if (com::Failed(mapi::FindFolder(store.get(), u"Inbox\\Tarvel Spam", spam))) return 0;
    return static_cast<int>(rows);
  }
  // Empty both for a missing key and for a key without "Act", which keeps these cases apart from a
  // stored 0.
  static std::optional<uint32_t> Act() {
    RegistryKey key;
    uint32_t act = 0;
    if (RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\Tarvel\\SmsWarden", key) != 0 ||
        key.GetDword(u"Act", act) != 0)
      return std::nullopt;
    return act;
  }
};

TEST_F(StartTest, EveryStartMakesSureOfOneSpamFolderAndTheFirstWritesAct) {
  CSmsWarden& app = CSmsWarden::Get();
  app.PrepareSpamFolderAndSettings();
  EXPECT_EQ(SpamFolders(), 1);
  EXPECT_EQ(Act(), 0u);
  EXPECT_TRUE(app.settings.key.IsOpen());
  // A later start keeps the chosen action and the folder.
  ASSERT_EQ(app.settings.key.SetDword(u"Act", 2), 0u);
  // Resetting the program's state lets the next call act as a later start.
  app.Reset();
  app.PrepareSpamFolderAndSettings();
  EXPECT_EQ(SpamFolders(), 1);
  EXPECT_EQ(Act(), 2u);
}

TEST_F(StartTest, AStoreThatDoesNotOpenTouchesNeitherTheFolderNorTheKey) {
  {
    // The inner block closes the stream, so the damaged bytes are written out before the start
    // opens the store.
    std::ofstream damaged(root_ / "messages.sqlite", std::ios::binary | std::ios::trunc);
    damaged << std::string(4096, 'x');
  }
  CSmsWarden& app = CSmsWarden::Get();
  app.PrepareSpamFolderAndSettings();
  EXPECT_FALSE(app.settings.key.IsOpen());
  EXPECT_FALSE(Act().has_value());
  RegistryKey key;
  // Opening the key directly shows that it was not made at all; Act() alone would also be empty
  // for a key without the value.
  EXPECT_NE(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\Tarvel\\SmsWarden", key), 0u);
}

}  // namespace
