// Reading and writing the device's process table.
#include "ProcessTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "HostProcess.h"
#include "handset/internal/RunFolder.h"
#include "handset/Errors.h"
#include "handset/Text.h"
#include "handset/internal/HostCalls.h"

namespace handset {

namespace {

// Records of ended processes (and abandoned temporary files) older than this go.
constexpr auto kEndedRecordLifetime = std::chrono::seconds(60);

// The image goes last and without an ending line feed, because Parse takes everything after
// "image=" as the path, so a path holding '=' or a line feed survives. The exit line is written
// only once there is a code, so its absence marks a process that has not recorded one.
std::string Serialize(const ProcessRecord& r) {
  std::ostringstream out;
  out << "pid=" << r.pid << "\nparent=" << r.parent << "\nstart=" << r.startTime << "\n";
  if (r.exitCode) out << "exit=" << *r.exitCode << "\n";
  out << "image=" << Utf16ToUtf8(r.image);
  return out.str();
}

// 20 digits is the length of the largest 64-bit value, 18446744073709551615; a larger number of
// that length makes strtoull set errno, which is cleared first because success leaves it alone.
// "12a" stops at the 'a' and is refused, and so is "-5", which strtoull would wrap to a huge
// value.
std::optional<uint64_t> Number(const std::string& text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || text[0] == '-') return std::nullopt;
  return v;
}

// Lines before the image must each end in a line feed and hold a number, so a text cut off inside
// one of them is refused. Keys it does not know are skipped.
std::optional<ProcessRecord> Parse(const std::string& text) {
  ProcessRecord r;
  bool havePid = false, haveStart = false;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text.compare(pos, 6, "image=") == 0) {
      r.image = Utf8ToUtf16(text.substr(pos + 6));
      break;
    }
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) return std::nullopt;
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    size_t eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    std::string key = line.substr(0, eq);
    std::optional<uint64_t> value = Number(line.substr(eq + 1));
    if (!value) return std::nullopt;
    // A value too wide for a pid falls through unused: "pid=4294967296" leaves havePid false and
    // the whole record is refused.
    if (key == "pid" && *value <= 0xFFFFFFFFu) {
      r.pid = static_cast<ProcessId>(*value);
      havePid = true;
    } else if (key == "parent" && *value <= 0xFFFFFFFFu) {
      r.parent = static_cast<ProcessId>(*value);
    } else if (key == "start") {
      r.startTime = *value;
      haveStart = true;
    } else if (key == "exit" && *value <= 0xFFFFFFFFu) {
      r.exitCode = static_cast<uint32_t>(*value);
    }
  }
  if (!havePid || !haveStart) return std::nullopt;
  return r;
}

std::optional<ProcessRecord> ReadRecord(const std::filesystem::path& file) {
  // A record is small; anything larger is not one and is not read whole.
  constexpr size_t kMaxRecord = 16 * 1024;
  // O_NOFOLLOW makes the open fail on a symbolic link, so an entry has to be a file of the folder
  // itself.
  int fd = host::Open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  // The one byte beyond the limit tells the sizes apart: a file of 16384 bytes leaves it unfilled
  // and is parsed, a longer one fills it and is refused.
  std::string text(kMaxRecord + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = host::Read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  host::Close(fd);
  if (got > kMaxRecord) return std::nullopt;
  text.resize(got);
  return Parse(text);
}

}  // namespace

std::optional<ProcessTable> ProcessTable::Open() {
  std::optional<std::filesystem::path> run = RunFolder();
  if (!run) return std::nullopt;
  std::filesystem::path folder = *run / "procs";
  // EEXIST is the usual case, the folder having been made by an earlier call. When RunFolder
  // fails, it has set the last error already.
  if (host::Mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    SetLastError(kErrorPathNotFound);
    return std::nullopt;
  }
  return ProcessTable(folder);
}

