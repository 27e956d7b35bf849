// The service host's socket and the client side of one request.
#include "handset/internal/ServiceProtocol.h"

#include <unistd.h>

#include "handset/Errors.h"

namespace handset::services {

// Sends one JSON line to the service host over a fresh connection and reads one line back;
// failures become nullopt plus a last error.
std::filesystem::path HostSocketPath() { return RunSocketPath("services.sock"); }

std::optional<JsonValue> AskHost(const JsonValue& request, int timeoutMs) {
  uint32_t error = 0;
  int fd = ConnectRunSocket(HostSocketPath(), &error);
  if (fd < 0) {
    SetLastError(error);
    return std::nullopt;
  }
  std::optional<JsonValue> reply;
  // A failed write leaves `reply` empty, so it ends like a timeout.
  if (WriteJsonLine(fd, request)) reply = JsonLineReader(fd, kMaxServiceLine).Next(timeoutMs);
  ::close(fd);
  if (!reply || !reply->IsObject()) {
    SetLastError(kErrorPathNotFound);
    return std::nullopt;
  }
  return reply;
}

}  // namespace handset::services
