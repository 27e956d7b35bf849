// The connection to the service host, as its clients make it (the service functions of
// coredll.dll, the handset command): one request and one answer per connection, over the
// socket of ServiceHostSocket.h.
#pragma once
#include <optional>

#include "handset/Json.h"
#include "handset/internal/ServiceHostSocket.h"

#pragma GCC visibility push(default)

namespace handset::services {

// Sends one request to the running host and waits up to `timeoutMs` for its answer;
// nullopt (last error set) when no host answers.
std::optional<JsonValue> AskHost(const JsonValue& request, int timeoutMs);
// The same for a declared message: its decoded answer.
template <class M>
std::optional<typename M::Answer> Ask(const M& message, int timeoutMs) {
  auto answer = AskHost(protocol::EncodeRequest(message, 1), timeoutMs);
  if (!answer) return std::nullopt;
  return protocol::Decode<typename M::Answer>(*answer);
}

}  // namespace handset::services

#pragma GCC visibility pop
