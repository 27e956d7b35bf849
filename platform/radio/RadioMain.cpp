// radio.exe: the device's cellular modem. Offers the "Cellular Line" to line owners and
// takes the calls that `handset call` rings, until the device stops.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "RadioServer.h"
#include "handset/Debug.h"
#include "handset/Program.h"

namespace {

using namespace handset;

int Listen() {
  std::string path = radio::RadioSocketPath().string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // A socket left by a radio that died is replaced; a radio that answers keeps its own.
  int probe = radio::ConnectToRadio();
  if (probe >= 0) {
    ::close(probe);
    return -1;
  }
  ::unlink(path.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  mode_t old = ::umask(0077);
  int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::umask(old);
  if (rc != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int ProgramMain(ModuleHandle, std::u16string_view, int) {
  int listener = Listen();
  if (listener < 0) {
    DebugOutput(u"radio.exe: cannot listen on the run folder (or a radio runs already)\n");
    return 1;
  }
  radio::RadioServer server(listener);
  server.Run();
  ::unlink(radio::RadioSocketPath().c_str());
  ::close(listener);
  return 0;
}
