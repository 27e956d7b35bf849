// How an event log entry's time is shown.
#include "LogTimeText.h"

#include "handset/Text.h"

// Reads the three fields left to right with one cursor, then rebuilds the text with minutes and
// seconds padded to two digits. Shape alone is tested, not the range of the numbers: "25:61:7"
// becomes "25:61:07".
std::u16string ShownLogTime(std::string_view time) {
  // Hours, minutes and seconds: each one or two digits.
  int parts[3] = {};
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    size_t digits = 0;
    // Stopping after three digits is enough to tell a field is too long and keeps the sum small.
    while (at < time.size() && time[at] >= '0' && time[at] <= '9' && digits < 3) {
      parts[i] = parts[i] * 10 + (time[at++] - '0');
      ++digits;
    }
    const bool last = i == 2;
    if (digits == 0 || digits > 2 || (!last && (at >= time.size() || time[at++] != ':'))) {
      return handset::AnsiToWide(std::string(time));
    }
  }
  if (at != time.size()) return handset::AnsiToWide(std::string(time));
  auto two = [](int n) {
    std::u16string text = handset::ToDecimal(n);
    return text.size() < 2 ? u"0" + text : text;
  };
  std::u16string shown = handset::ToDecimal(parts[0]);
  shown += u':';
  shown += two(parts[1]);
  shown += u':';
  shown += two(parts[2]);
  return shown;
}
