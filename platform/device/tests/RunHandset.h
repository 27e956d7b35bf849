// Runs the built handset command on a device folder and collects its output, for tests.
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace handset::testing {

struct CommandResult {
  int exitCode = -1;  // -1 when the command did not end normally
  std::string out;
  std::string err;
};

inline std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// `handset --device device args...`. Output goes to files, so a large output cannot block
// the command while the test waits for it.
inline CommandResult RunHandset(const std::filesystem::path& device, const std::vector<std::string>& args) {
  static int serial = 0;
  std::filesystem::path base = std::filesystem::temp_directory_path() /
                               ("handset-run-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
  std::filesystem::path outFile = base.string() + ".out", errFile = base.string() + ".err";
  std::vector<std::string> argv = {HANDSET_BIN_DIR "/handset", "--device", device.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);

  CommandResult result;
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    unsetenv("HANDSET_DEVICE");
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

}  // namespace handset::testing
