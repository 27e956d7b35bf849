// The framing of the service host's protocol and the client side of one request.
#include "ServiceProtocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "handset/Device.h"
#include "handset/Errors.h"

namespace handset::services {

std::filesystem::path HostSocketPath() {
  Device* device = Device::Current();
  if (device == nullptr) return {};
  return device->RunFolder() / "services.sock";
}

std::optional<JsonValue> ReadRequestLine(int fd, int timeoutMs) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    line.append(buffer, static_cast<size_t>(n));
    size_t end = line.find('\n');
    if (end != std::string::npos) return JsonValue::Parse(std::string_view(line).substr(0, end));
    if (line.size() > kMaxServiceLine) return std::nullopt;
  }
}

bool WriteReplyLine(int fd, const JsonValue& reply) {
  std::string text = reply.Serialize() + "\n";
  size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

std::optional<JsonValue> AskHost(const JsonValue& request, int timeoutMs) {
  std::string path = HostSocketPath().string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    SetLastError(kErrorPathNotFound);
    return std::nullopt;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(kErrorGeneric);
    return std::nullopt;
  }
  std::optional<JsonValue> reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && WriteReplyLine(fd, request))
    reply = ReadRequestLine(fd, timeoutMs);
  ::close(fd);
  if (!reply || !reply->IsObject()) {
    SetLastError(kErrorPathNotFound);
    return std::nullopt;
  }
  return reply;
}

}  // namespace handset::services
