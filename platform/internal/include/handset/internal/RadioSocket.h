// The radio's socket "radio.sock" in the device's run folder and the framing of the
// messages declared in protocol/RadioProtocol.h, JSON objects one per line: what the radio
// and its clients share.
#pragma once
#include <cstddef>
#include <filesystem>

#include "handset/Json.h"
#include "handset/internal/MessageCodec.h"
#include "handset/internal/RunSocket.h"
#include "handset/internal/protocol/RadioProtocol.h"

#pragma GCC visibility push(default)

namespace handset::radio {

// Requests and events are small; a longer line is refused.
constexpr size_t kMaxRadioLine = 16 * 1024;
// The longest caller identification the network delivers.
constexpr size_t kMaxCallerIdUnits = 255;
// The longest sender address and text message the network delivers, in UTF-16 units.
constexpr size_t kMaxSenderUnits = 512;
constexpr size_t kMaxSmsUnits = 4096;

// The radio's socket in the current device's run folder; empty outside a device.
std::filesystem::path RadioSocketPath();

// Writes one declared message, or the answer to one.
template <class M>
bool Send(int fd, const M& message) {
  return WriteJsonLine(fd, protocol::Encode(message));
}
template <class A>
bool SendAnswer(int fd, const A& answer) {
  return WriteJsonLine(fd, protocol::EncodeFields(answer));
}

// Reads the lines of one connection to the radio.
class LineReader : public JsonLineReader {
 public:
  explicit LineReader(int fd) : JsonLineReader(fd, kMaxRadioLine) {}
};

}  // namespace handset::radio

#pragma GCC visibility pop
