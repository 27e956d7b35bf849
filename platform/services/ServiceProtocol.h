// The service host's protocol: one request and one reply per connection, each a JSON object
// on one line, over the socket "services.sock" in the device's run folder.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

#include "handset/Json.h"

namespace handset::services {

// The messages, one declaration each: the request's "op", what it carries, what the reply
// carries. Every reply has "ok" (bool) and, when not ok, "error" (a last-error code).
struct MessageDeclaration {
  std::string_view op;
  std::string_view request;
  std::string_view reply;
};
inline constexpr MessageDeclaration kActivate{"activate", "name (text), context (number)",
                                              "handle (number), handleName (text)"};
inline constexpr MessageDeclaration kFindHandle{"handle", "handleName (text)", "handle (number), dll (text)"};
inline constexpr MessageDeclaration kDeregister{"deregister", "handle (number)", "nothing"};
inline constexpr MessageDeclaration kList{"list", "nothing",
                                          "services (array of name, handleName, dll, handle)"};
inline constexpr MessageDeclaration kStop{"stop", "wait (seconds)", "nothing; the host then ends"};
inline constexpr MessageDeclaration kMessages[] = {kActivate, kFindHandle, kDeregister, kList, kStop};

// Requests and replies are small; a longer line is refused.
constexpr size_t kMaxServiceLine = 64 * 1024;

// The host's socket in the current device's run folder; empty outside a device.
std::filesystem::path HostSocketPath();
// Sends one request to the running host and waits up to `timeoutMs` for its reply;
// nullopt (last error set) when no host answers.
std::optional<JsonValue> AskHost(const JsonValue& request, int timeoutMs);
// Reads one line (up to kMaxServiceLine) from fd within `timeoutMs`; nullopt otherwise.
std::optional<JsonValue> ReadRequestLine(int fd, int timeoutMs);
bool WriteReplyLine(int fd, const JsonValue& reply);

}  // namespace handset::services
