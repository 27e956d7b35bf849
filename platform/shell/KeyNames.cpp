// The keypad's key names.
#include "KeyNames.h"

#include <string>

#include "handset/Window.h"

namespace handset::shell {

// Lower-cases the ASCII letters of a name, looks it up in a table of aliases and falls back to
// single digits, so "F1" and "SoftLeft" both give kVkTSoft1.
std::optional<uint32_t> KeyFromName(std::string_view name) {
  std::string n;
  for (char c : name) n += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  struct Entry {
    const char* name;
    uint32_t key;
  };
  static const Entry kKeys[] = {
      {"f1", kVkTSoft1}, {"softleft", kVkTSoft1}, {"soft1", kVkTSoft1},
      {"f2", kVkTSoft2}, {"softright", kVkTSoft2}, {"soft2", kVkTSoft2},
      {"up", kVkUp}, {"down", kVkDown}, {"left", kVkLeft}, {"right", kVkRight},
      {"action", kVkReturn}, {"enter", kVkReturn}, {"return", kVkReturn},
      {"back", kVkTBack}, {"escape", kVkTBack}, {"esc", kVkTBack},
      {"*", 0x77}, {"#", 0x78},
  };
  for (const auto& e : kKeys)
    if (n == e.name) return e.key;
  // A digit's key is its own character code: "5" gives 0x35, while "55" fails the length test and
  // gives nullopt.
  if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return static_cast<uint32_t>(n[0]);
  return std::nullopt;
}

}  // namespace handset::shell
