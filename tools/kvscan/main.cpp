// kvscan: the command-line scanner over the scan engine, for host files and folders.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ArchiveLimits.h"
#include "ArchiveReport.h"
#include "CIOFile.h"
#include "FolderWalk.h"
#include "HashDb.h"
#include "KillAction.h"
#include "ObjectScanner.h"
#include "ScanFlags.h"
#include "ScanRecord.h"
#include "ScanTarget.h"
#include "SignatureDb.h"
#include "VirusNameTable.h"
#include "handset/CommandLine.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Json.h"
#include "handset/Text.h"
#include "handset/Thread.h"

namespace {

// A positive count or size, with an optional K, M or G suffix (powers of 1024) when `size`.
bool ParseLimit(const std::string& text, bool size, uint64_t max, uint64_t& out) {
  char* end = nullptr;
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  unsigned long long n = std::strtoull(text.c_str(), &end, 10);
  std::string suffix = end;
  uint64_t unit = 1;
  if (size && (suffix == "K" || suffix == "k")) unit = 1ull << 10;
  else if (size && (suffix == "M" || suffix == "m")) unit = 1ull << 20;
  else if (size && (suffix == "G" || suffix == "g")) unit = 1ull << 30;
  else if (!suffix.empty()) return false;
  if (n == 0 || n > max / unit) return false;
  out = n * unit;
  return true;
}

// The action's code, or -1 for an unknown action.
int32_t ActionOf(const std::string& what) {
  if (what == "ignore") return KillAction::kIgnore;
  if (what == "clean") return KillAction::kClean;
  if (what == "delete") return KillAction::kDelete;
  return -1;
}

// A thread count: 0 (one per core) to 1024.
std::optional<unsigned> JobsOf(const std::string& text) {
  char* end = nullptr;
  unsigned long jobs = std::strtoul(text.c_str(), &end, 10);
  if (text.empty() || text[0] < '0' || text[0] > '9' || *end != 0 || jobs > 1024) return std::nullopt;
  return static_cast<unsigned>(jobs);
}

std::string CheckAction(const handset::CommandLineOption&, const std::string& what) {
  return ActionOf(what) >= 0 ? "" : "unknown action '" + what + "' (ignore, clean or delete)";
}
std::string CheckJobs(const handset::CommandLineOption&, const std::string& n) {
  return JobsOf(n) ? "" : "bad --jobs '" + n + "'";
}
template <bool kSize>
std::string CheckLimit(const handset::CommandLineOption& option, const std::string& n) {
  uint64_t v = 0;
  if (ParseLimit(n, kSize, kSize ? UINT64_MAX : UINT32_MAX, v)) return "";
  return std::string("--") + option.longName + " needs a " + (kSize ? "size" : "number") + " above 0, not '" + n + "'";
}

constexpr handset::CommandLineOption kOptions[] = {
    {"db", 'd', "DIR",
     "folder of TarvelDb.dat and TarvelDbInfo.dat, and of the hash\nsignatures TarvelDbHash.dat when it is there "
     "(default: the\nprogram's folder)"},
    {"action", 'a', "WHAT",
     "ignore (default), clean or delete: clean and delete both\nremove the infected file and differ only in the "
     "outcome\nreported",
     CheckAction},
    {"exe-only", 'e', nullptr, "scan only files whose path contains .exe, .dll, .EXE or .DLL"},
    {"jobs", 'j', "N", "scan with N threads (default 1; 0 = one per core)", CheckJobs},
    {"json", 0, nullptr, "one JSON object per detection and one for the summary"},
    {"no-archive", 0, nullptr, "match archives as plain files instead of looking inside them"},
    {"max-archive-size", 0, "N", "member data read from one archive file, nested archives\nincluded (default 100M)",
     CheckLimit<true>},
    {"max-member-size", 0, "N", "data of one member (default 25M)", CheckLimit<true>},
    {"max-members", 0, "N", "members of one archive file, nested ones included (default\n10000)",
     CheckLimit<false>},
    {"max-depth", 0, "N", "archive levels opened, the file itself being the first\n(default 3)",
     CheckLimit<false>},
    {"max-ratio", 0, "N", "inflation per compressed byte that stops a member of more\nthan 1M (default 1000)",
     CheckLimit<false>},
    {"verbose", 'v', nullptr, "also name the special files (FIFOs, sockets, devices) skipped"},
};

constexpr handset::CommandSyntax kSyntax = {
    .name = "kvscan",
    .synopsis = "[OPTIONS] PATH...",
    .summary = "Scans files and folders (recursively) for known viruses.",
    .options = kOptions,
    .details =
        "Archives (zip, cab, tar, tar.gz, gz, told by their content) are opened to the depth\n"
        "allowed; a find inside one is reported on the archive's path, and clean and delete\n"
        "remove the whole archive. Past a limit the rest of that archive is skipped, and\n"
        "encrypted or damaged members are skipped; each skip is reported, not counted as an\n"
        "error. Sizes take a K, M or G suffix (powers of 1024); a limit is never 0.\n"
        "Symbolic links inside folders are not followed; special files are never opened. Paths\n"
        "of 260 characters or more, and folders that cannot be listed, are skipped with an error.\n"
        "Exit status: 0 nothing found, 1 something found, 2 an error occurred.\n",
    .minOperands = 1,
    .missing = "no PATH to scan",
};

struct Options {
  std::string db;
  int32_t action = KillAction::kIgnore;
  bool executablesOnly = false;
  unsigned jobs = 1;
  bool json = false;
  bool verbose = false;
  ArchiveOptions archives;
  std::vector<std::string> paths;
};

// A path as the user reads it: "/" between names, control characters escaped.
std::string Display(std::u16string_view path) {
  std::u16string text(path);
  std::replace(text.begin(), text.end(), u'\\', u'/');
  return handset::TerminalText(text);
}

// A path as a JSON string literal, "/" between names. The literal is always valid UTF-8:
// a byte of a host name that is not UTF-8 is written as the escape of the lone surrogate
// that carries it (\udc80 to \udcff), which JSON readers that keep lone surrogates turn
// back into that byte; a backslash inside a host name is a plain backslash.
std::string JsonPath(std::u16string_view path) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  std::u16string run;  // characters waiting to be written as UTF-8
  auto flush = [&] {
    out += handset::Utf16ToUtf8(run);
    run.clear();
  };
  for (size_t i = 0; i < path.size(); ++i) {
    char16_t u = path[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF) {
      run += u;  // a character beyond U+FFFF, whatever its low half
      run += path[++i];
      continue;
    }
    if (u == u'\\') u = u'/';
    if (u == handset::kEscapedBackslash || u == u'"' || u < 0x20 || (u >= 0xDC80 && u <= 0xDCFF)) {
      flush();
      if (u == handset::kEscapedBackslash) {
        out += "\\\\";
      } else if (u == u'"') {
        out += "\\\"";
      } else {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
      }
    } else {
      run += u;
    }
  }
  flush();
  return out + "\"";
}

