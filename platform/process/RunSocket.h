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

namespace handset {

// The socket `name` in the current device's run folder; empty outside a device or when the
// run folder cannot be made.
std::filesystem::path RunSocketPath(std::string_view name);

// A connected socket to the one listening at `path`, or -1. When it fails and `error` is
// given, *error is kErrorPathNotFound when nothing listens there (or the path cannot be a
// socket's) and kErrorGeneric when no socket could be made.
int ConnectRunSocket(const std::filesystem::path& path, uint32_t* error = nullptr);

// A listening socket at `path` that only this user can connect to; a socket file left
// there is replaced. -1 when the path is empty or too long, or binding fails.
int ListenRunSocket(const std::filesystem::path& path, int backlog);

// Whether the peer of a connected socket runs as this user.
bool PeerIsThisUser(int fd);

// Writes `message` and a line feed, all of it; false when the peer is gone.
bool WriteJsonLine(int fd, const JsonValue& message);

// Reads the lines of one connection, keeping what follows a line for the next read.
class JsonLineReader {
 public:
  JsonLineReader(int fd, size_t maxLine) : fd_(fd), maxLine_(maxLine) {}
  // The next line as JSON; nullopt at the end of the connection, on a line longer than
  // maxLine or not JSON, or after timeoutMs (-1: no limit).
  std::optional<JsonValue> Next(int timeoutMs);

 private:
  int fd_;
  size_t maxLine_;
  std::string buffer_;
};

}  // namespace handset
