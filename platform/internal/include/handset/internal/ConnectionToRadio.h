// The connection to the radio, as its clients make it (the line API, the inbox, the
// handset command): a socket to the running radio and one request with its answer, over
// the socket and framing of RadioSocket.h.
#pragma once
#include <optional>

#include "handset/Json.h"
#include "handset/internal/RadioSocket.h"

#pragma GCC visibility push(default)

namespace handset::radio {

// A connected socket to the running radio, or -1.
int ConnectToRadio();
// Sends one request and waits up to timeoutMs for its reply; nullopt when no radio answers.
std::optional<JsonValue> AskRadio(const JsonValue& request, int timeoutMs);

// Sends one declared request on a connection of its own and waits up to timeoutMs for its
// decoded answer; nullopt when no radio answers.
template <class M>
std::optional<typename M::Answer> Ask(const M& message, int timeoutMs) {
  std::optional<JsonValue> answer = AskRadio(protocol::Encode(message), timeoutMs);
  if (!answer) return std::nullopt;
  return protocol::Decode<typename M::Answer>(*answer);
}

}  // namespace handset::radio

#pragma GCC visibility pop