// A JSON string literal of the text.
std::string JsonString(const std::string& text) { return handset::JsonValue(text).Serialize(); }

const char* ActionName(int32_t action) {
  return action == KillAction::kClean ? "clean" : action == KillAction::kDelete ? "delete" : "ignore";
}

const char* OutcomeText(int32_t result) {
  switch (result) {
    case KillAction::kCleanSucceeded: return "Cleaned (removed).";
    case KillAction::kDeleteSucceeded: return "Removed.";
    case KillAction::kCleanFailed: return "Clean failed: the file could not be removed.";
    case KillAction::kDeleteFailed: return "Remove failed: the file could not be removed.";
    default: return "";
  }
}

const char* OutcomeWord(int32_t result) {
  switch (result) {
    case KillAction::kCleanSucceeded: return "cleaned";
    case KillAction::kDeleteSucceeded: return "removed";
    case KillAction::kCleanFailed: return "clean failed";
    case KillAction::kDeleteFailed: return "remove failed";
    default: return "ignored";
  }
}

// The options as the scan uses them; false with the exit status when the command ends here.
bool ParseOptions(int argc, char** argv, Options& o, int& exitCode) {
  handset::CommandLineArguments args = handset::ParseCommandLine(kSyntax, argc, argv);
  if (args.exitStatus) return (exitCode = *args.exitStatus), false;
  for (const handset::GivenOption& given : args.options) {
    const std::string name = given.option->longName;
    const std::string& value = given.value;
    uint64_t limit = 0;
    if (name.rfind("max-", 0) == 0) {
      const bool size = name == "max-archive-size" || name == "max-member-size";
      ParseLimit(value, size, size ? UINT64_MAX : UINT32_MAX, limit);
    }
    ArchiveLimits& l = o.archives.limits;
    if (name == "db") o.db = value;
    else if (name == "action") o.action = ActionOf(value);
    else if (name == "exe-only") o.executablesOnly = true;
    else if (name == "jobs") o.jobs = *JobsOf(value) == 0 ? handset::ProcessorCount() : *JobsOf(value);
    else if (name == "json") o.json = true;
    else if (name == "no-archive") o.archives.scan = false;
    else if (name == "max-archive-size") l.archiveBytes = limit;
    else if (name == "max-member-size") l.memberBytes = limit;
    else if (name == "max-members") l.members = static_cast<uint32_t>(limit);
    else if (name == "max-depth") l.depth = static_cast<uint32_t>(limit);
    else if (name == "max-ratio") l.ratio = static_cast<uint32_t>(limit);
    else if (name == "verbose") o.verbose = true;
  }
  o.paths = std::move(args.operands);
  return true;
}

