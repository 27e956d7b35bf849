// The radio's protocol: JSON objects, one per line, over the socket "radio.sock" in the
// device's run folder. A request gets one reply; a line owner's connection stays open and
// receives the call events after its reply.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "handset/Json.h"

namespace handset::radio {

// The messages, one declaration each: the request's "op", what it carries, what the reply
// carries. Every reply has "ok" (bool) and, when not ok, "error" (a kLineErr code).
struct MessageDeclaration {
  std::string_view op;
  std::string_view request;
  std::string_view reply;
};
inline constexpr MessageDeclaration kHello{"hello", "nothing", "line (text): the line device's name"};
inline constexpr MessageDeclaration kOwner{
    "owner", "app (text), privileges (number)",
    "nothing; then events on the same connection: {event: \"call\", call, number, hidden} when a call comes in, "
    "{event: \"ended\", call} when it ends"};
inline constexpr MessageDeclaration kRing{
    "ring", "number (text), hidden (bool), ringMs (number)",
    "result (\"dropped\" or \"rang\"), ms (number: ring to drop), sent once the call ended"};
inline constexpr MessageDeclaration kDrop{"drop", "call (number)", "nothing"};
inline constexpr MessageDeclaration kSms{
    "sms", "from (text), text (text)",
    "where (text: \"inbox\", the name of the folder it was moved to, or \"deleted\"), sent once the inbox has "
    "stored the message and run its rule clients; when not ok, reason (text)"};
inline constexpr MessageDeclaration kInbox{
    "inbox", "nothing",
    "nothing; then {event: \"message\", message, from, text} on the same connection for each incoming message, "
    "which the inbox answers with stored"};
inline constexpr MessageDeclaration kStored{"stored", "message (number), ok (bool), where (text)", "none"};
inline constexpr MessageDeclaration kMessages[] = {kHello, kOwner, kRing, kDrop, kSms, kInbox, kStored};

// Requests and events are small; a longer line is refused.
constexpr size_t kMaxRadioLine = 16 * 1024;
// The longest caller identification the network delivers.
constexpr size_t kMaxCallerIdUnits = 255;
// The longest sender address and text message the network delivers, in UTF-16 units.
constexpr size_t kMaxSenderUnits = 512;
constexpr size_t kMaxSmsUnits = 4096;

// The radio's socket in the current device's run folder; empty outside a device.
std::filesystem::path RadioSocketPath();
// A connected socket to the running radio, or -1.
int ConnectToRadio();
// Sends one request and waits up to timeoutMs for its reply; nullopt when no radio answers.
std::optional<JsonValue> AskRadio(const JsonValue& request, int timeoutMs);
bool WriteLine(int fd, const JsonValue& value);

// Reads the lines of one connection, keeping what follows a line for the next read.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // The next line as JSON; nullopt at the end of the connection, on a line that is too
  // long or not JSON, or after timeoutMs (-1: no limit).
  std::optional<JsonValue> Next(int timeoutMs);

 private:
  int fd_;
  std::string buffer_;
};

}  // namespace handset::radio
