// The contact pickers' shared steps: names as the lists show them, the numbers of the
// ticked kinds in row order, and which picked rows are taken into a list.
#include <gtest/gtest.h>

#include "ContactNumbers.h"
#include "TempDevice.h"
#include "handset/Text.h"

namespace {

using handset::testing::DeviceTest;

// Checks three steps of picking contacts: the name shown for a contact, the walk over the stored
// contacts' numbers, and the append of a picked row to a BlockList. Person builds the contacts for
// the first two; its home number defaults to empty, so such a contact yields one row at most from
// the ticked kinds. The name checks need nothing stored, while the walk sees what the session
// added before it.
handset::Contact Person(const char16_t* first, const char16_t* last, const char16_t* mobile,
                        const char16_t* home = u"") {
  handset::Contact c;
  c.firstName = first;
  c.lastName = last;
  c.phones[static_cast<size_t>(handset::PhoneKind::kMobile)] = mobile;
  c.phones[static_cast<size_t>(handset::PhoneKind::kHome)] = home;
  return c;
}

class ContactNumbersTest : public DeviceTest {};

TEST_F(ContactNumbersTest, NamesNumbersAndPickedRowsFollowThePickersRules) {
  const struct {
    const char16_t* first;
    const char16_t* last;
    const char16_t* shown;
  } kNames[] = {{u"Lei", u"Li", u"Lei Li"},
                {u"", u"Wang", u"Wang"},
                {u"Mei", u"", u"Mei"},
                {u"", u"", u"unnamed"},
                {u"Abcdefghijkl", u"Mnopqrstuvwx", u"Abcdefghijkl Mnopqrstuv"}};
  // The last row joins to 12 + 1 + 12 = 25 units and is expected cut to 23, inside the last name.
  for (const auto& n : kNames) EXPECT_EQ(ContactListName(Person(n.first, n.last, u"1")), n.shown);

  auto session = handset::ContactSession::LogOn();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->Add(Person(u"Lei", u"Li", u"13900000009", u"01066660000")));
  ASSERT_TRUE(session->Add(Person(u"", u"Wang", u"13900000009")));
  ASSERT_TRUE(session->Add(Person(u"", u"", u"", u"0108888")));
  PhoneKinds kinds{};
  kinds[static_cast<size_t>(handset::PhoneKind::kMobile)] = true;
  kinds[static_cast<size_t>(handset::PhoneKind::kHome)] = true;
  std::vector<std::u16string> rows;
  ForEachContactNumber(kinds, [&](std::u16string_view name, std::u16string_view number) {
    rows.push_back(std::u16string(name) + u"|" + std::u16string(number));
  });
  // Lei Li gives two rows, mobile before home. Wang repeats that mobile number and still gets a
  // row: the walk keeps duplicates, and AppendPickedEntry refuses them.
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"Lei Li|13900000009", u"Lei Li|01066660000", u"Wang|13900000009",
                                               u"unnamed|0108888"}));

  BlockList list;
  EXPECT_TRUE(AppendPickedEntry(list, u"Lei Li", u"13900000009"));
  EXPECT_FALSE(AppendPickedEntry(list, u"Wang", u"13900000009"));  // already listed
  EXPECT_FALSE(AppendPickedEntry(list, u"", u"1"));
  EXPECT_FALSE(AppendPickedEntry(list, u"x", u""));
  EXPECT_EQ(list.EntryCount(), 1u);
}

}  // namespace
