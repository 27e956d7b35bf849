// handset: creates, boots, drives and inspects an emulated handset from the host.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

void PrintUsage(FILE* out) {
  std::fprintf(out, "usage: handset [--device DIR] COMMAND [ARGS...]\n\n"
                    "The device is DIR, else $HANDSET_DEVICE, else device/ in the checkout.\n\n"
                    "commands:\n");
  for (const auto* c : handset::cli::Commands()) std::fprintf(out, "  %-8s %s\n", c->name, c->usage);
}

}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  std::string device;
  while (i < argc && argv[i][0] == '-') {
    if (std::strcmp(argv[i], "--device") == 0 && i + 1 < argc) {
      device = argv[i + 1];
      i += 2;
    } else if (std::strncmp(argv[i], "--device=", 9) == 0) {
      device = argv[i] + 9;
      ++i;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintUsage(stdout);
      return 0;
    } else {
      std::fprintf(stderr, "handset: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (i >= argc) {
    PrintUsage(stderr);
    return 2;
  }
  // Every subcommand (and every program it starts) works on this device.
  std::filesystem::path root = device.empty() ? handset::DefaultDeviceRoot() : std::filesystem::path(device);
  root = std::filesystem::absolute(root);
  setenv("HANDSET_DEVICE", root.c_str(), 1);
  handset::Device::Use(root);

  const std::string name = argv[i];
  for (const auto* c : handset::cli::Commands()) {
    if (name == c->name) {
      handset::cli::Invocation inv;
      for (int k = i + 1; k < argc; ++k) inv.args.emplace_back(argv[k]);
      return c->function(inv);
    }
  }
  std::fprintf(stderr, "handset: unknown command '%s'\n", name.c_str());
  PrintUsage(stderr);
  return 2;
}
