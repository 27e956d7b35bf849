// handset sms: delivers a text message to the booted device as the network does and tells
// where it ended: "inbox", the name of the folder a rule client moved it to, or "deleted".
#include <cstdio>
#include <string>

#include "handset/internal/ConnectionToRadio.h"
#include "Command.h"
#include "RequireDevice.h"
#include "handset/Text.h"

namespace handset::cli {

namespace {

// Waiting for the inbox includes starting it and the messages queued before this one.
constexpr int kReplyTimeoutMs = 120000;

int Usage() { return ShowUsage("sms"); }

int Sms(const Invocation& inv) {
  if (inv.args.size() != 3 || inv.args[0] != "--") return Usage();
  std::u16string from = Utf8ToUtf16(inv.args[1]);
  std::u16string text = Utf8ToUtf16(inv.args[2]);
  if (from.size() > radio::kMaxSenderUnits || text.size() > radio::kMaxSmsUnits) {
    std::fprintf(stderr, "handset sms: a sender has at most %zu and a text at most %zu UTF-16 units\n",
                 radio::kMaxSenderUnits, radio::kMaxSmsUnits);
    return 2;
  }
  if (!RequireDevice("sms")) return 2;
  std::optional<protocol::radio::Sms::Answer> reply = radio::Ask(protocol::radio::Sms{from, text}, kReplyTimeoutMs);
  if (!reply) {
    std::fprintf(stderr, "handset sms: the device is not booted (no radio answers)\n");
    return 2;
  }
  if (!reply->ok) {
    std::fprintf(stderr, "handset sms: the message was not delivered (%s)\n", reply->reason.value_or("").c_str());
    return 1;
  }
  std::printf("%s\n", TerminalText(reply->where.value_or(u"")).c_str());
  return 0;
}

const Command smsCommand("sms", "-- FROM TEXT",
                         "Delivers a text message to the booted device and prints where it went.\n"
                         "That is inbox, the folder it was moved to, or deleted.",
                         Sms);

}  // namespace
}  // namespace handset::cli
