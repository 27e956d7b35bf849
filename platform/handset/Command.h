// The handset command's subcommands: each file registers its own with a static Command.
#pragma once
#include <string>
#include <vector>

namespace handset::cli {

struct Invocation {
  std::vector<std::string> args;  // after the subcommand's name
};

using CommandFunction = int (*)(const Invocation& invocation);

struct Command {
  Command(const char* name, const char* usage, CommandFunction function);
  const char* name;
  const char* usage;
  CommandFunction function;
};

const std::vector<const Command*>& Commands();

}  // namespace handset::cli
