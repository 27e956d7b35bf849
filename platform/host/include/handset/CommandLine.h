// The host commands' one reading of their command line and one way of writing their usage.
//
// Options are GNU long options with one-letter aliases: "--db DIR", "--db=DIR", "-d DIR",
// "-dDIR", switches bundled as "-ev". Options and operands may come in any order; "--" ends
// the options, so an operand may begin with "-"; a lone "-" is an operand. "-h" and "--help"
// are every command's: they print the usage on standard output.
//
// Usage texts all have one shape:
//   Usage: kvscan [OPTIONS] PATH...
//   <summary>
//
//   Options:
//     -d, --db DIR     <help>
//     -h, --help       show this help and exit
//   <details>
// A usage error prints "kvscan: <problem>" and "Try 'kvscan --help'." on standard error and
// ends the command with status 2.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace handset {

struct CommandLineOption {
  const char* longName;           // without its "--"
  char shortName = 0;             // its one-letter alias, or 0 for none
  const char* value = nullptr;    // the value's name in the usage ("DIR"), or none for a switch
  const char* help = "";          // what the usage says of it; "\n" starts a further line
  // The problem with a value ("unknown action 'purge'"), or "" for a good one; a bad value
  // is a usage error in its place on the command line, before missing operands.
  std::string (*check)(const CommandLineOption& option, const std::string& value) = nullptr;
};

struct CommandSyntax {
  const char* name;                             // "kvscan", or "kvpack build" for a subcommand
  const char* synopsis;                         // what follows the name: "[OPTIONS] PATH..."
  const char* summary;                          // one or more lines after the synopsis
  std::span<const CommandLineOption> options;   // -h, --help is added to them
  const char* details = "";                     // text after the options (exit status, ...)
  size_t minOperands = 0;
  size_t maxOperands = static_cast<size_t>(-1);
  const char* missing = "too few arguments";    // the usage error when operands are missing
  const char* brief = "";                       // a subcommand's line in its command's list
  // Whether the command does something with no arguments at all; without, it prints its
  // usage on standard error and ends with 2.
  bool runsWithoutArguments = false;
};

// One option as given, in the order of the command line.
struct GivenOption {
  const CommandLineOption* option;
  std::string value;  // empty for a switch
};

// The options and operands of a command line, or the status the command ends with at once.
struct CommandLineArguments {
  // 0 after --help (the usage was printed on standard output), 2 after a usage error (the
  // problem was printed on standard error; with no arguments at all, unless the command
  // runs without, the usage itself). None when the command is to run.
  std::optional<int> exitStatus;
  std::vector<GivenOption> options;
  std::vector<std::string> operands;

  bool Has(const char* longName) const;
  // The value of the option's last occurrence, or none.
  std::optional<std::string> Value(const char* longName) const;
  // The values of every occurrence, in order.
  std::vector<std::string> Values(const char* longName) const;
};

// Reads `args` (the arguments after the command's name) by `syntax`.
CommandLineArguments ParseCommandLine(const CommandSyntax& syntax, std::span<const std::string> args);
CommandLineArguments ParseCommandLine(const CommandSyntax& syntax, int argc, char** argv);

// A whole decimal number of at most `max`, as a count on a command line is written ("12",
// not "+12", "0x0c" or "12k"); none for anything else.
std::optional<unsigned long long> ParseCount(const std::string& text, unsigned long long max = ~0ull);
// The check of an option whose value is such a count.
std::string CheckCount(const CommandLineOption& option, const std::string& value);

// The usage text of `syntax`.
std::string UsageText(const CommandSyntax& syntax);
// Prints "NAME: problem" and the hint to ask for help on standard error; returns 2.
int CommandLineError(const CommandSyntax& syntax, const std::string& problem);

// A command made of subcommands ("kvpack keygen DIR"), each with a syntax of its own named
// "<command> <subcommand>".
struct SubcommandSet {
  const char* name;     // "kvpack"
  const char* summary;  // what the command does
  std::span<const CommandSyntax* const> subcommands;
  const char* details = "";
};

// The subcommand named first with its parsed arguments, or the status the command ends with
// at once: "--help" or "-h" first prints the usage of every subcommand and ends with 0,
// "SUBCOMMAND --help" that subcommand's; no arguments print the usage on standard error and
// end with 2, as an unknown subcommand or option does (with the problem).
struct SubcommandArguments {
  std::optional<int> exitStatus;
  const CommandSyntax* subcommand = nullptr;
  CommandLineArguments arguments;
};
SubcommandArguments ParseSubcommandLine(const SubcommandSet& set, int argc, char** argv);

// The usage text of every subcommand of the set.
std::string UsageText(const SubcommandSet& set);

}  // namespace handset
