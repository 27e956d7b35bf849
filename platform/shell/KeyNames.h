// Names of the keypad's keys, as `handset key` and the screen page give them.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace handset::shell {

// "softleft"/"F1", "softright"/"F2", "up", "down", "left", "right", "action"/"enter",
// "back", "0"-"9", "*", "#" (without regard to case); nullopt for anything else.
std::optional<uint32_t> KeyFromName(std::string_view name);

}  // namespace handset::shell
