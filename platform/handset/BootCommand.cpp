// handset boot: starts the device's shell, then its radio and service host when installed, and
// prints the address of the screen page.
#include <unistd.h>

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

namespace handset::cli {

namespace {

bool ShellAnswers() { return RunSocketAnswers(windows::ShellSocketPath()); }

// Starts the service host and waits until it answers, so that its services are loaded
// (their Init called) when boot returns.
void StartServiceHost() {
  auto pid = CreateProcess(u"\\Windows\\services.exe", u"");
  if (!pid) {
    std::fprintf(stderr, "handset boot: cannot start \\Windows\\services.exe (%s)\n", ErrorText(GetLastError()).c_str());
    return;
  }
  auto process = ProcessHandle::Open(*pid);
  for (int i = 0; i < 500; ++i) {
    if (ServiceHostRuns()) return;
    if (process && process->Wait(10) == kWaitObject0) break;
  }
  std::fprintf(stderr, "handset boot: the service host did not come up (see the device's console log)\n");
}

// Starts the radio and waits until it answers, so that a service can open its line.
void StartRadio() {
  auto pid = CreateProcess(u"\\Windows\\radio.exe", u"");
  if (!pid) {
    std::fprintf(stderr, "handset boot: cannot start \\Windows\\radio.exe (%s)\n", ErrorText(GetLastError()).c_str());
    return;
  }
  auto process = ProcessHandle::Open(*pid);
  for (int i = 0; i < 500; ++i) {
    int fd = radio::ConnectToRadio();
    if (fd >= 0) {
      ::close(fd);
      return;
    }
    if (process && process->Wait(10) == kWaitObject0) break;
  }
  std::fprintf(stderr, "handset boot: the radio did not come up (see the device's console log)\n");
}

int Boot(const Invocation& inv) {
  if (!inv.args.empty()) {
    std::fprintf(stderr, "usage: handset boot\n");
    return 2;
  }
  if (!RequireDevice("boot")) return 1;
  if (!ShellAnswers()) {
    auto pid = CreateProcess(u"\\Windows\\shell32.exe", u"");
    if (!pid) {
      std::fprintf(stderr, "handset boot: cannot start \\Windows\\shell32.exe (%s)\n", ErrorText(GetLastError()).c_str());
      return 1;
    }
    // The shell is up once its socket answers and its page's address is written.
    auto process = ProcessHandle::Open(*pid);
    bool up = false;
    for (int i = 0; i < 1000 && !up; ++i) {
      up = ShellAnswers() && !ScreenUrl().empty();
      if (!up && process && process->Wait(10) == kWaitObject0) break;
    }
    if (!up) {
      std::fprintf(stderr, "handset boot: the shell did not come up (see the device's console log)\n");
      return 1;
    }
    if (GetFileAttributes(u"\\Windows\\radio.exe") != kInvalidAttributes) StartRadio();
  }
  // The service host is started after the shell, also when only the host had ended.
  if (GetFileAttributes(u"\\Windows\\services.exe") != kInvalidAttributes && !ServiceHostRuns()) StartServiceHost();
  std::printf("screen: %s\n", ScreenUrl().c_str());
  return 0;
}

const Command bootCommand("boot", "   start the device's shell and print the screen page's address", Boot);

}  // namespace
}  // namespace handset::cli