// Process id, thread id and counter keep writers from sharing a name, and the leading dot keeps
// Live from reading the file as an entry. After success the caller owns the file and must rename
// or unlink it.
bool ProcessTable::WriteTemporary(const ProcessRecord& record, std::filesystem::path* tmp) const {
  static std::atomic<unsigned> counter{0};
  *tmp = folder_ / (".tmp-" + std::to_string(getpid()) + "-" + std::to_string(CurrentThreadId()) + "-" +
                    std::to_string(counter++));
  std::string text = Serialize(record);
  int fd = host::Open(tmp->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  bool ok = host::Write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // Close stands before the && so that the descriptor is closed even after a failed write; its own
  // result counts because some write errors appear only then.
  ok = host::Close(fd) == 0 && ok;
  if (!ok) {
    host::Unlink(tmp->c_str());
    SetLastError(kErrorWriteFault);
  }
  return ok;
}

bool ProcessTable::Register(const ProcessRecord& record) {
  std::filesystem::path tmp;
  if (!WriteTemporary(record, &tmp)) return false;
  std::filesystem::path entry = EntryPath(record.pid);
  // link() adds the entry only when there is none, so the creator and the process
  // itself can both register without one undoing the other's exit code.
  if (link(tmp.c_str(), entry.c_str()) == 0) {
    host::Unlink(tmp.c_str());
    return true;
  }
  // The name is taken. A record with the same start time is of this very process and stays, with
  // any exit code in it; a stale or unreadable one is replaced by the rename.
  std::optional<ProcessRecord> existing = ReadRecord(entry);
  if (existing && existing->startTime == record.startTime) {
    host::Unlink(tmp.c_str());
    return true;
  }
  bool ok = host::Rename(tmp.c_str(), entry.c_str()) == 0;
  if (!ok) {
    host::Unlink(tmp.c_str());
    SetLastError(kErrorWriteFault);
  }
  return ok;
}

bool ProcessTable::RecordExit(ProcessId pid, uint64_t startTime, uint32_t exitCode) {
  std::optional<ProcessRecord> existing = ReadRecord(EntryPath(pid));
  // The start time guards against a reused pid: the code of an ended process must not land in the
  // record of its successor.
  if (!existing || existing->startTime != startTime) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  if (existing->exitCode) return true;
  existing->exitCode = exitCode;
  std::filesystem::path tmp;
  if (!WriteTemporary(*existing, &tmp)) return false;
  // The rename swaps the whole record at once, so a reader finds either the old one or the one
  // with the code, not a half-written file.
  if (host::Rename(tmp.c_str(), EntryPath(pid).c_str()) != 0) {
    host::Unlink(tmp.c_str());
    SetLastError(kErrorWriteFault);
    return false;
  }
  return true;
}

std::optional<ProcessRecord> ProcessTable::Find(ProcessId pid) const {
  std::optional<ProcessRecord> r = ReadRecord(EntryPath(pid));
  // The name and the content must agree: a file named 12 that says pid=13 is no record of 12.
  if (r && r->pid != pid) return std::nullopt;
  return r;
}

bool ProcessTable::IsLive(const ProcessRecord& record) {
  // A process that has recorded its code counts as ended even if the host still runs its last
  // steps.
  return !record.exitCode && host::IsRunning(record.pid, record.startTime);
}

std::vector<ProcessRecord> ProcessTable::Live() {
  std::vector<ProcessRecord> live;
  std::error_code ec;
  auto now = std::filesystem::file_time_type::clock::now();
  for (auto it = std::filesystem::directory_iterator(folder_, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::filesystem::path& file = it->path();
    std::string name = file.filename().string();
    std::optional<ProcessRecord> record;
    if (name[0] != '.') record = ReadRecord(file);
    if (record && record->pid == Number(name).value_or(0) && IsLive(*record)) {
      live.push_back(std::move(*record));
      continue;
    }
    std::error_code e2;
    auto written = std::filesystem::last_write_time(file, e2);
    // Whatever is not live stays for 60 seconds after its last write. RecordExit writes a new
    // file, so for a recorded code the time runs from then, and waiters can still read it.
    if (!e2 && now - written > kEndedRecordLifetime) std::filesystem::remove(file, e2);
  }
  // Directory order is unspecified, and by name "10" would come before "9"; the pids are compared
  // as numbers.
  std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
  return live;
}

}  // namespace handset
