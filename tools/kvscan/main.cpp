// kvscan: the command-line scanner over the scan engine, for host files and folders. This
// file reads the options and runs the engine's lifecycle (load the databases, scan, report
// the summary); the walk and the reports have files of their own.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CIOFile.h"
#include "FindDestination.h"
#include "HashDb.h"
#include "KvscanOptions.h"
#include "OrderedScanWalk.h"
#include "ScanReport.h"
#include "SignatureDb.h"
#include "VirusNameTable.h"
#include "handset/CommandLine.h"
#include "handset/Device.h"
#include "handset/FileStore.h"
#include "handset/Text.h"
#include "handset/Thread.h"

namespace {

// A positive count or size, with an optional K, M or G suffix (powers of 1024) when `size`.
bool ParseLimit(const std::string& text, bool size, uint64_t max, uint64_t& out) {
  char* end = nullptr;
  // strtoull by itself would accept leading blanks and a sign, and would turn "-1" into a huge
  // positive number; requiring a digit first rules both out.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  unsigned long long n = std::strtoull(text.c_str(), &end, 10);
  // What follows the digits, up to the end of the text: "25M" leaves n at 25 and the suffix "M",
  // while "25" leaves an empty suffix.
  std::string suffix = end;
  uint64_t unit = 1;
  // The whole suffix must match, so "5T" and "10MB" fall through to the refusal below, as does a
  // suffix on a plain count, where size is false.
  if (size && (suffix == "K" || suffix == "k")) unit = 1ull << 10;
  else if (size && (suffix == "M" || suffix == "m")) unit = 1ull << 20;
  else if (size && (suffix == "G" || suffix == "g")) unit = 1ull << 30;
  else if (!suffix.empty()) return false;
  // Dividing max instead of multiplying n keeps the test itself from overflowing. "25M" compares
  // 25 with max / 1048576 and then yields 26214400. For counts, max is UINT32_MAX, which is why
  // ParseOptions can narrow them to 32 bits without loss.
  if (n == 0 || n > max / unit) return false;
  out = n * unit;
  return true;
}

// The action's code, or -1 for an unknown action.
int32_t ActionOf(const std::string& what) {
  // The match is exact and case-sensitive. CheckAction takes a negative result as unknown, so the
  // codes returned here have to stay at 0 or above.
  if (what == "ignore") return KillAction::kIgnore;
  if (what == "clean") return KillAction::kClean;
  if (what == "delete") return KillAction::kDelete;
  return -1;
}

// A thread count: 0 (one per core) to 1024.
std::optional<unsigned> JobsOf(const std::string& text) {
  char* end = nullptr;
  unsigned long jobs = std::strtoul(text.c_str(), &end, 10);
  // The digit test refuses blanks and signs, and *end refuses trailing text such as "4x". A number
  // too large for strtoul comes back as ULONG_MAX, which the bound of 1024 also refuses.
  if (text.empty() || text[0] < '0' || text[0] > '9' || *end != 0 || jobs > 1024) return std::nullopt;
  return static_cast<unsigned>(jobs);
}

// The check functions of the option table share one convention: an empty string accepts the value,
// and other text is the message for the user.
std::string CheckAction(const handset::CommandLineOption&, const std::string& what) {
  return ActionOf(what) >= 0 ? "" : "unknown action '" + what + "' (ignore, clean or delete)";
}
// This tests whether the optional holds a value, not the value itself, so "0" passes.
std::string CheckJobs(const handset::CommandLineOption&, const std::string& n) {
  return JobsOf(n) ? "" : "bad --jobs '" + n + "'";
}
// kSize is a template parameter rather than an argument so that both variants have the plain
// signature the option table stores. The bounds must stay the same as those ParseOptions uses when
// it parses the text again.
template <bool kSize>
std::string CheckLimit(const handset::CommandLineOption& option, const std::string& n) {
  uint64_t v = 0;
  if (ParseLimit(n, kSize, kSize ? UINT64_MAX : UINT32_MAX, v)) return "";
  return std::string("--") + option.longName + " needs a " + (kSize ? "size" : "number") + " above 0, not '" + n + "'";
}

// Each row gives the long name, the short letter or 0, the name of the value or nullptr for a
// flag, the help text and, where needed, a check. ParseOptions selects by long name, so a row
// added here has no effect until a branch there handles it.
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
    {"move", 0, "DIR",
     "move each infected file into DIR (made when missing) under its\nname, or with a number before its extension "
     "when DIR holds\nthat name already; not with --action"},
    {"copy", 0, "DIR", "copy each infected file into DIR the same way; the file\nstays, unless --action removes it after the copy"},
};

