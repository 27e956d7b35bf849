// services.exe: the device's service host. Starts every registered service, then answers
// the service functions of coredll.dll and the handset command on its socket until asked
// to stop.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "../ServiceProtocol.h"
#include "ServiceHost.h"
#include "handset/Debug.h"
#include "handset/Program.h"
#include "handset/Services.h"
#include "handset/Thread.h"

namespace {

using namespace handset;

constexpr int kRequestTimeoutMs = 5000;

int Listen() {
  std::string path = services::HostSocketPath().string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // A socket left by a host that died is replaced.
  ::unlink(path.c_str());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  mode_t old = ::umask(0077);
  int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::umask(old);
  if (rc != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int ProgramMain(ModuleHandle, std::u16string_view, int) {
  // One host per device: the name is held for the life of the process.
  bool running = false;
  auto one = NamedMutex::Create(u"\\Windows\\services.exe", &running);
  if (!one || running) {
    DebugOutput(u"services.exe: a service host runs already\n");
    return 1;
  }
  int listener = Listen();
  if (listener < 0) {
    DebugOutput(u"services.exe: cannot listen on the run folder\n");
    return 1;
  }
  services::ServiceHost host;
  host.StartRegistered();
  while (!host.Stopping()) {
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      break;
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid()) {
      if (auto request = services::ReadRequestLine(fd, kRequestTimeoutMs); request && request->IsObject()) {
        services::WriteReplyLine(fd, host.Handle(*request));
      }
    }
    ::close(fd);
  }
  ::unlink(services::HostSocketPath().c_str());
  ::close(listener);
  return 0;
}
