// The handset command's side of the device's shell: one request, one answer.
#pragma once
#include <optional>
#include <string>

#include "handset/Json.h"
#include "handset/internal/ShellSocket.h"

namespace handset::cli {

// Sends an encoded request to the running shell and waits for its answer; nullopt (with
// a message prefixed by `command`) when no shell runs or it does not answer.
std::optional<JsonValue> AskShellRaw(const char* command, JsonValue request, int timeoutSeconds);
// The same for a declared request of the shell's protocol.
template <class M>
std::optional<typename M::Answer> AskShell(const char* command, const M& request, int timeoutSeconds = 30) {
  auto answer = AskShellRaw(command, protocol::Encode(request), timeoutSeconds);
  if (!answer) return std::nullopt;
  return protocol::Decode<typename M::Answer>(*answer);
}
// The screen page's address that the running shell wrote, empty when none.
std::string ScreenUrl();

}  // namespace handset::cli
