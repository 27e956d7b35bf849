// handset: creates, boots, drives and inspects an emulated handset from the host.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Command.h"
#include "handset/CommandLine.h"
#include "handset/Device.h"

namespace handset::cli {

namespace {
std::vector<const Command*>& Registry() {
  static std::vector<const Command*> commands;
  return commands;
}
}  // namespace

// Every subcommand takes the device folder, as the command itself does.
constexpr CommandLineOption kDeviceOption[] = {
    {"device", 0, "DIR", "the device: the folder DIR, else $HANDSET_DEVICE, else device/ in\nthe checkout"},
};

Command::Command(const char* n, const char* s, const char* summary_, CommandFunction f, const char* d)
    : name(n), synopsis(s), summary(summary_), details(d), function(f), fullName(std::string("handset ") + n) {
  Registry().push_back(this);
}

const std::vector<const Command*>& Commands() { return Registry(); }

const Command* FindCommand(const std::string& name) {
  for (const Command* c : Registry()) {
    if (name == c->name) return c;
  }
  return nullptr;
}

namespace {
CommandSyntax SyntaxOf(const Command& c) {
  return {.name = c.fullName.c_str(), .synopsis = c.synopsis, .summary = c.summary, .options = kDeviceOption,
          .details = c.details};
}
}  // namespace

std::string UsageText(const Command& c) { return handset::UsageText(SyntaxOf(c)); }

int ShowUsage(const char* name) {
  if (const Command* c = FindCommand(name)) std::fputs(UsageText(*c).c_str(), stderr);
  return 2;
}

// Every caller names its own command, which is always registered.
int UsageError(const char* name, const std::string& problem) {
  const Command* c = FindCommand(name);
  return c != nullptr ? CommandLineError(SyntaxOf(*c), problem) : 2;
}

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
  std::fprintf(out, "Usage: handset [--device DIR] COMMAND [ARGUMENTS] [--device DIR]\n"
                    "Creates, boots, drives and inspects an emulated handset.\n\n"
                    "Commands:\n");
  for (const auto* c : handset::cli::Commands()) {
    const std::string summary = c->summary;
    std::fprintf(out, "  %-10s %s\n", c->name, summary.substr(0, summary.find('\n')).c_str());
  }
  std::fprintf(out, "\nOptions:\n"
                    "      --device DIR      the device: the folder DIR, else $HANDSET_DEVICE, else\n"
                    "                        device/ in the checkout\n"
                    "  -h, --help            show this help and exit\n\n"
                    "'handset COMMAND --help' shows one command's usage.\n");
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
      std::fprintf(stderr, "handset: unknown option '%s'\nTry 'handset --help'.\n", args[i].c_str());
      return 2;
    }
  }
  if (!ok) {
    std::fprintf(stderr, "handset: --device needs a folder\nTry 'handset --help'.\n");
    return 2;
  }
  if (i >= args.size()) {
    PrintUsage(stderr);
    return 2;
  }
  const std::string name = args[i];
  const handset::cli::Command* command = handset::cli::FindCommand(name);
  if (command == nullptr) {
    std::fprintf(stderr, "handset: unknown command '%s'\nTry 'handset --help'.\n", name.c_str());
    return 2;
  }
  // After the command, up to a "--": --device DIR as before it, and --help or -h.
  handset::cli::Invocation inv;
  inv.args.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
  for (size_t k = 0; k < inv.args.size() && inv.args[k] != "--";) {
    if (TakeDevice(inv.args, k, device, ok)) {
      if (!ok) return handset::cli::UsageError(command->name, "--device needs a folder");
      continue;
    }
    if (inv.args[k] == "--help" || inv.args[k] == "-h") {
      std::fputs(handset::cli::UsageText(*command).c_str(), stdout);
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