// The details restate rules that live in code elsewhere, such as the exit status at the end of
// main and the path length in ScanReport::Add, so a change there needs a change here. minOperands
// makes a command without a path end with the text in missing.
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
        "A file that --move or --copy cannot move or copy is reported with the reason and counted\n"
        "as an error; the folder DIR itself is not scanned.\n"
        "Symbolic links inside folders are not followed; special files are never opened. Paths\n"
        "of 260 characters or more, and folders that cannot be listed, are skipped with an error.\n"
        "Exit status: 0 nothing found, 1 something found, 2 an error occurred.\n",
    .minOperands = 1,
    .missing = "no PATH to scan",
};

// The options as the scan uses them; false with the exit status when the command ends here.
bool ParseOptions(int argc, char** argv, KvscanOptions& o, int& exitCode) {
  handset::CommandLineArguments args = handset::ParseCommandLine(kSyntax, argc, argv);
  // A status is set when the command line has already been dealt with, as for --help or a bad
  // option. The comma expression stores it for main and then returns false.
  if (args.exitStatus) return (exitCode = *args.exitStatus), false;
  // Values are applied in the order of args.options, so a later entry replaces an earlier one of
  // the same name.
  for (const handset::GivenOption& given : args.options) {
    const std::string name = given.option->longName;
    const std::string& value = given.value;
    uint64_t limit = 0;
    // rfind with position 0 can match at the start only, which makes this a prefix test for the
    // five limits. size must agree with the CheckLimit variant in the option's row.
    if (name.rfind("max-", 0) == 0) {
      const bool size = name == "max-archive-size" || name == "max-member-size";
      // The return value is not needed: CheckLimit has already accepted the same text under the
      // same bounds.
      ParseLimit(value, size, size ? UINT64_MAX : UINT32_MAX, limit);
    }
    ArchiveLimits& l = o.archives.limits;
    // The values of action and jobs have passed their checks by now, which is what permits
    // dereferencing JobsOf. "--jobs 0" is replaced by the processor count here, so the walk
    // receives the number of threads itself.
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
    else if (name == "move") o.moveTo = value;
    else if (name == "copy") o.copyTo = value;
  }
  // A move takes the file away already; what an action would do after it is nothing.
  if (args.Has("move") && args.Has("action")) {
    // The test asks whether --action was given, not what it says, so even "--action ignore" with
    // --move is refused.
    exitCode = handset::CommandLineError(kSyntax, "--move and --action cannot be used together");
    return false;
  }
  if (args.Has("move") && args.Has("copy")) {
    exitCode = handset::CommandLineError(kSyntax, "--move and --copy cannot be used together");
    return false;
  }
  // An empty moveTo or copyTo means "no destination" to main, so an empty folder name would
  // silently turn into a plain scan. It is refused here instead.
  for (const char* option : {"move", "copy"}) {
    // Has comes first because Value is dereferenced, which needs the option to be present.
    if (args.Has(option) && args.Value(option)->empty()) {
      exitCode = handset::CommandLineError(kSyntax, std::string("--") + option + " needs a folder");
      return false;
    }
  }
  o.paths = std::move(args.operands);
  return true;
}

// Resolving /proc/self/exe gives the folder of the real binary, even when kvscan was started
// through a symbolic link or found on PATH. If the link cannot be read, the current folder is
// used.
std::string ProgramFolder() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

// Loads one database file: 0 loaded, 1 missing, 2 damaged.
template <typename Table>
int LoadTable(const std::u16string& folder, Table& table) {
  CIOFile file;
  // The file name is appended as it stands, so folder must already end in a separator; main sees
  // to that.
  if (!file.Open(folder + Table::kFileName, u"r")) return 1;
  return table.Load(file) ? 0 : 2;
}

}  // namespace

