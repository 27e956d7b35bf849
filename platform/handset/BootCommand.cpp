// handset boot: starts the device's shell, then its radio and service host when installed, and
// prints the address of the screen page.
#include <cstdio>

#include "handset/internal/RunSocket.h"
#include "handset/internal/RadioProtocol.h"
#include "handset/internal/ShellLink.h"
#include "Command.h"
#include "RequireDevice.h"
#include "ShellClient.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Process.h"
#include "handset/Services.h"
#include "handset/Text.h"

namespace handset::cli {

namespace {

bool ShellAnswers() { return RunSocketAnswers(windows::ShellSocketPath()); }

// Starts `program` and waits, up to `rounds` times 10 ms, until `up` says it answers;
// false, with a message naming it as `name`, when it cannot start, ends or stays silent.
template <class Up>
bool StartAndAwait(std::u16string_view program, const char* name, int rounds, Up up) {
  auto pid = CreateProcess(program, u"");
  if (!pid) {
    std::fprintf(stderr, "handset boot: cannot start %s (%s)\n", Utf16ToUtf8(program).c_str(),
                 ErrorText(GetLastError()).c_str());
    return false;
  }
  auto process = ProcessHandle::Open(*pid);
  for (int i = 0; i < rounds; ++i) {
    if (up()) return true;
    if (process && process->Wait(10) == kWaitObject0) break;
  }
  std::fprintf(stderr, "handset boot: %s did not come up (see the device's console log)\n", name);
  return false;
}

int Boot(const Invocation& inv) {
  if (!inv.args.empty()) {
    std::fprintf(stderr, "usage: handset boot\n");
    return 2;
  }
  if (!RequireDevice("boot")) return 1;
  if (!ShellAnswers()) {
    // The shell is up once its socket answers and its page's address is written.
    if (!StartAndAwait(u"\\Windows\\shell32.exe", "the shell", 1000,
                       [] { return ShellAnswers() && !ScreenUrl().empty(); }))
      return 1;
    // The radio answers before boot returns, so that a service can open its line.
    if (GetFileAttributes(u"\\Windows\\radio.exe") != kInvalidAttributes)
      StartAndAwait(u"\\Windows\\radio.exe", "the radio", 500,
                    [] { return RunSocketAnswers(radio::RadioSocketPath()); });
  }
  // The service host is started after the shell, also when only the host had ended. It
  // answers once its services are loaded (their Init called), before boot returns.
  if (GetFileAttributes(u"\\Windows\\services.exe") != kInvalidAttributes && !ServiceHostRuns())
    StartAndAwait(u"\\Windows\\services.exe", "the service host", 500, [] { return ServiceHostRuns(); });
  std::printf("screen: %s\n", ScreenUrl().c_str());
  return 0;
}

const Command bootCommand("boot", "   start the device's shell and print the screen page's address", Boot);

}  // namespace
}  // namespace handset::cli
