// kvlist: a name-and-number list file (the call block list "Kvcfw.lst" or the SMS filter
// list "key.klt") to CSV and back, on host paths.
//
//   kvlist export FILE        prints the list as CSV (name, number)
//   kvlist import CSV FILE    writes the list from CSV; refused records are named by line
//
// Exit codes: 0 done, 1 the CSV was refused (nothing written), 2 usage or a file that
// cannot be read or written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ListCsv.h"
#include "handset/CommandLine.h"
#include "handset/Text.h"

namespace {

// A file name as given, for a message: nothing in it reaches the terminal raw.
std::string Shown(const char* name) { return handset::TerminalText(handset::Utf8ToUtf16(name)); }

constexpr handset::CommandSyntax kExport = {
    .name = "kvlist export",
    .synopsis = "FILE",
    .summary = "Prints the name-and-number list file FILE (Kvcfw.lst, key.klt) as CSV with the\n"
               "header \"name,number\".",
    .options = {},
    .minOperands = 1,
    .maxOperands = 1,
    .brief = "print a list file as CSV",
};
constexpr handset::CommandSyntax kImport = {
    .name = "kvlist import",
    .synopsis = "CSV FILE",
    .summary = "Writes the list file FILE from CSV with the header \"name,number\": a name has at\n"
               "most 23 characters, a number at most 19; the list editor's rules hold (no control\n"
               "characters, a number of digits, \"*\", \"#\" and \"+\", a range such as \"0108*\",\n"
               "each number once). A refused import names every refused line and writes nothing.",
    .options = {},
    .minOperands = 2,
    .maxOperands = 2,
    .brief = "write a list file from CSV",
};
constexpr const handset::CommandSyntax* kCommands[] = {&kExport, &kImport};
constexpr handset::SubcommandSet kKvlist = {
    .name = "kvlist",
    .summary = "Turns a name-and-number list file (Kvcfw.lst, key.klt) into CSV and back.",
    .subcommands = kCommands,
    .details = "Export puts an apostrophe before a text beginning \"=\", \"+\", \"-\" or \"@\", and import\n"
               "takes it off.\n"
               "Exit status: 0 done, 1 the CSV was refused (nothing written), 2 a usage error or a\n"
               "file that cannot be read or written.",
};

int Export(const char* file) {
  BlockList list;
  if (!list.LoadBlackList(handset::Utf8ToUtf16(file))) {
    std::fprintf(stderr, "kvlist: %s: cannot be read\n", Shown(file).c_str());
    return 2;
  }
  std::string csv = ListToCsv(list);
  std::fwrite(csv.data(), 1, csv.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 2;
}

// A list of that size holds far more entries than a handset's list ever does.
constexpr off_t kMaxCsvBytes = 8 << 20;

// The whole of a regular file of at most kMaxCsvBytes; nullopt, with the reason on
// standard error, for anything else (a device such as /dev/zero, a FIFO, a folder, a file
// too large), which is never read or waited on.
std::optional<std::string> ReadCsvFile(const char* csvFile) {
  // Opened without waiting: a FIFO would hold the open until a writer came.
  int fd = ::open(csvFile, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  const char* why = nullptr;
  if (fd < 0) {
    const int error = errno;
    std::fprintf(stderr, "kvlist: %s: cannot be read (%s)\n", Shown(csvFile).c_str(), std::strerror(error));
    return std::nullopt;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "is not a regular file";
  } else if (st.st_size > kMaxCsvBytes) {
    why = "is larger than 8 MiB";
  }
  std::string csv;
  if (why == nullptr) {
    // Read to its end, but never beyond the bound: the file may grow while it is read.
    csv.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = "cannot be read";
        break;
      }
      if (n == 0) break;
      csv.append(buffer, static_cast<size_t>(n));
      if (csv.size() > static_cast<size_t>(kMaxCsvBytes)) {
        why = "is larger than 8 MiB";
        break;
      }
    }
  }
  ::close(fd);
  if (why != nullptr) {
    std::fprintf(stderr, "kvlist: %s: %s\n", Shown(csvFile).c_str(), why);
    return std::nullopt;
  }
  return csv;
}

int Import(const char* csvFile, const char* file) {
  std::optional<std::string> csv = ReadCsvFile(csvFile);
  if (!csv) return 2;
  CsvImport parsed = CsvToEntries(*csv);
  if (!parsed.errors.empty()) {
    for (const std::string& e : parsed.errors) std::fprintf(stderr, "kvlist: %s: %s\n", Shown(csvFile).c_str(), e.c_str());
    return 1;
  }
  BlockList list;
  list.LoadBlackList(handset::Utf8ToUtf16(file));  // a missing file is made; the path is what counts
  if (list.Path().empty()) {
    std::fprintf(stderr, "kvlist: %s: the path is too long\n", Shown(file).c_str());
    return 2;
  }
  list.ClearEntries();
  for (const BlockEntry& e : parsed.entries) list.AppendEntry(e);
  if (!list.SaveBlackList()) {
    std::fprintf(stderr, "kvlist: %s: cannot be written\n", Shown(file).c_str());
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  handset::SubcommandArguments command = handset::ParseSubcommandLine(kKvlist, argc, argv);
  if (command.exitStatus) return *command.exitStatus;
  const std::vector<std::string>& operands = command.arguments.operands;
  if (command.subcommand == &kExport) return Export(operands[0].c_str());
  return Import(operands[0].c_str(), operands[1].c_str());
}
