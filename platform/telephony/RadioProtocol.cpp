// The radio's socket and the client side of one request.
#include "handset/internal/RadioProtocol.h"

#include <unistd.h>

namespace handset::radio {

std::filesystem::path RadioSocketPath() { return RunSocketPath("radio.sock"); }

int ConnectToRadio() { return ConnectRunSocket(RadioSocketPath()); }

std::optional<JsonValue> AskRadio(const JsonValue& request, int timeoutMs) {
  int fd = ConnectToRadio();
  if (fd < 0) return std::nullopt;
  std::optional<JsonValue> reply;
  if (WriteJsonLine(fd, request)) reply = LineReader(fd).Next(timeoutMs);
  ::close(fd);
  if (reply && !reply->IsObject()) reply.reset();
  return reply;
}

}  // namespace handset::radio
