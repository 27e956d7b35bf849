// handset run: starts a program of the store on the device and prints its pid.
#include <cstdio>
#include <cstring>
#include <string>

#include "Command.h"
#include "handset/Errors.h"
#include "handset/Process.h"
#include "handset/Text.h"

namespace handset::cli {

namespace {

// The command line after the program name; an argument with a space or a quote is
// quoted so that the program sees it as one.
std::string JoinArguments(const std::vector<std::string>& args, size_t from) {
  std::string line;
  for (size_t i = from; i < args.size(); ++i) {
    if (!line.empty()) line += ' ';
    const std::string& a = args[i];
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) {
      line += a;
      continue;
    }
    line += '"';
    for (char c : a) {
      if (c == '"') line += '\\';
      line += c;
    }
    line += '"';
  }
  return line;
}

int Run(const Invocation& inv) {
  size_t i = 0;
  bool wait = false;
  if (i < inv.args.size() && inv.args[i] == "--wait") {
    wait = true;
    ++i;
  }
  if (i >= inv.args.size()) {
    ShowUsage("run");
    return 2;
  }
  std::u16string image = Utf8ToUtf16(inv.args[i]);
  std::optional<ProcessId> pid = CreateProcess(image, Utf8ToUtf16(JoinArguments(inv.args, i + 1)));
  if (!pid) {
    const uint32_t error = GetLastError();
    std::fprintf(stderr, "handset run: cannot start %s (%s)\n", TerminalText(image).c_str(), ErrorText(error).c_str());
    return 1;
  }
  std::printf("%u\n", *pid);
  std::fflush(stdout);
  if (!wait) return 0;
  auto process = ProcessHandle::Open(*pid);
  if (!process || process->Wait(kInfinite) != kWaitObject0) {
    std::fprintf(stderr, "handset run: cannot wait for process %u\n", *pid);
    return 1;
  }
  uint32_t code = process->ExitCode();
  if (code > 255) std::fprintf(stderr, "handset run: process %u ended with code %u\n", *pid, code);
  return static_cast<int>(code & 0xFF);
}

const Command runCommand("run", "[--wait] DEVICEPATH [ARGS...]",
                         "Starts a program of the store; --wait waits for it and ends with its exit code.", Run);

}  // namespace
}  // namespace handset::cli