// One scanned file, in walk order, or a path the walk could not or would not scan.
struct Result {
  std::u16string path;
  bool tooLong = false;  // not scanned: the path is too long for the handset
  bool moved = false;    // not scanned: its folder was replaced by another after it was listed
  bool special = false;  // not scanned: a FIFO, socket or device node
  uint32_t unlisted = 0; // not scanned: a folder whose listing failed with this error
  bool opened = false;
  bool infected = false;
  int32_t signatureIndex = -1;
  uint8_t hashKind = 0;  // ScanRecord's: 0, or 1 + HashDb::Kind for a hash find
  int32_t outcome = 0;
  std::u16string virusName;
  MemberChain member;                   // the member that carried the find, if one did
  std::vector<ArchiveSkipEntry> skips;  // what was skipped inside the archive
  uint32_t skipCount = 0;               // all skips, also those past the listed ones
};

// With several threads the walk itself is shared out: every folder is a task that lists
// its entries, and its files are scanned in chunks by whichever thread is free. The tasks
// form a tree in walk order, and the output follows that tree depth first, so it comes out
// in the same order as a walk on one thread.
class Scan : public IWalkSink {
 public:
  Scan(const Options& options, const SignatureDb& db, const VirusNameTable& names, const HashDb* hashes)
      : m_options(options), m_db(db), m_names(names), m_hashes(hashes), m_inline(db, names, hashes) {
    m_inline.SetArchiveOptions(options.archives);
  }

