// Requests of the handset command to the device's shell.
#include "ShellClient.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "handset/Device.h"
#include "handset/internal/RunSocket.h"
#include "handset/internal/ConnectionToShell.h"
#include "handset/internal/HostCalls.h"

namespace handset::cli {

std::optional<JsonValue> AskShellRaw(const char* command, JsonValue request, int timeoutSeconds) {
  int fd = windows::ConnectToShell();
  if (fd < 0) {
    std::fprintf(stderr, "handset %s: no shell runs on this device (start it with 'handset boot')\n", command);
    return std::nullopt;
  }
  request["seq"] = 1;
  if (!WriteJsonLine(fd, request)) {
    host::Close(fd);
    std::fprintf(stderr, "handset %s: the shell closed the connection\n", command);
    return std::nullopt;
  }
  JsonLineReader reader(fd, windows::kMaxLine, OtherLines::kAreSkipped);
  while (auto line = reader.Next(timeoutSeconds * 1000)) {
    if (protocol::IsAnswer(*line)) {
      host::Close(fd);
      return line;
    }
  }
  host::Close(fd);
  std::fprintf(stderr, "handset %s: the shell did not answer\n", command);
  return std::nullopt;
}

std::string ScreenUrl() {
  Device* device = Device::Current();
  if (device == nullptr) return {};
  // If the file is missing, getline reads nothing and url stays empty, the same result as without
  // a device.
  std::ifstream in(device->RunFolder() / "screen.url");
  std::string url;
  std::getline(in, url);
  return url;
}

}  // namespace handset::cli
