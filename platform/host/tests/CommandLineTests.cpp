// The host commands' command-line reading and usage text.
#include "handset/CommandLine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace handset {
namespace {

// An empty string means the value is good. One character that is not a digit rejects the whole
// value, so "4x" gives "bad --jobs '4x'", while an empty value passes because nothing in it fails
// the search.
std::string CheckJobs(const CommandLineOption& o, const std::string& n) {
  return n.find_first_not_of("0123456789") == std::string::npos ? "" : std::string("bad --") + o.longName + " '" + n + "'";
}

// The entries differ on purpose: with and without a value, an alias or help text, one help text of
// two lines, and one name too wide for the help column. The usage test spells out the layout of
// each, so a change here must be repeated there.
constexpr CommandLineOption kOptions[] = {
    {"db", 'd', "DIR", "folder of the databases"},
    {"exe-only", 'e', nullptr, "only programs"},
    {"verbose", 'v'},
    {"jobs", 'j', "N", "threads\n(0: one per core)", CheckJobs},
    {"json"},
    {"max-archive-size", 0, "SIZE", "member data read from one archive"},
};
// The synopsis has two lines, and the usage repeats the command's name before the second. With
// runsWithoutArguments left false, an empty command line prints the usage instead of the "missing"
// text.
constexpr CommandSyntax kScan = {.name = "scan",
                                 .synopsis = "[OPTIONS] PATH...\n--list",
                                 .summary = "Scans files.",
                                 .options = kOptions,
                                 .details = "Exit status: 0 clean.",
                                 .minOperands = 1,
                                 .maxOperands = 3,
                                 .missing = "no PATH to scan"};

// What a parse printed on standard output and standard error.
struct Printed {
  std::string out, err;
};

// Redirects at descriptor level, so it holds for the whole process from construction until End.
// End must be called once on each object, as nothing else puts the descriptors back, and two
// captures must not overlap because they would share file names.
class Capture {
 public:
  Capture() {
    // Text still buffered from before the capture has to reach its old destination first, or it
    // could end up in the captured files.
    std::fflush(stdout);
    std::fflush(stderr);
    // The copies keep the original destinations open while freopen takes descriptors 1 and 2 away
    // from them.
    m_out = dup(1);
    m_err = dup(2);
    std::freopen(m_outFile.c_str(), "w", stdout);
    std::freopen(m_errFile.c_str(), "w", stderr);
  }
  Printed End() {
    // Flush while 1 and 2 still lead to the files; flushed after the dup2 calls, the buffered text
    // would go to the real output and be missing from the result.
    std::fflush(stdout);
    std::fflush(stderr);
    // stdout and stderr keep writing to descriptors 1 and 2, so replacing what these refer to is
    // enough to restore both streams.
    dup2(m_out, 1);
    dup2(m_err, 2);
    // The saved copies are no longer needed; without closing them every parse would leak two
    // descriptors.
    close(m_out);
    close(m_err);
    return {Read(m_outFile), Read(m_errFile)};
  }

 private:
  // Takes the whole file and deletes it. For an empty file the insertion sets the stream's fail
  // bit, but str() still gives "", which is what the tests for silence compare with.
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    std::filesystem::remove(p);
    return s.str();
  }
  // The process id keeps test processes running at the same time apart. The path is ready before
  // the constructor's body opens it, since member initialisers run first.
  std::filesystem::path m_outFile = std::filesystem::temp_directory_path() / ("cl-out-" + std::to_string(getpid()));
  std::filesystem::path m_errFile = std::filesystem::temp_directory_path() / ("cl-err-" + std::to_string(getpid()));
  int m_out = -1, m_err = -1;
};

CommandLineArguments Parse(const std::vector<std::string>& args, Printed* printed = nullptr) {
  Capture capture;
  CommandLineArguments result = ParseCommandLine(kScan, args);
  // The capture ends before anything is checked, so that the test framework's own messages go to
  // the real output.
  Printed p = capture.End();
  if (printed) *printed = p;
  return result;
}

// "name=value" for each option given, in order, then "|" and the operands.
std::string Shape(const CommandLineArguments& a) {
  // Each option ends with a space and each operand begins with one, so "--db x p" becomes "db=x |
  // p" and an empty command line "|". A switch shows as its name and a bare "=".
  std::string s;
  for (const GivenOption& g : a.options) s += std::string(g.option->longName) + "=" + g.value + " ";
  s += "|";
  for (const std::string& o : a.operands) s += " " + o;
  return s;
}

