// radio.exe: the device's cellular modem. Offers the "Cellular Line" to line owners and
// takes the calls that `handset call` rings, until the device stops.
#include <unistd.h>

#include <string>

#include "RadioServer.h"
#include "handset/Debug.h"
#include "handset/Program.h"
#include "handset/internal/HostCalls.h"

namespace {

using namespace handset;

// A socket left by a radio that died is replaced; a radio that answers keeps its own.
int Listen() {
  std::filesystem::path path = radio::RadioSocketPath();
  if (RunSocketAnswers(path)) return -1;
  return ListenRunSocket(path, 64);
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
  host::Unlink(radio::RadioSocketPath().c_str());
  host::Close(listener);
  return 0;
}
