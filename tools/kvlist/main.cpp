// kvlist: a name-and-number list file (the call block list "Kvcfw.lst" or the SMS filter
// list "key.klt") to CSV and back, on host paths.
//
//   kvlist export FILE        prints the list as CSV (name, number)
//   kvlist import CSV FILE    writes the list from CSV; refused records are named by line
//
// Exit codes: 0 done, 1 the CSV was refused (nothing written), 2 usage or a file that
// cannot be read or written.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "ListCsv.h"
#include "handset/Text.h"

namespace {

int Usage(FILE* out) {
  std::fprintf(out,
               "usage: kvlist export FILE\n"
               "       kvlist import CSV FILE\n"
               "Prints a name-and-number list file (Kvcfw.lst, key.klt) as CSV with the header\n"
               "\"name,number\", or writes one from such CSV: a name has at most 23 characters, a\n"
               "number at most 19. A refused import names every refused line and writes nothing.\n");
  return out == stdout ? 0 : 2;
}

int Export(const char* file) {
  BlockList list;
  if (!list.LoadBlackList(handset::Utf8ToUtf16(file))) {
    std::fprintf(stderr, "kvlist: %s: cannot be read\n", file);
    return 2;
  }
  std::string csv = ListToCsv(list);
  std::fwrite(csv.data(), 1, csv.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 2;
}

int Import(const char* csvFile, const char* file) {
  std::ifstream in(csvFile, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kvlist: %s: cannot be read\n", csvFile);
    return 2;
  }
  std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CsvImport parsed = CsvToEntries(csv);
  if (!parsed.errors.empty()) {
    for (const std::string& e : parsed.errors) std::fprintf(stderr, "kvlist: %s: %s\n", csvFile, e.c_str());
    return 1;
  }
  BlockList list;
  list.LoadBlackList(handset::Utf8ToUtf16(file));  // a missing file is made; the path is what counts
  if (list.Path().empty()) {
    std::fprintf(stderr, "kvlist: %s: the path is too long\n", file);
    return 2;
  }
  list.ClearEntries();
  for (const BlockEntry& e : parsed.entries) list.AppendEntry(e);
  if (!list.SaveBlackList()) {
    std::fprintf(stderr, "kvlist: %s: cannot be written\n", file);
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return Usage(stdout);
  if (argc == 3 && std::strcmp(argv[1], "export") == 0) return Export(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "import") == 0) return Import(argv[2], argv[3]);
  return Usage(stderr);
}
