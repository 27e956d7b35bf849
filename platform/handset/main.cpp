// handset: creates, boots, drives and inspects an emulated handset from the host.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Command.h"
#include "handset/Device.h"

namespace handset::cli {

namespace {
std::vector<const Command*>& Registry() {
  static std::vector<const Command*> commands;
  return commands;
}
}  // namespace

Command::Command(const char* n, const char* u, CommandFunction f) : name(n), usage(u), function(f) {
  Registry().push_back(this);
}

const std::vector<const Command*>& Commands() { return Registry(); }

}  // namespace handset::cli

namespace {

// The device folder when --device names none: HANDSET_DEVICE, else <checkout>/device.
// The checkout is known to this command only, never to the core library.
std::filesystem::path DefaultDeviceRoot() {
  const char* env = std::getenv("HANDSET_DEVICE");
  if (env != nullptr && *env != '\0') return env;
  return std::filesystem::path(HANDSET_SOURCE_DIR) / "device";
}

void PrintUsage(FILE* out) {
  std::fprintf(out, "usage: handset [--device DIR] COMMAND [ARGS...] [--device DIR]\n\n"
                    "The device is DIR, else $HANDSET_DEVICE, else device/ in the checkout.\n"
                    "'handset COMMAND --help' describes one command.\n\n"
                    "commands:\n");
  for (const auto* c : handset::cli::Commands()) std::fprintf(out, "  %-8s %s\n", c->name, c->usage);
}

// Takes --device DIR (or --device=DIR) out of args[at]; false when it is no such option.
// A --device without its folder is a usage error (ok set to false).
bool TakeDevice(std::vector<std::string>& args, size_t at, std::string& device, bool& ok) {
  const std::string& a = args[at];
  if (a.rfind("--device=", 0) == 0) {
    device = a.substr(9);
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
  }
  if (a != "--device") return false;
  if (at + 1 >= args.size()) {
    ok = false;
    return true;
  }
  device = args[at + 1];
  args.erase(args.begin() + static_cast<std::ptrdiff_t>(at), args.begin() + static_cast<std::ptrdiff_t>(at) + 2);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string device;
  bool ok = true;
  // The options before the command.
  size_t i = 0;
  while (i < args.size() && !args[i].empty() && args[i][0] == '-') {
    if (TakeDevice(args, i, device, ok)) {
      if (!ok) break;
    } else if (args[i] == "--help" || args[i] == "-h") {
      PrintUsage(stdout);
      return 0;
    } else {
      std::fprintf(stderr, "handset: unknown option %s\n", args[i].c_str());
      return 2;
    }
  }
  if (!ok) {
    std::fprintf(stderr, "handset: --device needs a folder\n");
    return 2;
  }
  if (i >= args.size()) {
    PrintUsage(stderr);
    return 2;
  }
  const std::string name = args[i];
  const handset::cli::Command* command = nullptr;
  for (const auto* c : handset::cli::Commands()) {
    if (name == c->name) command = c;
  }
  if (command == nullptr) {
    std::fprintf(stderr, "handset: unknown command '%s'\n", name.c_str());
    PrintUsage(stderr);
    return 2;
  }
  // After the command, up to a "--": --device DIR as before it, and --help or -h.
  handset::cli::Invocation inv;
  inv.args.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
  for (size_t k = 0; k < inv.args.size() && inv.args[k] != "--";) {
    if (TakeDevice(inv.args, k, device, ok)) {
      if (!ok) {
        std::fprintf(stderr, "handset %s: --device needs a folder\n", name.c_str());
        return 2;
      }
      continue;
    }
    if (inv.args[k] == "--help" || inv.args[k] == "-h") {
      std::printf("usage: handset %s %s\n", command->name, command->usage);
      return 0;
    }
    ++k;
  }
  // Every subcommand (and every program it starts) works on this device.
  std::filesystem::path root = device.empty() ? DefaultDeviceRoot() : std::filesystem::path(device);
  root = std::filesystem::absolute(root);
  setenv("HANDSET_DEVICE", root.c_str(), 1);
  handset::Device::Use(root);
  return command->function(inv);
}
