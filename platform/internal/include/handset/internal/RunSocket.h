// The sockets of the device's services in its run folder: where one lies, connecting to
// it, listening on it, who is on the other end, and the framing their messages share
// (one JSON object a line).
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "handset/Json.h"

#pragma GCC visibility push(default)

namespace handset {

// The socket `name` in the current device's run folder; empty outside a device or when the
// run folder cannot be made.
std::filesystem::path RunSocketPath(std::string_view name);

// Whether a socket at `path` blocks its caller (its reads, writes and accepts) or fails at
// once with EAGAIN when it would have to wait.
enum class SocketMode { kBlocking, kNonBlocking };

// A connected socket to the one listening at `path`, or -1. When it fails and `error` is
// given, *error is kErrorPathNotFound when nothing listens there (or the path cannot be a
// socket's) and kErrorGeneric when no socket could be made.
int ConnectRunSocket(const std::filesystem::path& path, uint32_t* error = nullptr);

// Whether something listens at `path` (a connection is made and closed again).
bool RunSocketAnswers(const std::filesystem::path& path);

// A listening socket at `path` that only this user can connect to (the file is made under
// umask 0077, mode 0600); a socket file left there is replaced. -1 when the path is empty
// or too long (errno ENAMETOOLONG), or binding fails (errno tells why).
int ListenRunSocket(const std::filesystem::path& path, int backlog, SocketMode mode = SocketMode::kBlocking);

// Takes the next connection waiting at `listener`: its socket in `mode`, or -1 when none
// was taken (errno tells why; EAGAIN when a non-blocking listener has none waiting). A peer
// that runs as another user is closed at once: -1, and *refused (when given) is true, so
// that a caller can go on to the next connection.
int AcceptRunSocket(int listener, SocketMode mode, bool* refused = nullptr);

// Whether the peer of a connected socket runs as this user.
bool PeerIsThisUser(int fd);

// Writes `message` and a line feed, all of it; false when the peer is gone.
bool WriteJsonLine(int fd, const JsonValue& message);

// Takes the first whole line out of `buffer` into `value`: the line as JSON, nullopt when
// it is not JSON. False (and `buffer` as it was) when no whole line is there yet.
bool TakeJsonLine(std::string& buffer, std::optional<JsonValue>& value);

// The first whole line of `buffer` that is a JSON object, taken out of it together with
// the lines before it that are not (they are dropped); nullopt when no whole line is left,
// and what remains of a line still coming stays in `buffer`. For a reader that fills the
// buffer itself (a non-blocking server).
std::optional<JsonValue> TakeJsonObjectLine(std::string& buffer);

// Whether `buffer` has grown beyond `maxLine` bytes without a line's end.
bool LineTooLong(const std::string& buffer, size_t maxLine);

// What a JsonLineReader does with a line that is not a JSON object.
enum class OtherLines {
  kEndTheReading,  // a line that is not JSON ends the reading (other JSON values are returned)
  kAreSkipped,     // the line is dropped; the peer's next line still counts
};

// Reads the lines of one connection, keeping what follows a line for the next read.
class JsonLineReader {
 public:
  JsonLineReader(int fd, size_t maxLine, OtherLines others = OtherLines::kEndTheReading)
      : fd_(fd), maxLine_(maxLine), others_(others) {}
  // The next line as JSON; nullopt at the end of the connection, on a line longer than
  // maxLine or (kEndTheReading) not JSON, or after timeoutMs (-1: no limit).
  std::optional<JsonValue> Next(int timeoutMs);

 private:
  int fd_;
  size_t maxLine_;
  OtherLines others_;
  std::string buffer_;
};

// Sends `request` on a connection of its own to the socket at `path` and waits up to
// timeoutMs for the first line back, a JSON object of at most `maxLine` bytes; nullopt
// when none comes. When it fails and `error` is given, *error is ConnectRunSocket's error,
// or kErrorPathNotFound when the peer gave no answer.
std::optional<JsonValue> AskRunSocket(const std::filesystem::path& path, const JsonValue& request, size_t maxLine,
                                      int timeoutMs, uint32_t* error = nullptr);

}  // namespace handset

#pragma GCC visibility pop
