// Starting a program of the store as a new, detached process of the same device.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "HostProcess.h"
#include "ProcessTable.h"
#include "handset/internal/RunFolder.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/FaultInjection.h"
#include "handset/FileStore.h"
#include "handset/internal/HostPaths.h"
#include "handset/Process.h"
#include "handset/Text.h"

extern char** environ;

namespace handset {

namespace {

// Reads exactly `size` bytes; false at end of input.
bool ReadFully(int fd, void* buffer, size_t size) {
  auto* p = static_cast<char*>(buffer);
  while (size > 0) {
    ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

uint32_t ErrorOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kErrorFileNotFound;
    case EACCES:
    case EPERM:
      return kErrorAccessDenied;
    case ENOMEM:
    case EAGAIN:
      return kErrorNotEnoughMemory;
    default:
      return kErrorGeneric;
  }
}

// The environment of the new process: ours, with the device, the program's own file,
// its command line and its creator set, and the store's "\Windows" first in the
// library path so that it binds the device's core library.
std::vector<std::string> ChildEnvironment(const std::u16string& image, const std::u16string& commandLine) {
  static const char* const kReplaced[] = {"HANDSET_DEVICE=", "HANDSET_IMAGE=", "HANDSET_CMDLINE=",
                                          "HANDSET_PARENT=", "LD_LIBRARY_PATH="};
  std::vector<std::string> env;
  std::string libraryPath;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    bool replaced = false;
    for (const char* prefix : kReplaced) {
      if (std::strncmp(*e, prefix, std::strlen(prefix)) == 0) replaced = true;
    }
    if (std::strncmp(*e, "LD_LIBRARY_PATH=", 16) == 0) libraryPath = *e + 16;
    if (!replaced) env.emplace_back(*e);
  }
  if (Device* device = Device::Current()) {
    env.push_back("HANDSET_DEVICE=" + device->Root().string());
    std::string windows = (device->Store() / "Windows").string();
    libraryPath = libraryPath.empty() ? windows : windows + ":" + libraryPath;
  }
  if (!libraryPath.empty()) env.push_back("LD_LIBRARY_PATH=" + libraryPath);
  env.push_back("HANDSET_IMAGE=" + Utf16ToUtf8(image));
  env.push_back("HANDSET_CMDLINE=" + Utf16ToUtf8(commandLine));
  env.push_back("HANDSET_PARENT=" + std::to_string(CurrentProcessId()));
  return env;
}

// Starts the program detached: an intermediate child forks the program and ends at
// once, so the program is never our child and never our zombie. The pipe carries the
// program's pid, then, only when exec failed, its errno.
std::optional<ProcessId> Spawn(const std::string& file, const std::vector<std::string>& args,
                               const std::vector<std::string>& env, const std::filesystem::path& console) {
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  // A device program has no terminal: it reads nothing and its output goes to the
  // device's console log, so that nobody waiting for our output waits for it too.
  int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int output = open(console.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (output < 0) output = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int pipefd[2];
  if (input < 0 || output < 0 || pipe2(pipefd, O_CLOEXEC) != 0) {
    if (input >= 0) close(input);
    if (output >= 0) close(output);
    SetLastError(kErrorNotEnoughMemory);
    return std::nullopt;
  }
  pid_t middle = fork();
  if (middle < 0) {
    close(input);
    close(output);
    close(pipefd[0]);
    close(pipefd[1]);
    SetLastError(kErrorNotEnoughMemory);
    return std::nullopt;
  }
  if (middle == 0) {
    // Only async-signal-safe calls from here to exec.
    setsid();
    pid_t program = fork();
    if (program == 0) {
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      struct sigaction dfl;
      std::memset(&dfl, 0, sizeof dfl);
      dfl.sa_handler = SIG_DFL;
      sigaction(SIGPIPE, &dfl, nullptr);
      sigaction(SIGCHLD, &dfl, nullptr);
      // The program itself tells its id, before any failure of its exec: written by the
      // middle process instead, the id could reach the creator after the failure.
      int32_t own = getpid();
      ssize_t told = write(pipefd[1], &own, sizeof own);
      (void)told;
      dup2(input, 0);
      dup2(output, 1);
      dup2(output, 2);
      // Descriptors the creator opened without close-on-exec are not handed on.
      syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
      execve(file.c_str(), argv.data(), envp.data());
      int error = errno;
      ssize_t ignored = write(pipefd[1], &error, sizeof error);
      (void)ignored;
      _exit(127);
    }
    _exit(program < 0 ? 1 : 0);
  }
  close(input);
  close(output);
  close(pipefd[1]);
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int32_t pid = -1;
  bool gotPid = ReadFully(pipefd[0], &pid, sizeof pid) && pid > 0;
  int execError = 0;
  bool execFailed = gotPid && ReadFully(pipefd[0], &execError, sizeof execError);
  close(pipefd[0]);
  if (!gotPid) {
    SetLastError(kErrorNotEnoughMemory);
    return std::nullopt;
  }
  if (execFailed) {
    SetLastError(ErrorOfErrno(execError));
    return std::nullopt;
  }
  return static_cast<ProcessId>(pid);
}

}  // namespace

std::optional<ProcessId> CreateProcess(std::u16string_view imagePath, std::u16string_view commandLine) {
  std::optional<std::filesystem::path> host = ResolvePath(imagePath);
  if (!host) return std::nullopt;
  struct stat st;
  if (stat(host->c_str(), &st) != 0) {
    SetLastError(ErrorOfErrno(errno));
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    SetLastError(kErrorAccessDenied);
    return std::nullopt;
  }
  std::optional<ProcessTable> table = ProcessTable::Open();
  std::optional<std::filesystem::path> run = RunFolder();
  if (!table || !run) return std::nullopt;
  // The table shows the file's own spelling, whatever case the caller used.
  std::u16string image(imagePath);
  if (Device::Current() != nullptr) {
    if (std::optional<std::u16string> exact = DevicePathOf(*host)) image = *exact;
  } else {
    image = Utf8ToUtf16(host->string());
  }
  std::vector<std::string> args{host->string()};
  if (!commandLine.empty()) args.push_back(Utf16ToUtf8(commandLine));
  if (faults::ShouldFail(faults::HostCall::kProcessCreate)) {
    SetLastError(kErrorNotEnoughMemory);
    return std::nullopt;
  }
  std::optional<ProcessId> pid = Spawn(host->string(), args, ChildEnvironment(image, std::u16string(commandLine)),
                                        *run / "console.log");
  if (!pid) return std::nullopt;

  // Registered here as well as by the program itself, so that it is in the table as
  // soon as this returns.
  if (std::optional<uint64_t> start = host::StartTime(*pid)) {
    ProcessRecord record;
    record.pid = *pid;
    record.parent = CurrentProcessId();
    record.startTime = *start;
    record.image = image;
    table->Register(record);
  }
  SetLastError(kErrorSuccess);
  return pid;
}

}  // namespace handset
