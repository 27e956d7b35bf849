// Reading a host command's options and operands, and writing its usage.
#include "handset/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace handset {

namespace {

constexpr CommandLineOption kHelp = {"help", 'h', nullptr, "show this help and exit"};
// Option names and values are padded to this column in the usage; longer ones take a line
// of their own before their help.
constexpr size_t kHelpColumn = 24;

std::string SubcommandWord(const CommandSyntax& syntax) {
  const char* space = std::strrchr(syntax.name, ' ');
  return space != nullptr ? space + 1 : syntax.name;
}

// Every line of `text` after the first indented by `indent` spaces.
std::string Indented(const char* text, size_t indent) {
  std::string out;
  for (const char* c = text; *c != 0; ++c) {
    out += *c;
    if (*c == '\n' && c[1] != 0) out.append(indent, ' ');
  }
  return out;
}

std::string OptionLine(const CommandLineOption& o) {
  std::string line = "  ";
  line += o.shortName != 0 ? std::string("-") + o.shortName + ", " : std::string("    ");
  line += "--";
  line += o.longName;
  if (o.value != nullptr) {
    line += ' ';
    line += o.value;
  }
  if (*o.help == 0) return line + "\n";
  if (line.size() + 2 > kHelpColumn) {
    line += '\n';
    line.append(kHelpColumn, ' ');
  } else {
    line.append(kHelpColumn - line.size(), ' ');
  }
  line += Indented(o.help, kHelpColumn);
  return line + "\n";
}

void AppendText(std::string& out, const char* text) {
  if (text == nullptr || *text == 0) return;
  out += text;
  if (out.back() != '\n') out += '\n';
}

std::string OptionsText(const CommandSyntax& syntax) {
  std::string out = "Options:\n";
  for (const CommandLineOption& o : syntax.options) out += OptionLine(o);
  out += OptionLine(kHelp);
  return out;
}

const CommandLineOption* FindLong(const CommandSyntax& syntax, const std::string& name) {
  if (name == kHelp.longName) return &kHelp;
  for (const CommandLineOption& o : syntax.options) {
    if (name == o.longName) return &o;
  }
  return nullptr;
}

const CommandLineOption* FindShort(const CommandSyntax& syntax, char name) {
  if (name == kHelp.shortName) return &kHelp;
  for (const CommandLineOption& o : syntax.options) {
    if (o.shortName != 0 && name == o.shortName) return &o;
  }
  return nullptr;
}

}  // namespace

bool CommandLineArguments::Has(const char* longName) const {
  for (const GivenOption& g : options) {
    if (std::strcmp(g.option->longName, longName) == 0) return true;
  }
  return false;
}

std::optional<std::string> CommandLineArguments::Value(const char* longName) const {
  std::optional<std::string> last;
  for (const GivenOption& g : options) {
    if (std::strcmp(g.option->longName, longName) == 0) last = g.value;
  }
  return last;
}

std::vector<std::string> CommandLineArguments::Values(const char* longName) const {
  std::vector<std::string> all;
  for (const GivenOption& g : options) {
    if (std::strcmp(g.option->longName, longName) == 0) all.push_back(g.value);
  }
  return all;
}

std::optional<unsigned long long> ParseCount(const std::string& text, unsigned long long max) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string CheckCount(const CommandLineOption& option, const std::string& value) {
  if (ParseCount(value)) return "";
  return std::string("--") + option.longName + " needs a whole number, not '" + value + "'";
}

std::string UsageText(const CommandSyntax& syntax) {
  // Each form of the synopsis on a line of its own, the further ones under the first.
  std::string out;
  std::string forms = syntax.synopsis;
  for (size_t at = 0, form = 0;; ++form) {
    const size_t end = forms.find('\n', at);
    const std::string text = forms.substr(at, end == std::string::npos ? std::string::npos : end - at);
    out += form == 0 ? "Usage: " : "       ";
    out += syntax.name;
    if (!text.empty()) out += " " + text;
    out += '\n';
    if (end == std::string::npos) break;
    at = end + 1;
  }
  AppendText(out, syntax.summary);
  out += '\n';
  out += OptionsText(syntax);
  if (syntax.details != nullptr && *syntax.details != 0) {
    out += '\n';
    AppendText(out, syntax.details);
  }
  return out;
}

int CommandLineError(const CommandSyntax& syntax, const std::string& problem) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", syntax.name, problem.c_str(), syntax.name);
  return 2;
}

