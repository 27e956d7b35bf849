// Every program in the build's bin folder, run as a user runs it from a shell: --help and
// -h print its usage on standard output and end with 0, an unknown option ends with 2 and
// says so, and no arguments at all print the usage instead of acting on nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "HostTool.h"
#include "TestFiles.h"

namespace handset::testing {
namespace {

namespace fs = std::filesystem;

// The programs of the bin folder: executable files that are no libraries.
std::vector<std::string> Programs() {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(HANDSET_BIN_DIR)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || access(e.path().c_str(), X_OK) != 0) continue;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The program run in an empty folder with a watchdog; what it left in the folder too.
struct Outcome {
  ToolResult result;
  std::vector<std::string> left;
};

Outcome RunIn(const fs::path& work, const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/timeout", "60", std::string(HANDSET_BIN_DIR) + "/" + program};
  argv.insert(argv.end(), args.begin(), args.end());
  Outcome run{RunArgv(argv, work), {}};
  for (const fs::directory_entry& e : fs::directory_iterator(work)) run.left.push_back(e.path().filename().string());
  RemoveTree(work);
  fs::create_directories(work);
  return run;
}

class EveryProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { work_ = MakeTempDir("every-program"); }
  void TearDown() override { RemoveTree(work_); }
  fs::path work_;
};

TEST_F(EveryProgramTest, AnswersHelpRefusesUnknownOptionsAndDoesNothingWithoutArguments) {
  const std::vector<std::string> programs = Programs();
  // The list is the build's: the host tools, the handset command, the benchmarks' programs
  // and the device programs are all in it.
  for (const char* known : {"kvscan", "kvsig", "kvpack", "handset", "memory_probe", "scan_floor", "KivCE.exe"}) {
    EXPECT_NE(std::find(programs.begin(), programs.end(), known), programs.end()) << known;
  }
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    Outcome help = RunIn(work_, program, {"--help"});
    EXPECT_EQ(help.result.exitCode, 0) << help.result.err;
    EXPECT_EQ(help.result.out.rfind("Usage: ", 0), 0u) << help.result.out;
    EXPECT_EQ(help.result.err, "");
    EXPECT_TRUE(help.left.empty()) << help.left[0];

    Outcome shortHelp = RunIn(work_, program, {"-h"});
    EXPECT_EQ(shortHelp.result.exitCode, 0);
    EXPECT_EQ(shortHelp.result.out, help.result.out);

    Outcome unknown = RunIn(work_, program, {"--no-such-option"});
    EXPECT_EQ(unknown.result.exitCode, 2) << unknown.result.out;
    EXPECT_NE(unknown.result.err.find("unknown option '--no-such-option'"), std::string::npos) << unknown.result.err;
    EXPECT_EQ(unknown.result.out, "");
    EXPECT_TRUE(unknown.left.empty()) << unknown.left[0];

    Outcome bare = RunIn(work_, program, {});
    EXPECT_EQ(bare.result.exitCode, 2) << bare.result.out;
    EXPECT_EQ(bare.result.err.rfind("Usage: ", 0), 0u) << bare.result.err;
    EXPECT_EQ(bare.result.out, "");
    EXPECT_TRUE(bare.left.empty()) << bare.left[0];
  }
}

// A subcommand's help is its usage alone, and never taken for the folder or file it names.
TEST_F(EveryProgramTest, SubcommandsAnswerHelpWithoutActing) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> says;  // parts of the usage
  } cases[] = {
      {"kvpack", {"keygen", "--help"}, {"Usage: kvpack keygen DIR\n", "update.pub"}},
      {"kvpack", {"build", "-h"}, {"Usage: kvpack build --key KEYFILE", "--list-format 1|2"}},
      {"kvpack", {"--help"}, {"Commands:\n", "Usage: kvpack keygen", "Usage: kvpack build", "Usage: kvpack sign",
                              "Usage: kvpack verify"}},
      {"kvsig", {"import", "--help"}, {"Usage: kvsig import --out DIR FILE..."}},
      {"kvlang", {"build", "--help"}, {"Usage: kvlang build SOURCE OUT"}},
      {"kvlist", {"import", "--help"}, {"Usage: kvlist import CSV FILE"}},
      // What plain "handset reg" says, and the names of the settings.
      {"handset", {"reg", "--help"}, {"Usage: handset reg get KEY [VALUE]\n", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"}},
      {"handset", {"settings", "--help"},
       {"Usage: handset settings [NAME=VALUE...]", "platform=", "os=", "os_version=", "screen=", "gprs=",
        "desktop_link=", "proxy=", "dialup=", "card="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.args[0]);
    Outcome run = RunIn(work_, c.program, c.args);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
    for (const std::string& part : c.says) EXPECT_NE(run.result.out.find(part), std::string::npos) << part;
    EXPECT_TRUE(run.left.empty()) << run.left[0];
  }
  Outcome reg = RunIn(work_, "handset", {"--device", (work_ / "none").string(), "reg"});
  EXPECT_EQ(reg.result.exitCode, 2);
  Outcome regHelp = RunIn(work_, "handset", {"reg", "--help"});
  EXPECT_EQ(reg.result.err, regHelp.result.out);
}

}  // namespace
}  // namespace handset::testing
