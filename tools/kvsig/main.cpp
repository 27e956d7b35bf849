// kvsig: builds, lists and verifies signature database pairs (TarvelDb.dat, TarvelDbInfo.dat).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CIOFile.h"
#include "DbTrailer.h"
#include "DbWriter.h"
#include "Matcher.h"
#include "SignatureDb.h"
#include "VirusNameTable.h"
#include "handset/Device.h"
#include "handset/Text.h"

namespace {

// Turns a command line into one of three jobs on a signature database folder: building the pair of
// files, printing their contents, or checking their trailers. The entry point picks the job and
// passes on the remaining arguments, and a malformed command line ends in the usage text. Building
// gathers all samples first, feeds them to one builder, adds the filler and writes last, so a bad
// argument or unreadable sample stops it before Write is called. The exit code is 0 for success, 1
// when verification finds a bad file and 2 for other failures.
constexpr const char* kUsage =
    "Usage: kvsig build --out DIR [--filler N --seed S] [--list FILE] NAME=FILE...\n"
    "       kvsig list DIR\n"
    "       kvsig verify DIR\n"
    "\n"
    "build   writes TarvelDb.dat and TarvelDbInfo.dat into DIR, one signature per sample\n"
    "        FILE named NAME (\"part1.part2.part3\"), then N random filler signatures;\n"
    "        --list FILE reads further NAME=FILE lines from FILE\n"
    "list    prints every signature: index, four offsets and CRCs, the composed name\n"
    "verify  checks the trailers of both files\n";

// Returns the exit code 2 so that callers can write "return Usage(...)". A null problem prints the
// usage text alone.
int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "kvsig: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

// File names are appended directly to the result, so "db" becomes "db/" while "db/" stays as it
// is. An empty folder stays empty, because adding a slash would turn it into the root.
std::u16string FolderPath(const std::string& dir) {
  std::u16string folder = handset::Utf8ToUtf16(dir);
  if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
  return folder;
}

// Base 0 lets the prefix choose the radix: "16", "0x10" and "020" all give 16. The end pointer
// must have moved, which refuses empty text, and must stand on the terminator, which refuses
// "12x".
bool ParseNumber(const char* text, unsigned long long& value) {
  char* end = nullptr;
  value = std::strtoull(text, &end, 0);
  return end != text && *end == 0;
}

int Build(int argc, char** argv) {
  std::string out;
  unsigned long long filler = 0, seed = 1;
  std::vector<std::pair<std::string, std::string>> samples;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    // One test covers every option that takes a value, so each ++i below stays inside argv.
    if ((arg == "--out" || arg == "--filler" || arg == "--seed" || arg == "--list") && i + 1 >= argc) {
      return Usage(("missing value after " + arg).c_str());
    }
    if (arg == "--out") {
      out = argv[++i];
    } else if (arg == "--filler") {
      // The limit also keeps the later cast to uint32_t free of loss.
      if (!ParseNumber(argv[++i], filler) || filler > 10000000) return Usage("bad --filler count");
    } else if (arg == "--seed") {
      if (!ParseNumber(argv[++i], seed)) return Usage("bad --seed");
    } else if (arg == "--list") {
      std::ifstream list(argv[++i]);
      if (!list) return Usage(("cannot read list " + std::string(argv[i])).c_str());
      for (std::string line; std::getline(list, line);) {
        if (line.empty()) continue;
        // The first "=" splits the line, so a path may contain more of them: "A.b.c=x=y.bin" gives
        // the name "A.b.c" and the file "x=y.bin". An "=" at position 0 would mean an empty name
        // and is refused.
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) return Usage(("expected NAME=FILE, got " + line).c_str());
        samples.emplace_back(line.substr(0, eq), line.substr(eq + 1));
      }
    } else if (arg.rfind("--", 0) == 0) {
      return Usage(("unknown option " + arg).c_str());
    } else {
      size_t eq = arg.find('=');
      if (eq == std::string::npos || eq == 0) return Usage(("expected NAME=FILE, got " + arg).c_str());
      samples.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
    }
  }
  if (out.empty()) return Usage("build needs --out DIR");

  kvsig::DatabaseBuilder builder;
  for (const auto& [name, file] : samples) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "kvsig: cannot read %s\n", file.c_str());
      return 2;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    if (!builder.AddSample(name, bytes, &error)) {
      std::fprintf(stderr, "kvsig: %s: %s\n", file.c_str(), error.c_str());
      return 2;
    }
  }
  // The name table keeps three parts; a shorter name is written with empty parts, and the
  // scanner reports it as written.
  for (const auto& [name, file] : samples) {
    // Only the dots are counted: "Worm" has none and is shown as "Worm..", "Worm.a" has one and is
    // shown as "Worm.a.". This is a notice, and the build goes on.
    size_t dots = static_cast<size_t>(std::count(name.begin(), name.end(), '.'));
    if (dots < 2) {
      std::fprintf(stderr,
                   "kvsig: %s: a virus name has three dot-separated parts (as in Worm.Cabir.a); "
                   "this one is written as \"%s%s\"\n",
                   name.c_str(), name.c_str(), dots == 0 ? ".." : ".");
    }
  }
  builder.AddFiller(static_cast<uint32_t>(filler), seed);
  std::string error;
  if (!builder.Write(out, &error)) {
    std::fprintf(stderr, "kvsig: %s\n", error.c_str());
    return 2;
  }
  std::printf("%zu signatures, %zu name records written to %s\n", builder.Signatures().size(),
              builder.Names().size(), out.c_str());
  return 0;
}