TEST(CommandLineTest, OptionsAndOperandsAreReadTheGnuWay) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string shape;
  } cases[] = {
      {"long with its value after it", {"--db", "x", "p"}, "db=x | p"},
      {"long with =", {"--db=x=y", "p"}, "db=x=y | p"},
      {"an empty value after =", {"--db=", "p"}, "db= | p"},
      {"short with its value after it", {"-d", "x", "p"}, "db=x | p"},
      {"short with its value attached", {"-dx", "p"}, "db=x | p"},
      {"switches bundled, the last taking the rest", {"-evj4", "p"}, "exe-only= verbose= jobs=4 | p"},
      {"options after operands", {"p", "--json", "q", "-e"}, "json= exe-only= | p q"},
      {"-- ends the options", {"--json", "--", "-e", "--db"}, "json= | -e --db"},
      {"a lone - is an operand", {"-", "--verbose"}, "verbose= | -"},
      {"a value may begin with -", {"--db", "-e", "p"}, "db=-e | p"},
      {"a long name without a short one", {"--max-archive-size", "1M", "p"}, "max-archive-size=1M | p"},
  };
  for (const Case& c : cases) {
    Printed printed;
    CommandLineArguments a = Parse(c.args, &printed);
    EXPECT_FALSE(a.exitStatus) << c.what << ": " << printed.err;
    EXPECT_EQ(Shape(a), c.shape) << c.what;
    // A successful parse must stay silent on both streams.
    EXPECT_EQ(printed.out + printed.err, "") << c.what;
  }
  // The short and the long spelling count as the same option: Value gives the later "b", Values
  // gives both in order.
  CommandLineArguments a = Parse({"-d", "a", "--db=b", "-v", "p"});
  EXPECT_EQ(a.Value("db"), "b");
  EXPECT_EQ(a.Values("db"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(a.Has("verbose"));
  EXPECT_FALSE(a.Has("json"));
  EXPECT_EQ(a.Value("json"), std::nullopt);
}

TEST(CommandLineTest, CountsAreWholeDecimalNumbers) {
  EXPECT_EQ(ParseCount("0"), 0u);
  // This is 2^64 - 1, the largest value the default limit allows.
  EXPECT_EQ(ParseCount("18446744073709551615"), 18446744073709551615ull);
  EXPECT_EQ(ParseCount("1024", 1024), 1024u);
  // The last two do not fit in 64 bits and must be refused, not wrapped: 18446744073709551616
  // would become 0. Both have 20 digits, like the largest valid count, so length alone cannot tell
  // them apart.
  for (const char* bad : {"", "-1", "+1", "0x10", "1k", " 1", "18446744073709551616", "99999999999999999999"}) {
    EXPECT_EQ(ParseCount(bad), std::nullopt) << bad;
  }
  // The limit itself is allowed, as 1024 above shows; one more is not.
  EXPECT_EQ(ParseCount("1025", 1024), std::nullopt);
}

TEST(CommandLineTest, UsageErrorsEndWithTwoAndSayWhy) {
  struct Case {
    std::vector<std::string> args;
    const char* problem;
  } cases[] = {
      {{"--nosuch", "p"}, "scan: unknown option '--nosuch'\n"},
      {{"--db-x", "p"}, "scan: unknown option '--db-x'\n"},
      {{"-ex", "p"}, "scan: unknown option '-x'\n"},
      {{"p", "--db"}, "scan: --db needs a value (DIR)\n"},
      {{"p", "-d"}, "scan: -d needs a value (DIR)\n"},
      {{"--json=yes", "p"}, "scan: --json takes no value\n"},
      {{"--json"}, "scan: no PATH to scan\n"},
      {{"a", "b", "c", "d"}, "scan: too many arguments ('d')\n"},
      {{"--nosuch", "--help"}, "scan: unknown option '--nosuch'\n"},
      // A value's own check comes in its place, before the missing operand.
      {{"-j", "x", "p"}, "scan: bad --jobs 'x'\n"},
      {{"-ej4x"}, "scan: bad --jobs '4x'\n"},
      {{"--jobs=x"}, "scan: bad --jobs 'x'\n"},
  };
  // The first problem on the line wins: "-ej4x" accepts the switch e, gives "4x" to jobs and
  // reports that value, although the operand is missing too.
  for (const Case& c : cases) {
    Printed printed;
    CommandLineArguments a = Parse(c.args, &printed);
    EXPECT_EQ(a.exitStatus, 2) << c.problem;
    EXPECT_EQ(printed.err, std::string(c.problem) + "Try 'scan --help'.\n");
    EXPECT_EQ(printed.out, "") << c.problem;
  }
}

TEST(CommandLineTest, HelpPrintsTheUsageOnStandardOutputAndNoArgumentsOnStandardError) {
  const std::string usage = UsageText(kScan);
  // Help text starts after 24 characters. "--max-archive-size SIZE" with its indent takes 29, so
  // its help moves to the next line.
  EXPECT_EQ(usage,
            "Usage: scan [OPTIONS] PATH...\n"
            "       scan --list\n"
            "Scans files.\n"
            "\n"
            "Options:\n"
            "  -d, --db DIR          folder of the databases\n"
            "  -e, --exe-only        only programs\n"
            "  -v, --verbose\n"
            "  -j, --jobs N          threads\n"
            "                        (0: one per core)\n"
            "      --json\n"
            "      --max-archive-size SIZE\n"
            "                        member data read from one archive\n"
            "  -h, --help            show this help and exit\n"
            "\n"
            "Exit status: 0 clean.\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"p", "-vh"}, {"--db", "x", "--help", "--json=bad"}}) {
    Printed printed;
    // Help is looked at once the whole line is read, unless an error came first.
    CommandLineArguments a = Parse(args, &printed);
    // Here --help comes before the error, yet the error decides: json is a switch and takes no
    // value, so the status is 2 and the checks for help do not apply.
    if (args.back() == "--json=bad") {
      EXPECT_EQ(a.exitStatus, 2);
      continue;
    }
    EXPECT_EQ(a.exitStatus, 0) << args[0];
    EXPECT_EQ(printed.out, usage) << args[0];
    EXPECT_EQ(printed.err, "");
  }
  Printed printed;
  EXPECT_EQ(Parse({}, &printed).exitStatus, 2);
  // With no arguments the whole usage takes the place of a problem and its hint.
  EXPECT_EQ(printed.err, usage);
  EXPECT_EQ(printed.out, "");
}

// It has no brief, so the command list shows the first line of its summary, "Makes a key pair.",
// where pack build shows its brief.
constexpr CommandSyntax kKeygen = {.name = "pack keygen", .synopsis = "DIR", .summary = "Makes a key pair.\nMore.",
                                   .options = {}, .minOperands = 1, .maxOperands = 1};
constexpr CommandLineOption kBuildOptions[] = {{"key", 0, "FILE", "the private key"}};
constexpr CommandSyntax kBuild = {.name = "pack build", .synopsis = "--key FILE FILE...",
                                  .summary = "Writes a set.\nFrom files.", .options = kBuildOptions, .minOperands = 1,
                                  .brief = "write a set"};
// The list of commands in the usage follows this order.
constexpr const CommandSyntax* kCommands[] = {&kKeygen, &kBuild};
constexpr SubcommandSet kPack = {.name = "pack", .summary = "Makes sets.", .subcommands = kCommands};

SubcommandArguments ParseSet(std::vector<std::string> args, Printed* printed) {
  // The name goes in before the pointers are collected, because an insertion can move the strings
  // and leave earlier pointers dangling.
  args.insert(args.begin(), "pack");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  Capture capture;
  // argv has no closing null pointer here, so the count is the only mark of its end; it includes
  // "pack" itself.
  SubcommandArguments result = ParseSubcommandLine(kPack, static_cast<int>(argv.size()), argv.data());
  *printed = capture.End();
  return result;
}

TEST(CommandLineTest, SubcommandsEachHaveTheirUsageAndTheCommandListsThemAll) {
  Printed printed;
  SubcommandArguments a = ParseSet({"build", "--key", "k", "f"}, &printed);
  EXPECT_FALSE(a.exitStatus) << printed.err;
  EXPECT_EQ(a.subcommand, &kBuild);
  // The word "build" is used up in choosing the subcommand and does not appear among the operands.
  EXPECT_EQ(Shape(a.arguments), "key=k | f");

  // Help on the command: the list of commands, then each one's whole usage.
  a = ParseSet({"--help"}, &printed);
  EXPECT_EQ(a.exitStatus, 0);
  EXPECT_EQ(printed.out, UsageText(kPack));
  // Searching backwards from position 0 can match only at the very start, so this checks what the
  // text begins with.
  EXPECT_EQ(printed.out.rfind("Usage: pack COMMAND [OPTIONS] [ARGUMENTS]\nMakes sets.\n\nCommands:\n"
                              "  keygen  Makes a key pair.\n"
                              "  build   write a set\n",
                              0),
            0u)
      << printed.out;
  EXPECT_NE(printed.out.find(UsageText(kKeygen)), std::string::npos);
  EXPECT_NE(printed.out.find(UsageText(kBuild)), std::string::npos);

  // Help on a subcommand never runs it.
  a = ParseSet({"keygen", "--help"}, &printed);
  EXPECT_EQ(a.exitStatus, 0);
  EXPECT_EQ(printed.out, UsageText(kKeygen));

  // The prefix tells who refused: an unknown option before any subcommand is reported by "pack",
  // one after keygen by "pack keygen". A bare "keygen" counts as having no arguments and gets its
  // full usage.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } errors[] = {
      {{}, UsageText(kPack)},
      {{"keygen"}, UsageText(kKeygen)},
      {{"nosuch"}, "pack: unknown command 'nosuch'\nTry 'pack --help'.\n"},
      {{"--nosuch"}, "pack: unknown option '--nosuch'\nTry 'pack --help'.\n"},
      {{"keygen", "--nosuch", "d"}, "pack keygen: unknown option '--nosuch'\nTry 'pack keygen --help'.\n"},
      {{"keygen", "a", "b"}, "pack keygen: too many arguments ('b')\nTry 'pack keygen --help'.\n"},
  };
  for (const Case& c : errors) {
    a = ParseSet(c.args, &printed);
    EXPECT_EQ(a.exitStatus, 2) << c.err;
    EXPECT_EQ(printed.err, c.err);
    EXPECT_EQ(printed.out, "");
  }
}

}  // namespace
}  // namespace handset
