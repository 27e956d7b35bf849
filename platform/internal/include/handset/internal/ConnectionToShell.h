// The connection from a program's window system to the device's shell: the shell's socket,
// the framing of the messages declared in protocol/ShellProtocol.h, the program's requests
// of the shell, and the side the shell process itself takes instead of connecting.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "handset/Json.h"
#include "handset/Window.h"
#include "handset/internal/protocol/Message.h"

#pragma GCC visibility push(default)

namespace handset::windows {

// Every message is one JSON object on one line (platform/process/RunSocket.h frames them);
// a line longer than this ends the connection, one that is not a JSON object is dropped.
constexpr size_t kMaxLine = 8 * 1024 * 1024;

// The socket of the device's shell, in the device's run folder; empty outside a device.
std::filesystem::path ShellSocketPath();
// Connects to the shell's socket; -1 when no shell listens.
int ConnectToShell();

std::string HandleText(WindowHandle handle);
WindowHandle HandleFromText(const std::string& text);

// The shell process answers its own window requests instead of asking over the socket.
class ShellSide {
 public:
  virtual ~ShellSide() = default;
  virtual WindowHandle Find(std::u16string_view className, std::u16string_view title, Rect* rect) = 0;
  virtual bool BringToFront(WindowHandle window) = 0;
  virtual bool Post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
  virtual WindowHandle Foreground() = 0;
};
void ActAsShell(ShellSide* side);

// A program's request to the shell, answered within 5 seconds; nullopt when no shell
// answers (or this process is the shell).
std::optional<JsonValue> RequestOfShell(const JsonValue& request);
template <class M>
std::optional<typename M::Answer> AskShell(const M& request) {
  auto answer = RequestOfShell(protocol::Encode(request));
  if (!answer) return std::nullopt;
  return protocol::Decode<typename M::Answer>(*answer);
}
// A request the shell must get again when it restarts (a tray icon, a subscription),
// kept under `key` until forgotten; it is sent on every new connection.
void KeepWithShell(const std::string& key, JsonValue request);
void ForgetWithShell(const std::string& key);
// A request answered with success or failure: false also when no shell answers.
template <class M>
bool ShellSays(const M& request) {
  auto answer = AskShell(request);
  return answer && answer->ok;
}

}  // namespace handset::windows

#pragma GCC visibility pop
