// Reading and writing the event log file, including damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CEventLog.h"
#include "LogImage.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds file images byte by byte and compares what the parser makes of them with a table of
// expected entries, then checks the writer and the date format. The Put helpers spell out the
// layout independently of the library, so a mistake shared by its reader and writer cannot hide.
// Damaged images are mostly made by altering a copy of a sound one, which leaves a single
// difference per case.
void Put32(Bytes& b, int32_t v) {
  for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> s));
}
void PutText(Bytes& b, const std::string& t, int storedLength = -1) {
  const size_t n = storedLength < 0 ? t.size() : static_cast<size_t>(storedLength);
  // The low byte goes first: a length of 600 is stored as 0x58, 0x02.
  b.push_back(static_cast<uint8_t>(n & 0xFF));
  b.push_back(static_cast<uint8_t>(n >> 8));
  b.insert(b.end(), t.begin(), t.end());
}
void PutEntry(Bytes& b, const std::string& d, const std::string& t, const std::string& e) {
  PutText(b, d);
  PutText(b, t);
  PutText(b, e);
}

struct Expected {
  std::string date, time, event;
};

// Each row pairs an image with the result Parse must return and the entries that must remain; the
// two are separate, since a damaged image can still yield entries.
TEST(LogImageTest, WhatSurvivesDamage) {
  struct Case {
    const char* name;
    Bytes image;
    bool whole;
    std::vector<Expected> entries;
  };
  std::vector<Case> cases;
  auto add = [&](const char* name, Bytes b, bool whole, std::vector<Expected> e) {
    cases.push_back({name, std::move(b), whole, std::move(e)});
  };
  const Expected one{"2006-12-5", "9:5:0", "abc"};
  const Expected two{"2026-1-1", "0:0:0", "second"};
  {
    add("zero-byte file", {}, true, {});
    add("shorter than the count itself", {1, 0, 0}, false, {});
    Bytes b;
    Put32(b, 0);
    add("count 0", b, true, {});
    b.clear();
    Put32(b, -1);
    // A complete entry follows the negative count, so the empty result shows that the count alone
    // decides and the bytes behind it are not tried.
    PutEntry(b, "d", "t", "e");
    add("negative count", b, false, {});
  }
  {
    Bytes b;
    Put32(b, 2);
    PutEntry(b, one.date, one.time, one.event);
    PutEntry(b, two.date, two.time, two.event);
    add("two entries", b, true, {one, two});
    Bytes shortCount = b;
    shortCount[0] = 3;
    add("count larger than the entries", shortCount, false, {one, two});
    // The last event still claims 6 bytes but only 3 are left, so the second entry goes as a
    // whole, including its intact date and time.
    Bytes cut(b.begin(), b.end() - 3);
    add("cut inside the last event", cut, false, {one});
    Bytes cutLength(b.begin(), b.end() - 6 - 1 - 6 - 1 - 8 - 1);  // inside the 2nd time length
    add("cut inside a length", cutLength, false, {one});
    Bytes trailing = b;
    trailing.push_back(0x7F);
    add("bytes after the last entry", trailing, false, {one, two});
    Bytes huge = b;
    huge[3] = 0x7F;
    // Together with the 0x7F above this gives 0x7FFFFFFF, the largest positive count. Reading has
    // to end with the bytes, and nothing may be reserved according to the count.
    huge[0] = huge[1] = huge[2] = 0xFF;
    add("huge count", huge, false, {one, two});
  }
  {
    Bytes b;
    Put32(b, 2);
    // The date loses 9 of its 40 bytes and the event 89 of its 600; the short time between them
    // must come through unchanged.
    PutEntry(b, std::string(40, '1'), "t", std::string(600, 'e'));
    PutEntry(b, two.date, two.time, two.event);
    add("lengths beyond their rooms keep the next entry in step", b, false,
        {{std::string(31, '1'), "t", std::string(511, 'e')}, two});
  }
  {
    std::string pairs;
    for (int i = 0; i < 20; ++i) pairs += "\xB2\xA1";  // 40 bytes of double-byte characters
    Bytes b;
    Put32(b, 1);
    PutEntry(b, pairs, "t", "e");
    add("a cut never splits a double-byte character", b, false,
        {{pairs.substr(0, 30), "t", "e"}});
    b.clear();
    Put32(b, 1);
    // The explicit length 5 is needed to get the zero and the bytes after it into the string; from
    // the literal alone it would end at "ab".
    PutEntry(b, "d", "t", std::string("ab\0cd", 5));
    add("a zero byte ends its text", b, true, {{"d", "t", "ab"}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LogEntry> entries;
    EXPECT_EQ(ParseLogImage(c.image.data(), c.image.size(), entries), c.whole);
    ASSERT_EQ(entries.size(), c.entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].date, c.entries[i].date);
      EXPECT_EQ(entries[i].time, c.entries[i].time);
      EXPECT_EQ(entries[i].event, c.entries[i].event);
      // Every field stays terminated within its room, zero-filled after the text.
      EXPECT_EQ(entries[i].date[kLogDateRoom - 1], 0);
      EXPECT_EQ(entries[i].event[kLogEventRoom - 1], 0);
      for (size_t k = std::strlen(entries[i].time); k < kLogTimeRoom; ++k)
        ASSERT_EQ(entries[i].time[k], 0);
    }
  }
}

TEST(LogImageTest, WritesTheExactFormat) {
  std::vector<LogEntry> entries(1);
  std::memset(entries.data(), 0, sizeof(LogEntry));
  std::strcpy(entries[0].date, "2006-12-5");
  std::strcpy(entries[0].time, "9:5:0");
  std::strcpy(entries[0].event, "abc");
  const Bytes image = BuildLogImage(entries);
  Bytes expected;
  Put32(expected, 1);
  PutEntry(expected, "2006-12-5", "9:5:0", "abc");
  EXPECT_EQ(image, expected);
  EXPECT_EQ(image.size(), 27u);
  EXPECT_EQ(LogImageSize(entries), 27);
  EXPECT_EQ(LogImageSize({}), 0);
  EXPECT_EQ(BuildLogImage({}), (Bytes{0, 0, 0, 0}));

  std::vector<LogEntry> back;
  // Reading the image back and building it again must give identical bytes, so the two directions
  // lose nothing between them.
  EXPECT_TRUE(ParseLogImage(image.data(), image.size(), back));
  EXPECT_EQ(BuildLogImage(back), image);
}

TEST(LogImageTest, DatesHaveNoLeadingZeros) {
  struct Case {
    handset::LocalTime t;
    const char* date;
    const char* time;
  };
  // The third number of each time reaches neither text: in the first row the day is the fourth, 5,
  // not the 2 before it. The 999 at the end of the second row is dropped too.
  const Case cases[] = {
      {{2006, 12, 2, 5, 9, 5, 0, 0}, "2006-12-5", "9:5:0"},
      {{2026, 1, 4, 1, 0, 0, 0, 999}, "2026-1-1", "0:0:0"},
      {{2026, 10, 6, 31, 23, 59, 59, 0}, "2026-10-31", "23:59:59"},
  };
  for (const Case& c : cases) {
    char date[kLogDateRoom];
    char time[kLogTimeRoom];
    FormatLogDate(c.t, date, time);
    EXPECT_STREQ(date, c.date);
    EXPECT_STREQ(time, c.time);
  }
}

}  // namespace
