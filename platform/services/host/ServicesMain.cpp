// services.exe: the device's service host. Starts every registered service, then answers
// the service functions of coredll.dll and the handset command on its socket until asked
// to stop.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "handset/internal/ServiceHostSocket.h"
#include "ServiceHost.h"
#include "handset/Debug.h"
#include "handset/Program.h"
#include "handset/Services.h"
#include "handset/Thread.h"
#include "handset/internal/HostCalls.h"

namespace {

using namespace handset;

constexpr int kRequestTimeoutMs = 5000;

}  // namespace

int ProgramMain(ModuleHandle, std::u16string_view, int) {
  // One host per device: the name is held for the life of the process.
  bool running = false;
  auto one = NamedMutex::Create(u"\\Windows\\services.exe", &running);
  if (!one || running) {
    DebugOutput(u"services.exe: a service host runs already\n");
    return 1;
  }
  // A socket left by a host that died is replaced.
  int listener = ListenRunSocket(services::HostSocketPath(), 16);
  if (listener < 0) {
    DebugOutput(u"services.exe: cannot listen on the run folder\n");
    return 1;
  }
  services::ServiceHost host;
  host.StartRegistered();
  while (!host.Stopping()) {
    // Only programs of this user reach the host; another's connection is closed unheard.
    bool refused = false;
    int fd = AcceptRunSocket(listener, SocketMode::kBlocking, &refused);
    if (fd < 0) {
      if (refused || errno == EINTR) continue;
      break;
    }
    auto request = JsonLineReader(fd, services::kMaxServiceLine).Next(kRequestTimeoutMs);
    if (request && request->IsObject()) WriteJsonLine(fd, host.Handle(*request));
    host::Close(fd);
  }
  host::Unlink(services::HostSocketPath().c_str());
  host::Close(listener);
  // 0 says it was asked to stop: the shell starts a host that ended otherwise again.
  return host.Stopping() ? 0 : 1;
}
