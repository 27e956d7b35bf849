// handset call: rings the booted device with a caller ID as the network delivers it and
// tells whether the call was dropped or rang through.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "handset/internal/ConnectionToRadio.h"
#include "Command.h"
#include "RequireDevice.h"
#include "handset/Text.h"

namespace handset::cli {

namespace {

// The longest caller ID the network delivers here, in characters.
constexpr size_t kMaxNumberChars = 63;
constexpr double kLongestRingSeconds = 600;

int Usage() { return ShowUsage("call"); }

int Call(const Invocation& inv) {
  bool hidden = false;
  double seconds = 3;
  std::optional<std::string> number;
  for (size_t i = 0; i < inv.args.size(); ++i) {
    const std::string& a = inv.args[i];
    if (a == "--") {
      if (i + 2 != inv.args.size() || number) return Usage();
      number = inv.args[i + 1];
      break;
    }
    if (a == "--hidden") {
      hidden = true;
    } else if (a == "--ring-seconds" && i + 1 < inv.args.size()) {
      char* end = nullptr;
      seconds = std::strtod(inv.args[++i].c_str(), &end);
      if (end == inv.args[i].c_str() || *end != '\0' || !(seconds > 0) || seconds > kLongestRingSeconds) {
        std::fprintf(stderr, "handset call: --ring-seconds takes a number of seconds above 0 and up to 600\n");
        return 2;
      }
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else if (!number) {
      number = a;
    } else {
      return Usage();
    }
  }
  if (!number && !hidden) return Usage();
  std::u16string caller = Utf8ToUtf16(number.value_or(""));
  size_t characters = 0;
  for (char16_t unit : caller) characters += (unit & 0xFC00) != 0xDC00;  // a surrogate pair is one character
  if (characters > kMaxNumberChars) {
    std::fprintf(stderr, "handset call: a caller ID has at most %zu characters\n", kMaxNumberChars);
    return 2;
  }
  if (!RequireDevice("call")) return 2;
  protocol::radio::Ring ring{caller, hidden, static_cast<int64_t>(seconds * 1000)};
  // The reply comes when the call ends: after the ring time at the latest.
  std::optional<protocol::radio::Ring::Answer> reply = radio::Ask(ring, static_cast<int>(seconds * 1000) + 10000);
  if (!reply) {
    std::fprintf(stderr, "handset call: the device is not booted (no radio answers)\n");
    return 2;
  }
  if (!reply->ok) {
    std::fprintf(stderr, "handset call: the radio refused the call (error %lld)\n",
                 static_cast<long long>(reply->error.value_or(0)));
    return 1;
  }
  if (reply->result == "dropped") {
    std::printf("dropped %lld ms\n", static_cast<long long>(reply->ms.value_or(0)));
  } else {
    std::printf("rang\n");
  }
  return 0;
}

const Command callCommand("call", "[--hidden] [--ring-seconds S] -- NUMBER",
                          "Rings the booted device from NUMBER and prints \"dropped N ms\" or \"rang\".", Call,
                          "--hidden rings without a caller ID (NUMBER may then be left out); --ring-seconds S\n"
                          "rings for S seconds (above 0, up to 600; default 3).");

}  // namespace
}  // namespace handset::cli
