// kvscan: the command-line scanner over the scan engine, for host files and folders.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CIOFile.h"
#include "FolderWalk.h"
#include "KillAction.h"
#include "ObjectScanner.h"
#include "ScanFlags.h"
#include "ScanRecord.h"
#include "ScanTarget.h"
#include "SignatureDb.h"
#include "VirusNameTable.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace {

constexpr const char* kUsage =
    "Usage: kvscan [OPTIONS] PATH...\n"
    "Scans files and folders (recursively) for known viruses.\n"
    "\n"
    "  -d, --db DIR        folder of TarvelDb.dat and TarvelDbInfo.dat (default: the\n"
    "                      program's folder)\n"
    "  -a, --action WHAT   ignore (default), clean or delete: clean and delete both remove\n"
    "                      the infected file and differ only in the outcome reported\n"
    "  -e, --exe-only      scan only files whose path contains .exe, .dll, .EXE or .DLL\n"
    "  -j, --jobs N        scan with N threads (default 1; 0 = one per core)\n"
    "      --json          one JSON object per detection and one for the summary\n"
    "  -h, --help          this text\n"
    "\n"
    "Symbolic links inside folders are not followed. Paths of 260 characters or more are\n"
    "skipped with an error.\n"
    "Exit status: 0 nothing found, 1 something found, 2 an error occurred.\n";

struct Options {
  std::string db;
  int32_t action = KillAction::kIgnore;
  bool executablesOnly = false;
  unsigned jobs = 1;
  bool json = false;
  std::vector<std::string> paths;
};

int UsageError(const std::string& problem) {
  std::fprintf(stderr, "kvscan: %s\n", problem.c_str());
  std::fprintf(stderr, "Try 'kvscan --help'.\n");
  return 2;
}

std::string Display(std::u16string_view path) {
  std::string text = handset::Utf16ToUtf8(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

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

bool ParseOptions(int argc, char** argv, Options& o, int& exitCode) {
  bool endOfOptions = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string& out) {
      size_t eq = arg.find('=');
      if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
        out = arg.substr(eq + 1);
        return true;
      }
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    auto is = [&](const char* shortName, const char* longName) {
      if (arg == shortName || arg == longName) return true;
      std::string prefix = std::string(longName) + "=";
      return arg.rfind(prefix, 0) == 0;
    };
    if (endOfOptions || arg.empty() || arg[0] != '-' || arg == "-") {
      o.paths.push_back(arg);
    } else if (arg == "--") {
      endOfOptions = true;
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      exitCode = 0;
      return false;
    } else if (is("-d", "--db")) {
      if (!value(o.db)) return (exitCode = UsageError("--db needs a folder")), false;
    } else if (is("-a", "--action")) {
      std::string what;
      if (!value(what)) return (exitCode = UsageError("--action needs ignore, clean or delete")), false;
      if (what == "ignore") o.action = KillAction::kIgnore;
      else if (what == "clean") o.action = KillAction::kClean;
      else if (what == "delete") o.action = KillAction::kDelete;
      else return (exitCode = UsageError("unknown action '" + what + "' (ignore, clean or delete)")), false;
    } else if (arg == "-e" || arg == "--exe-only") {
      o.executablesOnly = true;
    } else if (is("-j", "--jobs")) {
      std::string n;
      char* end = nullptr;
      if (!value(n)) return (exitCode = UsageError("--jobs needs a number")), false;
      unsigned long jobs = std::strtoul(n.c_str(), &end, 10);
      if (n.empty() || *end != 0 || jobs > 1024) return (exitCode = UsageError("bad --jobs '" + n + "'")), false;
      o.jobs = jobs == 0 ? std::max(1u, std::thread::hardware_concurrency()) : static_cast<unsigned>(jobs);
    } else if (arg == "--json") {
      o.json = true;
    } else {
      return (exitCode = UsageError("unknown option '" + arg + "'")), false;
    }
  }
  if (o.paths.empty()) return (exitCode = UsageError("no PATH to scan")), false;
  return true;
}

// One scanned file, in walk order.
struct Result {
  std::u16string path;
  bool opened = false;
  bool infected = false;
  int32_t signatureIndex = -1;
  int32_t outcome = 0;
  std::u16string virusName;
};

class Scan : public IWalkSink {
 public:
  Scan(const Options& options, const SignatureDb& db, const VirusNameTable& names)
      : m_options(options), m_db(db), m_names(names), m_inline(db, names) {}