  void Run(const std::vector<std::u16string>& roots) {
    if (m_options.jobs <= 1) {
      ScanFlags flags;
      for (const std::u16string& root : roots) WalkFolder(root, flags, *this);
      return;
    }
    m_top.kind = Task::kFolder;
    m_top.done = true;
    for (const std::u16string& root : roots) {
      m_tasks.push_back(std::make_unique<Task>());
      m_tasks.back()->kind = Task::kFolder;
      m_tasks.back()->folder = root;
      m_top.parts.push_back(m_tasks.back().get());
      m_queue.push_back(m_tasks.back().get());
    }
    m_pending = m_queue.size();
    m_printing.push_back({&m_top, 0});
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < m_options.jobs; ++i) workers.emplace_back([this] { Work(); });
    for (std::thread& t : workers) t.join();
  }

  // The walk on one thread scans each file as it comes.
  void OnObject(std::u16string_view path) override {
    if (m_options.executablesOnly && !PassesExecutableFilter(path)) return;
    // One result reused for every file, so a file costs no allocation of its own.
    Result& r = m_current;
    r.path.assign(path);
    r.opened = r.infected = false;
    r.signatureIndex = -1;
    r.hashKind = 0;
    r.outcome = 0;
    r.virusName.clear();
    r.member.clear();
    r.skips.clear();
    r.skipCount = 0;
    Fill(m_inline, r);
    Print(r);
  }
  void OnTooLong(std::u16string_view path) override {
    Result r;
    r.path = path;
    r.tooLong = true;
    Print(r);
  }
  void OnUnlisted(std::u16string_view path, uint32_t error) override {
    Result r;
    r.path = path;
    r.unlisted = error;
    Print(r);
  }
  void OnSpecial(std::u16string_view path) override {
    Result r;
    r.path = path;
    r.special = true;
    Print(r);
  }

  int32_t scanned = 0;
  int32_t infected = 0;
  int32_t errors = 0;
  int32_t archiveSkips = 0;

 private:
  static constexpr size_t kChunk = 32;

  struct Task {
    enum Kind { kFolder, kFiles } kind = kFiles;
    // The folder to list (kFolder), or the one the files were listed in (kFiles; empty for
    // a file given as a root).
    std::u16string folder;
    // The folder as it was listed, for every task but the roots: the task is done only in
    // that folder, never in what its path leads to by the time a worker takes it.
    handset::FileId folderId;
    std::vector<Result> files;    // kFiles: the files to scan, then their results
    std::vector<Task*> parts;     // kFolder: its file chunks and subfolders, in walk order
    bool done = false;
  };

  // Lists one folder for a worker: files go into chunks, subfolders become tasks of their own.
  class FolderLister : public IWalkSink {
   public:
    FolderLister(const Options& options, std::vector<std::unique_ptr<Task>>& made)
        : m_options(options), m_made(made) {}
    void OnObject(std::u16string_view path) override {
      if (m_options.executablesOnly && !PassesExecutableFilter(path)) return;
      Chunk().files.emplace_back().path = path;
      if (m_chunk->files.size() >= kChunk) m_chunk = nullptr;
    }
    void OnTooLong(std::u16string_view path) override {
      Result& r = Chunk().files.emplace_back();
      r.path = path;
      r.tooLong = true;
    }
    void OnUnlisted(std::u16string_view path, uint32_t error) override {
      Result& r = Chunk().files.emplace_back();
      r.path = path;
      r.unlisted = error;
    }
    void OnSpecial(std::u16string_view path) override {
      Result& r = Chunk().files.emplace_back();
      r.path = path;
      r.special = true;
    }
    bool OnFolder(std::u16string_view path, unsigned depth) override {
      if (depth == 0) {
        m_folder = path;
        return true;
      }
      m_chunk = nullptr;
      Task& t = Make(Task::kFolder);
      t.folder = path;
      handset::GetFileId(path, t.folderId);  // the entry of the folder being listed
      return false;
    }

   private:
    Task& Chunk() {
      if (m_chunk == nullptr) {
        m_chunk = &Make(Task::kFiles);
        m_chunk->folder = m_folder;
        handset::GetFileId(m_folder, m_chunk->folderId);  // the folder being listed
      }
      return *m_chunk;
    }
    Task& Make(Task::Kind kind) {
      m_made.push_back(std::make_unique<Task>());
      m_made.back()->kind = kind;
      return *m_made.back();
    }
    const Options& m_options;
    std::vector<std::unique_ptr<Task>>& m_made;
    Task* m_chunk = nullptr;
    std::u16string m_folder;  // the folder being listed
  };

  void Fill(ObjectScanner& scanner, Result& r) {
    if (r.tooLong || r.special || r.unlisted != 0 || r.moved) return;
    ScanRecord record{};
    r.opened = scanner.Scan(r.path, ScanTarget::kFile, 0, m_options.action, record);
    r.infected = r.opened && record.infected;
    r.signatureIndex = record.signatureIndex;
    r.hashKind = record.hashKind;
    r.outcome = record.result;
    if (r.infected) r.virusName = record.virusName;
    if (record.archive != nullptr) {
      r.member = record.archive->found;
      r.skips = record.archive->skips;
      r.skipCount = record.archive->skipCount;
    }
  }

  void Work() {
    ObjectScanner scanner(m_db, m_names, m_hashes);
    scanner.SetArchiveOptions(m_options.archives);
    ScanFlags flags;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_ready.wait(lock, [this] { return !m_queue.empty() || m_pending == 0; });
      if (m_queue.empty()) return;
      Task* task = m_queue.front();
      m_queue.pop_front();
      lock.unlock();
      std::vector<std::unique_ptr<Task>> made;
      if (task->kind == Task::kFiles) {
        // The files of a chunk lie in one folder: held open, they are read and removed
        // relative to it, and only while it is still the folder they were listed in.
        std::optional<handset::FolderScope> folder;
        if (!task->folder.empty()) folder.emplace(task->folder);
        bool same = !folder || folder->Id().SameAs(task->folderId);
        for (Result& r : task->files) {
          r.moved = !same && !r.tooLong && !r.special && r.unlisted == 0;
          Fill(scanner, r);
        }
      } else if (!task->folderId.known) {
        FolderLister lister(m_options, made);
        WalkFolder(task->folder, flags, lister);
      } else {
        // A subfolder is listed from the folder held, and only while it is the one listed.
        handset::FolderScope folder(task->folder);
        FolderLister lister(m_options, made);
        if (folder.Id().SameAs(task->folderId)) {
          WalkFolder(task->folder, flags, lister);
        } else {
          lister.OnUnlisted(task->folder, handset::kErrorFileInvalid);
        }
      }
      lock.lock();
      for (std::unique_ptr<Task>& t : made) {
        task->parts.push_back(t.get());
        m_queue.push_back(t.get());
        m_tasks.push_back(std::move(t));
      }
      m_pending += made.size();
      task->done = true;
      --m_pending;
      PrintReady();
      if (!made.empty() || m_pending == 0) m_ready.notify_all();
    }
  }

  // Prints, depth first, every result whose turn has come.
  void PrintReady() {
    while (!m_printing.empty()) {
      auto& [task, next] = m_printing.back();
      if (!task->done) return;
      if (task->kind == Task::kFiles) {
        for (const Result& r : task->files) Print(r);
        task->files.clear();
        m_printing.pop_back();
      } else if (next < task->parts.size()) {
        m_printing.push_back({task->parts[next++], 0});
      } else {
        m_printing.pop_back();
      }
    }
  }

  void Print(const Result& r) {
    // Most files are clean and print nothing: their path is shown only when needed.
    struct ShownPath {
      const std::u16string& raw;
      std::string text;
      const char* c_str() {
        if (text.empty()) text = Display(raw);
        return text.c_str();
      }
    } path{r.path, {}};
    if (r.tooLong) {
      std::fprintf(stderr, "kvscan: %s: path too long (260 characters or more), skipped\n", path.c_str());
      ++errors;
      return;
    }
    if (r.moved) {
      std::fprintf(stderr, "kvscan: %s: its folder was replaced during the scan, skipped\n", path.c_str());
      ++errors;
      return;
    }
    if (r.unlisted != 0) {
      std::fprintf(stderr, "kvscan: %s: cannot list folder (%s), skipped\n", path.c_str(),
                   handset::ErrorText(r.unlisted).c_str());
      ++errors;
      return;
    }
    if (r.special) {
      if (!m_options.verbose) return;
      if (m_options.json) {
        std::printf("{\"path\":%s,\"skipped\":\"not a regular file\"}\n", JsonPath(r.path).c_str());
      } else {
        std::printf("%s: not a regular file (FIFO, socket or device), skipped\n", path.c_str());
      }
      return;
    }
    ++scanned;
    if (!r.opened) {
      std::fprintf(stderr, "kvscan: %s: cannot open file\n", path.c_str());
      ++errors;
      return;
    }
    PrintSkips(r, path.c_str());
    if (!r.infected) return;
    ++infected;
    if (m_options.json) {
      // A hash find names the digest that matched; it has no sampled signature's index.
      const char* hash = r.hashKind == 1 + HashDb::kMd5      ? "\"hash\":\"md5\","
                         : r.hashKind == 1 + HashDb::kSha256 ? "\"hash\":\"sha256\","
                                                             : "";
      std::printf("{\"path\":%s,\"virus\":%s,\"signature\":%d,%s%s\"action\":\"%s\",\"result\":\"%s\"}\n",
                  JsonPath(r.path).c_str(), JsonString(handset::Utf16ToUtf8(r.virusName)).c_str(), r.signatureIndex,
                  hash, JsonMember(r.member).c_str(), ActionName(m_options.action), OutcomeWord(r.outcome));
    } else {
      std::printf("%s: %s FOUND\n", path.c_str(), handset::TerminalText(r.virusName).c_str());
      if (m_options.action != KillAction::kIgnore) std::printf("%s: %s\n", path.c_str(), OutcomeText(r.outcome));
    }
  }

  // `"member":...,"chain":[...],` for a member chain; empty for none.
  static std::string JsonMember(const MemberChain& chain) {
    if (chain.empty()) return {};
    std::string text = "\"member\":" + JsonPath(chain.back()) + ",\"chain\":[";
    for (size_t i = 0; i < chain.size(); ++i) {
      if (i > 0) text += ',';
      text += JsonPath(chain[i]);
    }
    return text + "],";
  }

  // What was skipped inside an archive: one line each, on standard output (a skip is no
  // error), with a line for those past the listed ones.
  void PrintSkips(const Result& r, const char* shownPath) {
    archiveSkips += static_cast<int32_t>(r.skipCount);
    for (const ArchiveSkipEntry& skip : r.skips) {
      if (m_options.json) {
        std::string member = JsonMember(skip.chain);
        if (!member.empty()) member.pop_back();
        std::printf("{\"path\":%s,\"skipped\":\"%s\"%s%s}\n", JsonPath(r.path).c_str(), ArchiveSkipName(skip.reason),
                    member.empty() ? "" : ",", member.c_str());
      } else if (skip.chain.empty()) {
        std::printf("%s: archive skipped (%s)\n", shownPath, ArchiveSkipName(skip.reason));
      } else {
        std::string chain = Display(MemberChainText(skip.chain));
        std::printf("%s: %s: skipped in archive (%s)\n", shownPath, chain.c_str(), ArchiveSkipName(skip.reason));
      }
    }
    if (r.skipCount > r.skips.size()) {
      unsigned more = static_cast<unsigned>(r.skipCount - r.skips.size());
      if (m_options.json) {
        std::printf("{\"path\":%s,\"skipped_unlisted\":%u}\n", JsonPath(r.path).c_str(), more);
      } else {
        std::printf("%s: %u more skipped in archive\n", shownPath, more);
      }
    }
  }

  const Options& m_options;
  const SignatureDb& m_db;
  const VirusNameTable& m_names;
  const HashDb* m_hashes;
  ObjectScanner m_inline;
  Result m_current;  // the file being scanned by the walk on one thread
  std::mutex m_mutex;
  std::condition_variable m_ready;
  Task m_top;                                  // the roots, in the order given
  std::vector<std::unique_ptr<Task>> m_tasks;  // every task, owned here
  std::deque<Task*> m_queue;                   // tasks waiting for a worker
  size_t m_pending = 0;                        // tasks queued or being worked on
  std::vector<std::pair<Task*, size_t>> m_printing;  // the depth-first print position
};

