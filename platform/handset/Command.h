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
  // `synopsis`: what follows "handset NAME" (a further form on each further line);
  // `summary`: what the command does, one line first; `details`: what else its usage says.
  Command(const char* name, const char* synopsis, const char* summary, CommandFunction function,
          const char* details = "");
  const char* name;
  const char* synopsis;
  const char* summary;
  const char* details;
  CommandFunction function;
  std::string fullName;  // "handset NAME"
};

const std::vector<const Command*>& Commands();
const Command* FindCommand(const std::string& name);

// The usage of `command` in the host commands' shape ("Usage: handset NAME ...").
std::string UsageText(const Command& command);
// Prints the usage of the command `name` on standard error; returns 2.
int ShowUsage(const char* name);
// Prints "handset NAME: problem" and the hint to ask for its help on standard error; 2.
int UsageError(const char* name, const std::string& problem);

}  // namespace handset::cli