CommandLineArguments ParseCommandLine(const CommandSyntax& syntax, std::span<const std::string> args) {
  CommandLineArguments out;
  auto fail = [&](const std::string& problem) {
    out.exitStatus = CommandLineError(syntax, problem);
    return out;
  };
  // The option with its value as given: its own check first; false when it failed.
  auto take = [&](GivenOption given) {
    if (given.option->check != nullptr) {
      if (std::string problem = given.option->check(*given.option, given.value); !problem.empty()) {
        fail(problem);
        return false;
      }
    }
    out.options.push_back(std::move(given));
    return true;
  };
  bool endOfOptions = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (endOfOptions || arg.size() < 2 || arg[0] != '-') {
      out.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      endOfOptions = true;
      continue;
    }
    if (arg[1] == '-') {
      const size_t equals = arg.find('=');
      const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      const CommandLineOption* option = FindLong(syntax, name);
      if (option == nullptr) return fail("unknown option '--" + name + "'");
      GivenOption given{option, {}};
      if (option->value == nullptr) {
        if (equals != std::string::npos) return fail("--" + name + " takes no value");
      } else if (equals != std::string::npos) {
        given.value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        given.value = args[++i];
      } else {
        return fail("--" + name + " needs a value (" + option->value + ")");
      }
      if (!take(std::move(given))) return out;
      continue;
    }
    // One or more one-letter switches, the last of which may take a value: the rest of the
    // argument, else the next argument.
    for (size_t k = 1; k < arg.size(); ++k) {
      const CommandLineOption* option = FindShort(syntax, arg[k]);
      if (option == nullptr) return fail("unknown option '-" + std::string(1, arg[k]) + "'");
      GivenOption given{option, {}};
      if (option->value != nullptr) {
        if (k + 1 < arg.size()) {
          given.value = arg.substr(k + 1);
        } else if (i + 1 < args.size()) {
          given.value = args[++i];
        } else {
          return fail(std::string("-") + option->shortName + " needs a value (" + option->value + ")");
        }
        if (!take(std::move(given))) return out;
        break;
      }
      if (!take(std::move(given))) return out;
    }
  }
  if (out.Has(kHelp.longName)) {
    std::fputs(UsageText(syntax).c_str(), stdout);
    out.exitStatus = 0;
    return out;
  }
  if (args.empty() && !syntax.runsWithoutArguments) {
    std::fputs(UsageText(syntax).c_str(), stderr);
    out.exitStatus = 2;
    return out;
  }
  if (out.operands.size() < syntax.minOperands) return fail(syntax.missing);
  if (out.operands.size() > syntax.maxOperands) {
    return fail(syntax.maxOperands == 0 ? "takes no arguments, not '" + out.operands[0] + "'"
                                        : "too many arguments ('" + out.operands[syntax.maxOperands] + "')");
  }
  return out;
}

CommandLineArguments ParseCommandLine(const CommandSyntax& syntax, int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return ParseCommandLine(syntax, args);
}

std::string UsageText(const SubcommandSet& set) {
  std::string out = "Usage: ";
  out += set.name;
  out += " COMMAND [OPTIONS] [ARGUMENTS]\n";
  AppendText(out, set.summary);
  out += "\nCommands:\n";
  size_t width = 0;
  for (const CommandSyntax* c : set.subcommands) width = std::max(width, SubcommandWord(*c).size());
  for (const CommandSyntax* c : set.subcommands) {
    const std::string word = SubcommandWord(*c);
    std::string first = *c->brief != 0 ? c->brief : c->summary;
    first = first.substr(0, first.find('\n'));
    out += "  " + word + std::string(width + 2 - word.size(), ' ') + first + "\n";
  }
  out += "\n'";
  out += set.name;
  out += " COMMAND --help' shows one command's usage alone.\n";
  for (const CommandSyntax* c : set.subcommands) {
    out += '\n';
    out += UsageText(*c);
  }
  if (set.details != nullptr && *set.details != 0) {
    out += '\n';
    AppendText(out, set.details);
  }
  return out;
}

SubcommandArguments ParseSubcommandLine(const SubcommandSet& set, int argc, char** argv) {
  SubcommandArguments out;
  if (argc < 2) {
    std::fputs(UsageText(set).c_str(), stderr);
    out.exitStatus = 2;
    return out;
  }
  const std::string word = argv[1];
  if (word == "--help" || word == "-h") {
    std::fputs(UsageText(set).c_str(), stdout);
    out.exitStatus = 0;
    return out;
  }
  for (const CommandSyntax* c : set.subcommands) {
    if (SubcommandWord(*c) == word) out.subcommand = c;
  }
  if (out.subcommand == nullptr) {
    std::fprintf(stderr, "%s: %s '%s'\nTry '%s --help'.\n", set.name,
                 !word.empty() && word[0] == '-' ? "unknown option" : "unknown command", word.c_str(), set.name);
    out.exitStatus = 2;
    return out;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  out.arguments = ParseCommandLine(*out.subcommand, args);
  // "kvpack keygen" alone is a subcommand without what it needs: its usage says what.
  out.exitStatus = out.arguments.exitStatus;
  return out;
}

}  // namespace handset
