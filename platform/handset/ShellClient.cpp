// Requests of the handset command to the device's shell.
#include "ShellClient.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "../window/ShellLink.h"
#include "handset/Device.h"

namespace handset::cli {

std::optional<JsonValue> AskShellRaw(const char* command, JsonValue request, int timeoutSeconds) {
  int fd = windows::ConnectToShell();
  if (fd < 0) {
    std::fprintf(stderr, "handset %s: no shell runs on this device (start it with 'handset boot')\n", command);
    return std::nullopt;
  }
  request["seq"] = 1;
  if (!windows::SendLine(fd, request)) {
    ::close(fd);
    std::fprintf(stderr, "handset %s: the shell closed the connection\n", command);
    return std::nullopt;
  }
  std::string buffer;
  for (;;) {
    if (auto line = windows::NextLine(buffer)) {
      if (protocol::IsAnswer(*line)) {
        ::close(fd);
        return line;
      }
      continue;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutSeconds * 1000) <= 0 || !windows::ReadLines(fd, buffer)) break;
  }
  ::close(fd);
  std::fprintf(stderr, "handset %s: the shell did not answer\n", command);
  return std::nullopt;
}

std::string ScreenUrl() {
  Device* device = Device::Current();
  if (device == nullptr) return {};
  std::ifstream in(device->RunFolder() / "screen.url");
  std::string url;
  std::getline(in, url);
  return url;
}

}  // namespace handset::cli
