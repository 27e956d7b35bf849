// The calling process: its id, its program file, its command line, its start and its end.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "HostProcess.h"
#include "handset/internal/ProcessStartup.h"
#include "ProcessTable.h"
#include "handset/Device.h"
#include "handset/FileStore.h"
#include "handset/internal/HostPaths.h"
#include "handset/Process.h"
#include "handset/Text.h"

namespace handset {

namespace {

struct ProgramInfo {
  bool known = false;
  std::u16string image;        // device path, or host path outside a device
  std::u16string commandLine;
  bool registered = false;
  uint64_t startTime = 0;
};

std::mutex infoLock;
ProgramInfo info;

std::filesystem::path OwnExecutable() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The program file's device path when this process runs from the current device's store.
std::optional<std::u16string> ImageInStore(const char* claimed) {
  if (Device::Current() == nullptr) return std::nullopt;
  std::filesystem::path exe = OwnExecutable();
  std::optional<std::u16string> own = DevicePathOf(exe);
  if (!own) return std::nullopt;
  // The creator's spelling is kept when it names this very file.
  if (claimed != nullptr && *claimed == '\\') {
    std::u16string path = Utf8ToUtf16(claimed);
    std::optional<std::filesystem::path> host = ResolvePath(path);
    if (host && SameFile(*host, exe)) return path;
  }
  return own;
}

std::u16string HostCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  size_t first = all.find('\0');
  if (first == std::string::npos) return {};
  std::string rest = all.substr(first + 1);
  if (!rest.empty() && rest.back() == '\0') rest.pop_back();
  for (char& c : rest) {
    if (c == '\0') c = ' ';
  }
  return Utf8ToUtf16(rest);
}

const ProgramInfo& Info() {
  std::lock_guard lock(infoLock);
  if (!info.known) {
    info.known = true;
    std::optional<std::u16string> image = ImageInStore(nullptr);
    info.image = image ? *image : Utf8ToUtf16(OwnExecutable().string());
    info.commandLine = HostCommandLine();
  }
  return info;
}

std::optional<ProcessId> ParseId(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 10);
  if (*end != '\0' || v > 0xFFFFFFFFul) return std::nullopt;
  return static_cast<ProcessId>(v);
}

}  // namespace

ProcessId CurrentProcessId() { return static_cast<ProcessId>(getpid()); }

std::optional<int> AnswerHostStart(int argc, char** argv) {
  if (std::getenv("HANDSET_IMAGE") != nullptr || ImageInStore(nullptr)) return std::nullopt;
  std::string name = argc > 0 ? argv[0] : "program";
  name = name.substr(name.find_last_of('/') + 1);
  const std::string usage =
      "Usage: handset run DEVICEPATH [ARGUMENTS]\n" + name +
      " is a program of the handset: it runs on a device, from the device's store, where the\n"
      "installer or 'handset push' puts it; 'handset run' and the handset's own programs start\n"
      "it there. Started from a folder of the host it does nothing.\n"
      "\n"
      "Options:\n"
      "  -h, --help            show this help and exit\n";
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--help" || first == "-h") {
    std::fputs(usage.c_str(), stdout);
    return 0;
  }
  if (first.size() > 1 && first[0] == '-') {
    std::fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help'.\n", name.c_str(), first.c_str(), name.c_str());
  } else {
    std::fputs(usage.c_str(), stderr);
  }
  return 2;
}

std::u16string StartProgram(int argc, char** argv) {
  const char* claimedImage = std::getenv("HANDSET_IMAGE");
  const char* claimedLine = std::getenv("HANDSET_CMDLINE");
  std::optional<ProcessId> claimedParent = ParseId(std::getenv("HANDSET_PARENT"));
  std::lock_guard lock(infoLock);
  info.known = true;
  std::optional<std::u16string> image = ImageInStore(claimedImage);
  info.image = image ? *image : Utf8ToUtf16(OwnExecutable().string());
  if (claimedLine != nullptr) {
    info.commandLine = Utf8ToUtf16(claimedLine);
  } else {
    std::string joined;
    for (int i = 1; i < argc; ++i) {
      if (i > 1) joined += ' ';
      joined += argv[i];
    }
    info.commandLine = Utf8ToUtf16(joined);
  }
  // What was meant for this process is not handed on to programs it starts another way.
  unsetenv("HANDSET_IMAGE");
  unsetenv("HANDSET_CMDLINE");
  unsetenv("HANDSET_PARENT");

  std::optional<uint64_t> start = host::StartTime(CurrentProcessId());
  std::optional<ProcessTable> table = ProcessTable::Open();
  if (start && table) {
    info.startTime = *start;
    if (image) {
      ProcessRecord record;
      record.pid = CurrentProcessId();
      record.startTime = *start;
      record.image = *image;
      if (claimedParent) {
        record.parent = *claimedParent;
      } else if (auto parent = table->Find(static_cast<ProcessId>(getppid())); parent && ProcessTable::IsLive(*parent)) {
        record.parent = parent->pid;
      }
      info.registered = table->Register(record);
    } else {
      // A host program started through the platform was registered by its creator.
      std::optional<ProcessRecord> mine = table->Find(CurrentProcessId());
      info.registered = mine && mine->startTime == *start;
    }
  }
  return info.commandLine;
}

void FinishProgram(uint32_t exitCode) {
  bool registered;
  uint64_t start;
  {
    std::lock_guard lock(infoLock);
    registered = info.registered;
    start = info.startTime;
  }
  if (!registered) return;
  if (std::optional<ProcessTable> table = ProcessTable::Open()) table->RecordExit(CurrentProcessId(), start, exitCode);
}

std::u16string GetModuleFileName() { return Info().image; }

std::u16string GetProgramFolder() {
  std::u16string image = Info().image;
  size_t cut = image.find_last_of(image.starts_with(u"\\") ? u"\\" : u"/\\");
  return cut == std::u16string::npos ? std::u16string() : image.substr(0, cut + 1);
}

std::u16string GetCommandLine() { return Info().commandLine; }

void ExitProcess(uint32_t exitCode) {
  FinishProgram(exitCode);
  std::fflush(nullptr);
  // Other threads may still run; leaving without the static destructors keeps them from
  // using objects torn down under them.
  _exit(static_cast<int>(exitCode & 0xFF));
}

}  // namespace handset