  void Run(const std::vector<std::u16string>& roots) {
    std::vector<std::thread> workers;
    if (m_options.jobs > 1) {
      for (unsigned i = 0; i < m_options.jobs; ++i) workers.emplace_back([this] { Work(); });
    }
    ScanFlags flags;
    for (const std::u16string& root : roots) WalkFolder(root, flags, *this);
    if (m_options.jobs > 1) {
      Hand();
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_walkDone = true;
      }
      m_ready.notify_all();
      for (std::thread& t : workers) t.join();
    }
  }

  void OnObject(std::u16string_view path) override {
    if (m_options.executablesOnly && !PassesExecutableFilter(path)) return;
    if (m_options.jobs <= 1) {
      Result r;
      r.path = path;
      Fill(m_inline, r);
      Print(r);
      return;
    }
    m_filling.emplace_back();
    m_filling.back().path = path;
    if (m_filling.size() >= kChunk) Hand();
  }

  void OnTooLong(std::u16string_view path) override {
    std::fprintf(stderr, "kvscan: %s: path too long (260 characters or more), skipped\n",
                 Display(path).c_str());
    ++errors;
  }

  int32_t scanned = 0;
  int32_t infected = 0;
  int32_t errors = 0;

 private:
  // Files go to the workers in chunks, so that the threads meet once per chunk, not once
  // per file.
  static constexpr size_t kChunk = 32;
  struct Chunk {
    size_t seq;
    std::vector<Result> results;
  };

  void Fill(ObjectScanner& scanner, Result& r) {
    ScanRecord record{};
    r.opened = scanner.Scan(r.path, ScanTarget::kFile, 0, m_options.action, record);
    r.infected = r.opened && record.infected;
    r.signatureIndex = record.signatureIndex;
    r.outcome = record.result;
    r.virusName = record.virusName;
  }

  void Hand() {
    if (m_filling.empty()) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_queue.push_back({m_handed++, std::move(m_filling)});
    }
    m_filling.clear();
    m_ready.notify_one();
  }

  // Workers take chunks in walk order; whoever completes the oldest unprinted chunk prints
  // every completed chunk from there on, so the output keeps the walk order.
  void Work() {
    ObjectScanner scanner(m_db, m_names);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_ready.wait(lock, [this] { return !m_queue.empty() || m_walkDone; });
      if (m_queue.empty()) return;
      Chunk chunk = std::move(m_queue.front());
      m_queue.pop_front();
      lock.unlock();
      for (Result& r : chunk.results) Fill(scanner, r);
      lock.lock();
      m_done.emplace(chunk.seq, std::move(chunk.results));
      for (auto it = m_done.find(m_printed); it != m_done.end(); it = m_done.find(m_printed)) {
        for (const Result& r : it->second) Print(r);
        m_done.erase(it);
        ++m_printed;
      }
    }
  }

  void Print(const Result& r) {
    ++scanned;
    std::string path = Display(r.path);
    if (!r.opened) {
      std::fprintf(stderr, "kvscan: %s: cannot open file\n", path.c_str());
      ++errors;
      return;
    }
    if (!r.infected) return;
    ++infected;
    std::string name = handset::Utf16ToUtf8(r.virusName);
    if (m_options.json) {
      std::printf("{\"path\":%s,\"virus\":%s,\"signature\":%d,\"action\":\"%s\",\"result\":\"%s\"}\n",
                  JsonString(path).c_str(), JsonString(name).c_str(), r.signatureIndex,
                  ActionName(m_options.action), OutcomeWord(r.outcome));
    } else {
      std::printf("%s: %s FOUND\n", path.c_str(), name.c_str());
      if (m_options.action != KillAction::kIgnore) std::printf("%s: %s\n", path.c_str(), OutcomeText(r.outcome));
    }
  }

  const Options& m_options;
  const SignatureDb& m_db;
  const VirusNameTable& m_names;
  ObjectScanner m_inline;
  std::vector<Result> m_filling;  // the chunk being filled by the walk
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<Chunk> m_queue;
  std::map<size_t, std::vector<Result>> m_done;
  size_t m_handed = 0;
  size_t m_printed = 0;
  bool m_walkDone = false;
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
      std::fprintf(stderr, "kvscan: no database: cannot open %s/%s\n", db.c_str(), file);
      return 2;
    }
    if (state == 2) {
      std::fprintf(stderr, "kvscan: damaged database: %s/%s fails its integrity check\n", db.c_str(), file);
      return 2;
    }
  }
  auto loaded = std::chrono::steady_clock::now();

  Scan scan(options, signatures, names);
  std::vector<std::u16string> roots;
  for (std::string path : options.paths) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::u16string root = handset::Utf8ToUtf16(path);
    if (handset::GetFileAttributes(root) == handset::kInvalidAttributes) {
      std::fprintf(stderr, "kvscan: %s: no such file or folder, or it cannot be read\n", path.c_str());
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
                "\"errors\":%d,\"load_seconds\":%.6f,\"seconds\":%.6f}}\n",
                signatures.Count(), scan.scanned, scan.infected, scan.errors, loadSeconds, seconds);
  } else {
    std::printf("\n----------- SCAN SUMMARY -----------\n");
    std::printf("Known viruses: %zu\n", signatures.Count());
    std::printf("Scanned files: %d\n", scan.scanned);
    std::printf("Infected files: %d\n", scan.infected);
    if (scan.errors > 0) std::printf("Total errors: %d\n", scan.errors);
    std::printf("Time: %.3f sec\n", seconds);
  }
  std::fflush(stdout);
  if (scan.errors > 0) return 2;
  return scan.infected > 0 ? 1 : 0;
}
