// Runs the built host tools and the handset command from tests: the exit status and
// both outputs, collected through files so that a large output cannot block the tool
// while the test waits for it.
#pragma once
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace handset::testing {

struct ToolResult {
  int exitCode = -1;  // -1 when the tool did not end normally
  std::string out;
  std::string err;
};

// The text in single quotes for the shell.
inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The path of a program of this build, quoted for the shell.
inline std::string ToolPath(const std::string& name) { return ShellQuote(std::string(HANDSET_BIN_DIR) + "/" + name); }

// Runs argv[0] with the arguments, in workDir when given, without a shell; with its address
// space limited to addressSpace bytes when that is not 0 (exit code 126 when the limit cannot
// be set). The tool does not inherit this process's device: a test names the device it means.
// Tests may run tools from several threads at once: each run has output files of its own.
inline ToolResult RunArgv(std::vector<std::string> argv, const std::filesystem::path& workDir = {},
                          rlim_t addressSpace = 0) {
  static std::atomic<int> serial{0};
  std::filesystem::path base = std::filesystem::temp_directory_path() /
                               ("handset-tool-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
  std::filesystem::path outFile = base.string() + ".out", errFile = base.string() + ".err";
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  ToolResult result;
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    unsetenv("HANDSET_DEVICE");
    struct rlimit limit{addressSpace, addressSpace};
    if (addressSpace != 0 && setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    execv(raw[0], raw.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = ReadWhole(outFile);
  result.err = ReadWhole(errFile);
  std::error_code ec;
  std::filesystem::remove(outFile, ec);
  std::filesystem::remove(errFile, ec);
  return result;
}

// The built program `name` with its arguments (and an address-space limit, as RunArgv's).
inline ToolResult RunTool(const std::string& name, const std::vector<std::string>& args,
                          const std::filesystem::path& workDir = {}, rlim_t addressSpace = 0) {
  std::vector<std::string> argv = {std::string(HANDSET_BIN_DIR) + "/" + name};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunArgv(std::move(argv), workDir, addressSpace);
}

// A command line for the shell, for tests that need its quoting, redirections or
// helpers such as timeout; ToolPath names the build's programs in it.
inline ToolResult RunShell(const std::string& commandLine, const std::filesystem::path& workDir = {}) {
  return RunArgv({"/bin/sh", "-c", commandLine}, workDir);
}

// `handset --device device args...`.
inline ToolResult RunHandset(const std::filesystem::path& device, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--device", device.string()};
  all.insert(all.end(), args.begin(), args.end());
  return RunTool("handset", all);
}

}  // namespace handset::testing