std::string ProgramFolder() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

// Loads one database file: 0 loaded, 1 missing, 2 damaged.
template <typename Table>
int LoadTable(const std::u16string& folder, Table& table) {
  CIOFile file;
  if (!file.Open(folder + Table::kFileName, u"r")) return 1;
  return table.Load(file) ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A host tool: every path is a host path, whatever device the environment names.
  handset::Device::Use({});
  Options options;
  int exitCode = 0;
  if (!ParseOptions(argc, argv, options, exitCode)) return exitCode;
  auto start = std::chrono::steady_clock::now();

  std::string db = options.db.empty() ? ProgramFolder() : options.db;
  std::u16string folder = handset::Utf8ToUtf16(db);
  if (folder.empty() || (folder.back() != u'/' && folder.back() != u'\\')) folder += u'/';
  SignatureDb signatures;
  VirusNameTable names;
  for (int which = 0; which < 2; ++which) {
    int state = which == 0 ? LoadTable(folder, signatures) : LoadTable(folder, names);
    const char* file = which == 0 ? "TarvelDb.dat" : "TarvelDbInfo.dat";
    if (state == 1) {
      std::fprintf(stderr,
                   "kvscan: no database: cannot open %s/%s\n"
                   "Point --db at the folder of TarvelDb.dat and TarvelDbInfo.dat (kvscan --db DIR PATH...);\n"
                   "kvsig build --out DIR NAME=FILE... makes one, and tools/run.sh leaves test ones beside kvscan.\n",
                   db.c_str(), file);
      return 2;
    }
    if (state == 2) {
      std::fprintf(stderr, "kvscan: damaged database: %s/%s fails its integrity check\n", db.c_str(), file);
      return 2;
    }
  }
  // The hash signatures are optional: without the file the scan is the sampled one; a
  // damaged file is an error, and the scan goes on with the sampled signatures.
  HashDb hashes;
  bool hashDamaged = false;
  std::u16string hashPath = folder + HashDb::kFileName;
  if (handset::GetFileAttributes(hashPath) != handset::kInvalidAttributes) {
    CIOFile file;
    hashDamaged = !file.Open(hashPath, u"r") || !hashes.Load(file);
    if (hashDamaged) {
      std::fprintf(stderr,
                   "kvscan: damaged database: %s/TarvelDbHash.dat fails its integrity check; scanning with the "
                   "sampled signatures only\n",
                   db.c_str());
    }
  }
  auto loaded = std::chrono::steady_clock::now();

  Scan scan(options, signatures, names, hashDamaged ? nullptr : &hashes);
  if (hashDamaged) ++scan.errors;
  std::vector<std::u16string> roots;
  for (std::string path : options.paths) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::u16string root = handset::Utf8ToUtf16(path);
    if (handset::GetFileAttributes(root) == handset::kInvalidAttributes) {
      std::fprintf(stderr, "kvscan: %s: no such file or folder, or it cannot be read\n",
                   handset::TerminalText(root).c_str());
      ++scan.errors;
      continue;
    }
    roots.push_back(root);
  }
  scan.Run(roots);
  auto end = std::chrono::steady_clock::now();

  double seconds = std::chrono::duration<double>(end - start).count();
  double loadSeconds = std::chrono::duration<double>(loaded - start).count();
  if (options.json) {
    std::printf("{\"summary\":{\"known_viruses\":%zu,\"scanned_files\":%d,\"infected_files\":%d,"
                "\"errors\":%d,\"archive_skips\":%d,\"hash_signatures\":%zu,\"load_seconds\":%.6f,\"seconds\":%.6f}}\n",
                signatures.Count() + hashes.Count(), scan.scanned, scan.infected, scan.errors, scan.archiveSkips,
                hashes.Count(), loadSeconds, seconds);
  } else {
    std::printf("\n----------- SCAN SUMMARY -----------\n");
    std::printf("Known viruses: %zu\n", signatures.Count() + hashes.Count());
    std::printf("Scanned files: %d\n", scan.scanned);
    std::printf("Infected files: %d\n", scan.infected);
    if (scan.errors > 0) std::printf("Total errors: %d\n", scan.errors);
    if (scan.archiveSkips > 0) std::printf("Skipped in archives: %d\n", scan.archiveSkips);
    std::printf("Time: %.3f sec\n", seconds);
  }
  std::fflush(stdout);
  if (scan.errors > 0) return 2;
  return scan.infected > 0 ? 1 : 0;
}