// Failures before the walk (options, a missing or damaged main database, no destination folder)
// return at once, with nothing scanned. From the creation of the report on, errors are counted
// there and the run continues to its summary.
int main(int argc, char** argv) {
  // A host tool: every path is a host path, whatever device the environment names.
  handset::Device::Use({});
  KvscanOptions options;
  int exitCode = 0;
  if (!ParseOptions(argc, argv, options, exitCode)) return exitCode;
  // The clock starts after the options are parsed, so the reported time includes loading the
  // databases.
  auto start = std::chrono::steady_clock::now();

  std::string db = options.db.empty() ? ProgramFolder() : options.db;
  std::u16string folder = handset::Utf8ToUtf16(db);
  // The loaders join folder and file name without a separator of their own: "db" becomes "db/" and
  // then "db/TarvelDb.dat". A backslash at the end counts as a separator too.
  if (folder.empty() || (folder.back() != u'/' && folder.back() != u'\\')) folder += u'/';
  SignatureDb signatures;
  VirusNameTable names;
  // The two tables have different types, so a loop over an index shares the messages between them.
  // Both are required, and the first that fails ends the run.
  for (int which = 0; which < 2; ++which) {
    int state = which == 0 ? LoadTable(folder, signatures) : LoadTable(folder, names);
    const char* file = which == 0 ? "TarvelDb.dat" : "TarvelDbInfo.dat";
    if (state == 1) {
      std::fprintf(stderr,
                   "kvscan: no database: cannot open %s/%s\n"
                   "Point --db at the folder of TarvelDb.dat and TarvelDbInfo.dat (kvscan --db DIR PATH...);\n"
                   "kvsig build --out DIR NAME=FILE... makes one, and the build leaves test ones beside kvscan.\n",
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
  // Only damage is singled out. A missing file leaves this false, and the walk then gets a table
  // without signatures.
  const bool hashDamaged = hashes.LoadFile(folder + HashDb::kFileName) == HashDb::FileLoad::kDamaged;
  if (hashDamaged) {
    std::fprintf(stderr,
                 "kvscan: damaged database: %s/TarvelDbHash.dat fails its integrity check; scanning with the "
                 "sampled signatures only\n",
                 db.c_str());
  }
  // Taken before the destination folder is made, so loadSeconds covers the databases alone.
  auto loaded = std::chrono::steady_clock::now();

  // The folder of --move or --copy is made before anything is scanned.
  std::optional<FindDestination> destination;
  // ParseOptions has refused --move together with --copy, so at most one of the two names is set.
  if (!options.moveTo.empty() || !options.copyTo.empty()) {
    const bool move = !options.moveTo.empty();
    const std::string& dir = move ? options.moveTo : options.copyTo;
    // The walk keeps a pointer to this object. It is declared before the walk and so outlives it.
    destination.emplace(move ? FindDestination::kMove : FindDestination::kCopy, handset::Utf8ToUtf16(dir));
    std::string reason;
    // Without its folder every move or copy would fail, so the run stops before a file is touched.
    if (!destination->Prepare(reason)) {
      std::fprintf(stderr, "kvscan: %s: cannot make the folder for --%s (%s)\n",
                   handset::TerminalText(handset::Utf8ToUtf16(dir)).c_str(), move ? "move" : "copy", reason.c_str());
      return 2;
    }
  }

  std::unique_ptr<ScanReport> report = MakeScanReport(options);
  // The walk stores references to the options, tables and report, which must therefore be declared
  // before it. After a damaged load it gets a null pointer in place of the hash table, which
  // leaves the sampled signatures.
  OrderedScanWalk walk(options, signatures, names, hashDamaged ? nullptr : &hashes, *report,
                       destination ? &*destination : nullptr);
  // The damage was noticed before there was a report to count it in; counting it now makes the
  // exit status 2.
  if (hashDamaged) report->AddError();
  std::vector<std::u16string> roots;
  // The path is copied because trailing slashes are cut from it: "tree//" becomes "tree", while
  // "/" stays, since one character is always kept.
  for (std::string path : options.paths) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::u16string root = handset::Utf8ToUtf16(path);
    // A root that cannot be read is counted and left out, and the remaining roots are still
    // scanned.
    if (handset::GetFileAttributes(root) == handset::kInvalidAttributes) {
      std::fprintf(stderr, "kvscan: %s: no such file or folder, or it cannot be read\n",
                   handset::TerminalText(root).c_str());
      report->AddError();
      continue;
    }
    roots.push_back(root);
  }
  walk.Run(roots);
  auto end = std::chrono::steady_clock::now();

  ScanSummary summary;
  // With 503 sampled and 3 hash signatures the summary says 506 known viruses, of which
  // hashSignatures is 3.
  summary.knownViruses = signatures.Count() + hashes.Count();
  summary.hashSignatures = hashes.Count();
  summary.loadSeconds = std::chrono::duration<double>(loaded - start).count();
  summary.seconds = std::chrono::duration<double>(end - start).count();
  report->Summary(summary);
  std::fflush(stdout);
  // Errors outrank finds: a run with both returns 2, so a caller must read the output to learn
  // whether something was found.
  if (report->Errors() > 0) return 2;
  return report->Infected() > 0 ? 1 : 0;
}
