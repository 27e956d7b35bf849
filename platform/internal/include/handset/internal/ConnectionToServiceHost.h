// The connection to the service host, as its clients make it (the service functions of
// coredll.dll, the handset command): the host's socket and the framing of the messages
// declared in protocol/ServiceHostProtocol.h, one request and one answer per connection.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

#include "handset/Json.h"
#include "handset/internal/RunSocket.h"
#include "handset/internal/protocol/ServiceHostProtocol.h"

#pragma GCC visibility push(default)

namespace handset::services {

// Requests and replies are small; a longer line is refused.
constexpr size_t kMaxServiceLine = 64 * 1024;

// The host's socket in the current device's run folder; empty outside a device.
std::filesystem::path HostSocketPath();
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
