// handset boot: checks the device's stores, starts the device's shell, then its radio and
// service host when installed, and prints the address of the screen page.
#include <cstdio>
#include <ctime>

#include "handset/internal/DeviceStores.h"
#include "handset/internal/RunSocket.h"
#include "handset/internal/ConnectionToRadio.h"
#include "handset/internal/ConnectionToShell.h"
#include "Command.h"
#include "Installer.h"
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

// Whether the device's stores are whole; a damaged one is named with its damage, and kept
// aside for a new one when the user asked for that. False when boot is to stop.
bool StoresWhole(bool resetDamaged) {
  const Device& device = *Device::Current();
  std::vector<StoreDamage> damaged = CheckDeviceStores(device);
  bool whole = true;
  for (const StoreDamage& d : damaged) {
    std::fprintf(stderr, "handset boot: %s is damaged: %s\n", d.file.c_str(), TerminalText(Utf8ToUtf16(d.words)).c_str());
    if (!resetDamaged) {
      whole = false;
      continue;
    }
    std::string why;
    std::optional<std::string> kept = KeepDamagedStoreAside(device, d.file, std::time(nullptr), why);
    if (!kept) {
      std::fprintf(stderr, "handset boot: cannot keep %s aside (%s)\n", d.file.c_str(), why.c_str());
      whole = false;
      continue;
    }
    std::fprintf(stderr, "handset boot: %s kept as %s; a new empty one is used\n", d.file.c_str(), kept->c_str());
  }
  if (!whole && !resetDamaged) {
    std::fprintf(stderr,
                 "handset boot: nothing started; 'handset boot --reset-damaged' keeps the damaged files aside "
                 "(renamed with the date) and begins new empty ones\n");
  }
  return whole;
}

int Boot(const Invocation& inv) {
  const bool resetDamaged = inv.args.size() == 1 && inv.args[0] == "--reset-damaged";
  if (!inv.args.empty() && !resetDamaged) {
    UsageError("boot", "takes --reset-damaged or nothing, not '" + inv.args[0] + "'");
    return 2;
  }
  if (!RequireDevice("boot")) return 1;
  if (!StoresWhole(resetDamaged)) return 1;
  // Nothing starts from a half-made installation: one cut off is rolled back first.
  installer::RecoverAtBoot(stdout, stderr);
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

const Command bootCommand("boot", "[--reset-damaged]",
                          "Checks the device's stores and starts its shell and service host.\n"
                          "Prints the address of the screen page.",
                          Boot,
                          "A damaged or empty store stops the boot with the file named; --reset-damaged keeps it\n"
                          "aside under its date and begins a new, empty one.");

}  // namespace
}  // namespace handset::cli
