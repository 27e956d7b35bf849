// The connection from a program's window system (and the handset command) to the
// device's shell, over the socket of ShellSocket.h: the program's requests of the shell,
// and the side the shell process itself takes instead of connecting.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "handset/Json.h"
#include "handset/Window.h"
#include "handset/internal/ShellSocket.h"
#include "handset/internal/protocol/ShellProtocol.h"

#pragma GCC visibility push(default)

namespace handset::windows {

// Connects to the shell's socket; -1 when no shell listens.
int ConnectToShell();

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

// A change of the store the shell sent, and the end of a subscription, handed to the
// subscribed window's queue. A change its full queue cannot take is not dropped untold:
// the window gets one "contents changed" record (kShcneUpdateDir) of the store's root beyond
// the queue's limit, and another once it has freed that one when more were lost meanwhile;
// the end of a subscription always goes in.
void DeliverFileChange(const protocol::shell::FileChanged& change);
void DeliverSubscriptionEnded(const protocol::shell::WatchEnded& ended);

// A request answered with success or failure: false also when no shell answers.
template <class M>
bool ShellSays(const M& request) {
  auto answer = AskShell(request);
  return answer && answer->ok;
}

}  // namespace handset::windows

#pragma GCC visibility pop
