// Unix sockets in the run folder and their line framing.
#include "handset/internal/RunSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/internal/RunFolder.h"
#include "handset/internal/HostCalls.h"

namespace handset {

namespace {

// The path needs room for its terminating zero, hence >= in the size check: with Linux's 108-byte
// sun_path the longest path that fits has 107 bytes.
bool MakeAddress(const std::filesystem::path& path, sockaddr_un& address) {
  const std::string& text = path.native();
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (text.empty() || text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

int Flags(SocketMode mode) { return mode == SocketMode::kNonBlocking ? SOCK_NONBLOCK : 0; }

}  // namespace

std::filesystem::path RunSocketPath(std::string_view name) {
  // Checked first because RunFolder also gives a folder outside a device. The empty path returned
  // here is later refused by MakeAddress.
  if (Device::Current() == nullptr) return {};
  std::optional<std::filesystem::path> run = RunFolder();
  if (!run) return {};
  return *run / name;
}

int ConnectRunSocket(const std::filesystem::path& path, uint32_t* error) {
  auto fail = [error](uint32_t code) {
    if (error != nullptr) *error = code;
    return -1;
  };
  sockaddr_un address;
  if (!MakeAddress(path, address)) return fail(kErrorPathNotFound);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(kErrorGeneric);
  // A socket file whose listener is gone refuses the connection, so it is reported just like a
  // missing file.
  if (host::Connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    host::Close(fd);
    return fail(kErrorPathNotFound);
  }
  return fd;
}

// The probe is a real connection closed at once, so the listener must expect peers that send
// nothing.
bool RunSocketAnswers(const std::filesystem::path& path) {
  int fd = ConnectRunSocket(path);
  if (fd < 0) return false;
  host::Close(fd);
  return true;
}

int ListenRunSocket(const std::filesystem::path& path, int backlog, SocketMode mode) {
  sockaddr_un address;
  if (!MakeAddress(path, address)) {
    // No system call has failed here, so errno is set by hand for callers that read it; an empty
    // path gets the same value.
    errno = ENAMETOOLONG;
    return -1;
  }
  // bind fails when the path exists, even if nobody listens there any more. This also takes the
  // path from a listener that still runs; RunSocketAnswers can tell beforehand.
  host::Unlink(path.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | Flags(mode), 0);
  if (fd < 0) return -1;
  // The socket is private before anyone can connect to it.
  mode_t old = ::umask(0077);
  int rc = host::BindAndListen(fd, reinterpret_cast<sockaddr*>(&address), sizeof address, backlog);
  ::umask(old);
  if (rc != 0) {
    // Closing may change errno, and the caller needs the one from binding.
    int saved = errno;
    host::Close(fd);
    errno = saved;
    return -1;
  }
  ::chmod(path.c_str(), 0600);
  return fd;
}

// `refused` tells a turned-away peer from a failed accept, as both return -1; a listener can then
// go on with the next connection.
int AcceptRunSocket(int listener, SocketMode mode, bool* refused) {
  if (refused != nullptr) *refused = false;
  int fd = host::Accept(listener, SOCK_CLOEXEC | Flags(mode));
  if (fd < 0) return -1;
  // The run folder is private already; a peer of another user is refused all the same.
  if (!PeerIsThisUser(fd)) {
    host::Close(fd);
    if (refused != nullptr) *refused = true;
    errno = EACCES;
    return -1;
  }
  return fd;
}

bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  // The kernel supplies the peer's user id as it was when the connection was made. If it cannot be
  // had, the answer is no.
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

bool WriteJsonLine(int fd, const JsonValue& message) {
  std::string text = message.Serialize();
  text += '\n';
  size_t sent = 0;
  while (sent < text.size()) {
    // The socket may take only part of the text, so the loop sends the rest. MSG_NOSIGNAL turns a
    // vanished peer into an error instead of a SIGPIPE that would end the process.
    ssize_t n = host::Send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// True means a line was taken, not that it was JSON; `value` is empty when it was not. From
// "{}\n[1" it takes "{}" and leaves "[1" for later.
bool TakeJsonLine(std::string& buffer, std::optional<JsonValue>& value) {
  size_t end = buffer.find('\n');
  if (end == std::string::npos) return false;
  value = JsonValue::Parse(std::string_view(buffer).substr(0, end));
  // Erased only after parsing, because the parsed view points into the buffer.
  buffer.erase(0, end + 1);
  return true;
}

std::optional<JsonValue> TakeJsonObjectLine(std::string& buffer) {
  for (std::optional<JsonValue> value; TakeJsonLine(buffer, value);) {
    if (value && value->IsObject()) return value;
  }
  return std::nullopt;
}

bool LineTooLong(const std::string& buffer, size_t maxLine) {
  // Only an unfinished line is measured; Next takes complete lines out before it asks.
  return buffer.size() > maxLine && buffer.find('\n') == std::string::npos;
}

std::optional<JsonValue> JsonLineReader::Next(int timeoutMs) {
  // One deadline covers the whole call, so signals and partial lines do not prolong it: with 500
  // ms, a fragment after 300 leaves 200. Lines already buffered are returned without looking at
  // the clock.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (others_ == OtherLines::kAreSkipped) {
      if (std::optional<JsonValue> value = TakeJsonObjectLine(buffer_)) return value;
    } else if (std::optional<JsonValue> value; TakeJsonLine(buffer_, value)) {
      return value;
    }
    if (LineTooLong(buffer_, maxLine_)) return std::nullopt;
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
    ssize_t n = host::Read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // At the end of the connection an unfinished line is dropped.
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

std::optional<JsonValue> AskRunSocket(const std::filesystem::path& path, const JsonValue& request, size_t maxLine,
                                      int timeoutMs, uint32_t* error) {
  int fd = ConnectRunSocket(path, error);
  if (fd < 0) return std::nullopt;
  std::optional<JsonValue> reply;
  if (WriteJsonLine(fd, request)) reply = JsonLineReader(fd, maxLine).Next(timeoutMs);
  host::Close(fd);
  // A failed write, a timeout, a closed connection and a reply that is no object all give the
  // error that a missing listener gives.
  if (!reply || !reply->IsObject()) {
    if (error != nullptr) *error = kErrorPathNotFound;
    return std::nullopt;
  }
  return reply;
}

}  // namespace handset