int List(const std::string& dir) {
  std::u16string folder = FolderPath(dir);
  SignatureDb signatures;
  VirusNameTable names;
  CIOFile file;
  // Both files must load before anything is printed, since each output line joins a signature with
  // its name. The same CIOFile serves both, hence the Close between them.
  if (!file.Open(folder + SignatureDb::kFileName, u"r") || !signatures.Load(file)) {
    std::fprintf(stderr, "kvsig: %s/TarvelDb.dat is missing or damaged\n", dir.c_str());
    return 2;
  }
  file.Close();
  if (!file.Open(folder + VirusNameTable::kFileName, u"r") || !names.Load(file)) {
    std::fprintf(stderr, "kvsig: %s/TarvelDbInfo.dat is missing or damaged\n", dir.c_str());
    return 2;
  }
  file.Close();
  for (size_t i = 0; i < signatures.Count(); ++i) {
    const SignatureRecord& s = signatures[i];
    std::u16string name;
    ComposeVirusName(names, s, name);
    std::printf("%zu", i);
    for (const SampleRegion& r : s.regions) std::printf(" %08x:%08x", r.offset, r.crc);
    std::printf(" %s\n", handset::Utf16ToUtf8(name).c_str());
  }
  return 0;
}

int Verify(const std::string& dir) {
  std::u16string folder = FolderPath(dir);
  bool intact = true;
  // A bad first file does not end the loop, so both verdicts are printed and one failure is enough
  // for exit code 1.
  for (const char16_t* name : {SignatureDb::kFileName, VirusNameTable::kFileName}) {
    CIOFile file;
    const char* verdict = "OK";
    if (!file.Open(folder + name, u"r")) {
      verdict = "cannot be opened";
      intact = false;
    } else if (!VerifyTrailer(file)) {
      verdict = "DAMAGED (trailer does not match)";
      intact = false;
    }
    std::printf("%s: %s\n", handset::Utf16ToUtf8(name).c_str(), verdict);
  }
  return intact ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A host tool: its folders and files are host paths, whatever device the environment names.
  handset::Device::Use({});
  // Help is looked for in every position before any command runs, so "build --out db --help"
  // writes nothing.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  if (argc < 2) return Usage(nullptr);
  std::string command = argv[1];
  if (command == "build") return Build(argc - 2, argv + 2);
  // Both commands take exactly one folder; a missing or an extra argument falls through to the
  // usage text.
  if ((command == "list" || command == "verify") && argc == 3) {
    return command == "list" ? List(argv[2]) : Verify(argv[2]);
  }
  return Usage(("unknown or incomplete command " + command).c_str());
}
