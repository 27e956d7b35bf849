// The framing of the radio's protocol and the client side of one request.
#include "RadioProtocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "handset/Device.h"

namespace handset::radio {

std::filesystem::path RadioSocketPath() {
  Device* device = Device::Current();
  if (device == nullptr) return {};
  return device->RunFolder() / "radio.sock";
}

int ConnectToRadio() {
  std::string path = RadioSocketPath().string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool WriteLine(int fd, const JsonValue& value) {
  std::string text = value.Serialize() + "\n";
  size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

std::optional<JsonValue> LineReader::Next(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::optional<JsonValue> value = JsonValue::Parse(std::string_view(buffer_).substr(0, end));
      buffer_.erase(0, end + 1);
      return value;
    }
    if (buffer_.size() > kMaxRadioLine) return std::nullopt;
    int wait = -1;
    if (timeoutMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      wait = static_cast<int>(left.count());
    }
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char chunk[4096];
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

std::optional<JsonValue> AskRadio(const JsonValue& request, int timeoutMs) {
  int fd = ConnectToRadio();
  if (fd < 0) return std::nullopt;
  std::optional<JsonValue> reply;
  if (WriteLine(fd, request)) reply = LineReader(fd).Next(timeoutMs);
  ::close(fd);
  if (reply && !reply->IsObject()) reply.reset();
  return reply;
}

}  // namespace handset::radio
