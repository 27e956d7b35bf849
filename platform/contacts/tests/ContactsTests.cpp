// The contacts store on a temporary device, and the handset command that fills and lists it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "HostTool.h"
#include "TempDevice.h"
#include "TestFiles.h"
#include "handset/Contacts.h"
#include "handset/Device.h"

namespace handset::testing {
namespace {

// Checks the store from two sides: the handset command runs as a separate process on the temporary
// device, and the test then reads the same database through the library. Handset builds the
// command line, with the device's root quoted for the shell, and returns the exit code; arguments
// are passed on as shell text, so a test must quote them itself.
class ContactsTest : public DeviceTest {
 protected:
  int Handset(const std::string& args, std::string* output = nullptr) {
    testing::ToolResult result =
        testing::RunShell(testing::ToolPath("handset") + " --device " + testing::ShellQuote(root_.string()) + " " + args);
    if (output != nullptr) *output = result.out;
    return result.exitCode;
  }
};

TEST_F(ContactsTest, ContactsAddedByTheCommandAreReadInOrderWithTheirSevenNumbers) {
  {
    // This session ends with its block, before the commands open the same database from other
    // processes.
    auto session = ContactSession::LogOn();
    ASSERT_NE(session, nullptr);
    auto folder = session->DefaultFolder(kContactsFolder);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->ItemCount(), 0);
    EXPECT_EQ(session->DefaultFolder(9), nullptr);  // only the contacts folder
  }
  EXPECT_EQ(Handset("contacts add Lei Li --mobile 13900000009 --home '010 1234'"), 0);
  EXPECT_EQ(Handset("contacts add '' Wang --work 5551 --work2 5552 --home2 5553 --car 5554 --assistant 5555"), 0);
  // The shell needs the apostrophe as its own double-quoted piece between two single-quoted ones;
  // the command receives O'Brien; DROP TABLE contacts as one argument.
  EXPECT_EQ(Handset("contacts add 'O'\"'\"'Brien; DROP TABLE contacts' '\xe5\xbc\xa0'"), 0);  // text is data
  struct Case {
    const char* args;
    int code;
  } refused[] = {{"contacts", 2}, {"contacts add Only", 2}, {"contacts add A B --fax 1", 2},
                 {"contacts add A B --mobile", 2}, {"contacts list extra", 2}};
  // The refused commands must also store nothing, which the count of 3 below confirms.
  for (const Case& c : refused) EXPECT_EQ(Handset(std::string(c.args) + " 2>/dev/null"), c.code) << c.args;

  auto session = ContactSession::LogOn();
  ASSERT_NE(session, nullptr);
  auto folder = session->DefaultFolder(kContactsFolder);
  ASSERT_NE(folder, nullptr);
  ASSERT_EQ(folder->ItemCount(), 3);
  EXPECT_FALSE(folder->Item(0).has_value());
  EXPECT_FALSE(folder->Item(4).has_value());
  std::optional<Contact> first = folder->Item(1);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->firstName, u"Lei");
  EXPECT_EQ(first->lastName, u"Li");
  EXPECT_EQ(first->Phone(PhoneKind::kMobile), u"13900000009");
  EXPECT_EQ(first->Phone(PhoneKind::kHome), u"010 1234");
  EXPECT_EQ(first->Phone(PhoneKind::kBusiness), u"");
  std::optional<Contact> second = folder->Item(2);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->firstName, u"");
  // The order is mobile, work, work2, home, home2, car, assistant; the two empty places are the
  // numbers the command was not given.
  const std::u16string expected[kPhoneKinds] = {u"", u"5551", u"5552", u"", u"5553", u"5554", u"5555"};
  for (size_t k = 0; k < kPhoneKinds; ++k) EXPECT_EQ(second->phones[k], expected[k]) << k;
  EXPECT_EQ(folder->Item(3)->firstName, u"O'Brien; DROP TABLE contacts");
  EXPECT_EQ(folder->Item(3)->lastName, u"\u5f20");

  std::string out;
  ASSERT_EQ(Handset("contacts list", &out), 0);
  // Numbers that are empty are left out of the listing, but an empty first name keeps its column,
  // so the second line has two tabs in a row.
  EXPECT_EQ(out,
            "1\tLei\tLi\tmobile=13900000009\thome=010 1234\n"
            "2\t\tWang\twork=5551\twork2=5552\thome2=5553\tcar=5554\tassistant=5555\n"
            "3\tO'Brien; DROP TABLE contacts\t\xe5\xbc\xa0\n");
}

TEST_F(ContactsTest, ADamagedStoreCannotBeOpenedAndOutsideADeviceThereIsNone) {
  // A page filled with 0x5A lacks the header of an SQLite file, so the store is refused rather
  // than replaced by an empty one.
  WriteBytes(root_ / "contacts.sqlite", std::vector<uint8_t>(4096, 0x5A));
  EXPECT_EQ(ContactSession::LogOn(), nullptr);
  EXPECT_EQ(Handset("contacts list 2>/dev/null"), 1);
  // Without a current device LogOn gives up before it looks at any file.
  Device::Use({});
  EXPECT_EQ(ContactSession::LogOn(), nullptr);
}

}  // namespace
}  // namespace handset::testing
