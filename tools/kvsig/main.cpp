// kvsig: builds, lists and verifies signature database pairs (TarvelDb.dat, TarvelDbInfo.dat),
// and imports hash lists into the hash database beside them (TarvelDbHash.dat).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CIOFile.h"
#include "DbTrailer.h"
#include "DbWriter.h"
#include "HashDb.h"
#include "HashList.h"
#include "Matcher.h"
#include "SignatureDb.h"
#include "VirusNameTable.h"
#include "handset/CommandLine.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace {

// Runs the four kvsig commands: main parses the command line against the tables below and hands
// the arguments to Build, Import, List or Verify. Build turns sample files into the signature file
// and the name file. Import merges hash lists into a HashDbBuilder and replaces the hash file only
// when no line was damaged. List and Verify only read; List reports failures on stderr with status
// 2, while Verify prints its verdicts on stdout and returns 1 when a file fails its check.
bool ParseNumber(const char* text, unsigned long long& value) {
  char* end = nullptr;
  // Base 0 takes the prefix into account: "0x10" is 16 and "010" is 8.
  value = std::strtoull(text, &end, 0);
  // Refuses text without digits, where `end` stays at the start, and text with something left
  // over, as in "12k".
  return end != text && *end == 0;
}

// Returns the error text, or an empty string when the value is good. The upper limit also lets
// Build narrow the count to 32 bits without loss.
std::string CheckFiller(const handset::CommandLineOption&, const std::string& n) {
  unsigned long long filler = 0;
  return ParseNumber(n.c_str(), filler) && filler <= 10000000 ? "" : "bad --filler count";
}
std::string CheckSeed(const handset::CommandLineOption&, const std::string& n) {
  unsigned long long seed = 0;
  return ParseNumber(n.c_str(), seed) ? "" : "bad --seed";
}

constexpr handset::CommandLineOption kBuildOptions[] = {
    {"out", 'o', "DIR", "the folder to write TarvelDb.dat and TarvelDbInfo.dat into"},
    {"filler", 0, "N", "add N random filler signatures (default 0)", CheckFiller},
    {"seed", 0, "S", "the filler's random seed (default 1)", CheckSeed},
    {"list", 0, "FILE", "read further NAME=FILE lines from FILE"},
};
// Sets no least number of operands, since the samples may all come from --list, or there may be
// filler alone.
constexpr handset::CommandSyntax kBuild = {
    .name = "kvsig build",
    .synopsis = "--out DIR [--filler N --seed S] [--list FILE] NAME=FILE...",
    .summary = "Writes TarvelDb.dat and TarvelDbInfo.dat into DIR, one signature per sample FILE\n"
               "named NAME (\"part1.part2.part3\"), then N random filler signatures.",
    .options = kBuildOptions,
    .brief = "write a signature database from sample files",
};
constexpr handset::CommandLineOption kImportOptions[] = {
    {"out", 'o', "DIR", "the folder of TarvelDbHash.dat"},
};
constexpr handset::CommandSyntax kImport = {
    .name = "kvsig import",
    .synopsis = "--out DIR FILE...",
    .summary = "Reads hash lists, lines MD5:SIZE:NAME (.hdb) or SHA256:SIZE:NAME (.hsb, where SIZE\n"
               "may be * for any size), and writes TarvelDbHash.dat into DIR, merged with the one\n"
               "there (the later name stands); blank lines and lines starting with # are skipped;\n"
               "a damaged line is named and nothing is written.",
    .options = kImportOptions,
    .minOperands = 1,
    .missing = "import needs at least one hash list FILE",
    .brief = "read hash lists into the hash database",
};
constexpr handset::CommandSyntax kList = {
    .name = "kvsig list",
    .synopsis = "DIR|FILE",
    .summary = "Prints every signature: index, four offsets and CRCs, the composed name; then every\n"
               "hash signature as a list line after \"md5\" or \"sha256\". A FILE of the folder lists\n"
               "that file: TarvelDb.dat (named from the TarvelDbInfo.dat beside it),\n"
               "TarvelDbInfo.dat (naming the TarvelDb.dat beside it) or TarvelDbHash.dat.",
    .options = {},
    .minOperands = 1,
    .maxOperands = 1,
    .brief = "print the signatures of a database",
};
// Exactly one operand, which is what lets main read operands[0] without a check; kList has the
// same limits.
constexpr handset::CommandSyntax kVerify = {
    .name = "kvsig verify",
    .synopsis = "DIR",
    .summary = "Checks the trailers of TarvelDb.dat and TarvelDbInfo.dat in DIR, and the hash\n"
               "database when there is one.",
    .options = {},
    .details = "Exit status: 0 intact, 1 damaged.",
    .minOperands = 1,
    .maxOperands = 1,
    .brief = "check the databases' integrity",
};
// main tells the commands apart by these addresses, so a new command needs an entry here and a
// branch there.
constexpr const handset::CommandSyntax* kCommands[] = {&kBuild, &kImport, &kList, &kVerify};
constexpr handset::SubcommandSet kKvsig = {
    .name = "kvsig",
    .summary = "Builds, lists and verifies the signature databases, and imports hash lists.",
    .subcommands = kCommands,
    .details = "Exit status: 0 done, 1 a database is damaged (verify), 2 an error.",
};

// Errors of one import named line by line are cut off after this many.
constexpr int kShownDamagedLines = 20;

// Adds a slash only where one is needed: "db" becomes "db/" and "db/" stays. An empty folder stays
// empty, so that a file name appended to it is relative and does not land in the root.
std::u16string FolderPath(const std::string& dir) {
  std::u16string folder = handset::Utf8ToUtf16(dir);
  if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
  return folder;
}

// Gathers all NAME=FILE pairs first, those of the lists before the operands, then reads the
// samples in that order. Nothing goes to the output folder until every sample has been accepted.
int Build(const handset::CommandLineArguments& args) {
  auto problem = [](const std::string& text) { return handset::CommandLineError(kBuild, text); };
  const std::string out = args.Value("out").value_or("");
  unsigned long long filler = 0, seed = 1;
  // The result is not looked at: this relies on CheckFiller and CheckSeed having refused text that
  // is not a number. Without the option the default set above stays.
  if (auto n = args.Value("filler")) ParseNumber(n->c_str(), filler);
  if (auto n = args.Value("seed")) ParseNumber(n->c_str(), seed);
  std::vector<std::pair<std::string, std::string>> samples;
  for (const std::string& listFile : args.Values("list")) {
    std::ifstream list(listFile);
    if (!list) return problem("cannot read list " + listFile);
    for (std::string line; std::getline(list, line);) {
      if (line.empty()) continue;
      size_t eq = line.find('=');
      // The cut is at the first '=', so a file name may contain more of them: "A.b.c=x=y" names
      // the file "x=y". An empty name is refused.
      if (eq == std::string::npos || eq == 0) return problem("expected NAME=FILE, got " + line);
      samples.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
  }
  for (const std::string& arg : args.operands) {
    size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) return problem("expected NAME=FILE, got " + arg);
    samples.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
  }
  if (out.empty()) return problem("build needs --out DIR");

  kvsig::DatabaseBuilder builder;
  for (const auto& [name, file] : samples) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "kvsig: cannot read %s\n", file.c_str());
      return 2;
    }
    // The extra parentheses around the first argument keep the compiler from reading this line as
    // the declaration of a function.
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
    // A short name is only remarked on, and the build goes on: "Eicar" is shown as "Eicar..",
    // "Eicar.Test" as "Eicar.Test.".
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

// Loads the hash database file `path` (shown as `shown`): 0 loaded, 1 not there, 2 damaged
// (said on stderr).
int LoadHashFile(const std::u16string& path, const std::string& shown, HashDb& hashes) {
  // Only the damaged case leaves the switch and prints. A missing file is reported as 1 without a
  // message, because for ListFolder and Import it is a normal state.
  switch (hashes.LoadFile(path)) {
    case HashDb::FileLoad::kMissing: return 1;
    case HashDb::FileLoad::kLoaded: return 0;
    case HashDb::FileLoad::kDamaged: break;
  }
  std::fprintf(stderr, "kvsig: %s is damaged (%s)\n", shown.c_str(), hashes.Problem());
  return 2;
}

// Loads the hash database of `folder`: 0 loaded, 1 not there, 2 damaged (said on stderr).
int LoadHashDb(const std::string& dir, HashDb& hashes) {
  return LoadHashFile(FolderPath(dir) + HashDb::kFileName, dir + "/TarvelDbHash.dat", hashes);
}

// Every signature of the signature file with its name composed from the name file; 0, or 2
// when either is missing or damaged (said on stderr).
int PrintSignatures(const std::u16string& signatureFile, const std::u16string& nameFile) {
  SignatureDb signatures;
  VirusNameTable names;
  CIOFile file;
  // Both files are loaded before the first line is printed, so a failure leaves stdout empty.
  if (!file.Open(signatureFile, u"r") || !signatures.Load(file)) {
    std::fprintf(stderr, "kvsig: %s is missing or damaged\n", handset::Utf16ToUtf8(signatureFile).c_str());
    return 2;
  }
  // The same CIOFile object is used again for the name file, so the first file is closed before
  // that.
  file.Close();
  if (!file.Open(nameFile, u"r") || !names.Load(file)) {
    std::fprintf(stderr, "kvsig: %s is missing or damaged\n", handset::Utf16ToUtf8(nameFile).c_str());
    return 2;
  }
  file.Close();
  for (size_t i = 0; i < signatures.Count(); ++i) {
    const SignatureRecord& s = signatures[i];
    std::u16string name;
    ComposeVirusName(names, s, name);
    std::printf("%zu", i);
    // Each region is printed as offset:crc, both in eight hexadecimal digits.
    for (const SampleRegion& r : s.regions) std::printf(" %08x:%08x", r.offset, r.crc);
    std::printf(" %s\n", handset::Utf16ToUtf8(name).c_str());
  }
  return 0;
}

// Hash signatures as the lines they were imported from, so a list can be imported again.
void PrintHashes(const HashDb& hashes) {
  for (HashDb::Kind kind : {HashDb::kMd5, HashDb::kSha256}) {
    for (size_t i = 0; i < hashes.Count(kind); ++i) {
      HashDb::Entry e = hashes.At(kind, i);
      // kAnySize has to become "*" again: as a number it is one above the largest size
      // ParseHashLine takes.
      std::string size = e.size == HashDb::kAnySize ? "*" : std::to_string(e.size);
      std::printf("%s %s:%s:%s\n", kind == HashDb::kMd5 ? "md5" : "sha256",
                  handset::HexText(e.digest, HashDb::DigestSize(kind)).c_str(), size.c_str(),
                  handset::TerminalText(hashes.Name(e)).c_str());
    }
  }
}

int ListFolder(const std::string& dir) {
  std::u16string folder = FolderPath(dir);
  HashDb hashes;
  int hashState = LoadHashDb(dir, hashes);
  // True only when both files are absent. If just one is gone the pair counts as present, and
  // PrintSignatures reports the gap.
  bool pairMissing = handset::GetFileAttributes(folder + SignatureDb::kFileName) == handset::kInvalidAttributes &&
                     handset::GetFileAttributes(folder + VirusNameTable::kFileName) == handset::kInvalidAttributes;
  // A folder with only a hash database lists that one.
  if (!pairMissing || hashState != 0) {
    if (int state = PrintSignatures(folder + SignatureDb::kFileName, folder + VirusNameTable::kFileName)) return state;
  }
  PrintHashes(hashes);
  // A damaged hash database does not stop the signatures from being listed, but the status still
  // tells of it.
  return hashState == 2 ? 2 : 0;
}

// A folder lists its databases; one file of them lists that file: the signature file with
// the names of the name file beside it (and the other way round), the hash file alone. A
// file of another name is read as a hash database when it is one, as signatures otherwise.
int List(const std::string& target) {
  std::error_code ec;
  // The overloads with an error code do not throw; a path that cannot be examined counts as
  // neither folder nor file and gets the message below.
  if (std::filesystem::is_directory(target, ec)) return ListFolder(target);
  if (!std::filesystem::is_regular_file(target, ec)) {
    std::fprintf(stderr, "kvsig: %s: no such folder or database file\n", target.c_str());
    return 2;
  }
  const std::filesystem::path path(target);
  // A bare file name has no parent path, so the file beside it is looked for in ".".
  const std::string dir = path.has_parent_path() ? path.parent_path().string() : std::string(".");
  const std::u16string folder = FolderPath(dir);
  const std::u16string given = handset::Utf8ToUtf16(target);
  const std::u16string name = handset::Utf8ToUtf16(path.filename().string());
  auto named = [&](const char16_t* fileName) { return handset::EqualsNoCase(name, fileName); };
  if (named(VirusNameTable::kFileName)) return PrintSignatures(folder + SignatureDb::kFileName, given);
  if (named(HashDb::kFileName)) {
    HashDb hashes;
    // Anything but 0 is a failure here, a missing file included, since the user named this very
    // file.
    if (LoadHashFile(given, target, hashes) != 0) return 2;
    PrintHashes(hashes);
    return 0;
  }
  if (!named(SignatureDb::kFileName)) {
    HashDb hashes;
    // Calls LoadFile directly and not LoadHashFile, which would print that the file is damaged. A
    // file that is no hash database has to pass on quietly to the attempt below.
    if (hashes.LoadFile(given) == HashDb::FileLoad::kLoaded) {
      PrintHashes(hashes);
      return 0;
    }
  }
  return PrintSignatures(given, folder + VirusNameTable::kFileName);
}

int Verify(const std::string& dir) {
  std::u16string folder = FolderPath(dir);
  bool intact = true;
  // Both files are checked even if the first one fails, so that each gets its verdict line.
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
  // The hash database is optional: only one that is there is checked, whole.
  std::u16string hashPath = folder + HashDb::kFileName;
  // Asking for the attributes first tells a database that is absent, which is fine, from one that
  // is there but cannot be opened, which counts as damage.
  if (handset::GetFileAttributes(hashPath) != handset::kInvalidAttributes) {
    CIOFile file;
    HashDb hashes;
    if (!file.Open(hashPath, u"r")) {
      std::printf("TarvelDbHash.dat: cannot be opened\n");
      intact = false;
    } else if (!hashes.Load(file)) {
      std::printf("TarvelDbHash.dat: DAMAGED (%s)\n", hashes.Problem());
      intact = false;
    } else {
      std::printf("TarvelDbHash.dat: OK (%zu MD5, %zu SHA-256 signatures)\n", hashes.Count(HashDb::kMd5),
                  hashes.Count(HashDb::kSha256));
    }
  }
  return intact ? 0 : 1;
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reaching the end of the file is the normal way out; only bad() tells of a read that broke off,
  // after which `text` would be incomplete.
  return !in.bad();
}

// Works in memory up to the end: the old database, then every line of every list, go into the
// builder, and the file is written once. Each way out before that leaves the folder untouched.
int Import(const handset::CommandLineArguments& args) {
  const std::string out = args.Value("out").value_or("");
  const std::vector<std::string>& lists = args.operands;
  if (out.empty()) return handset::CommandLineError(kImport, "import needs --out DIR");

  // The database already there comes first, so the lists' names stand over its own.
  kvsig::HashDbBuilder builder;
  HashDb existing;
  std::error_code ec;
  // A folder that does not exist yet has nothing to merge; it is created just before the write.
  if (std::filesystem::is_directory(out, ec)) {
    // Only 2 stops the import. With 1 there is no hash file yet, and `existing` adds no entries.
    if (LoadHashDb(out, existing) == 2) {
      std::fprintf(stderr, "kvsig: nothing was written\n");
      return 2;
    }
    builder.AddDatabase(existing);
  }
  // Taken after the old database was added and before the first list line, for the "were there
  // before" figure at the end.
  size_t before = builder.Count(), lines = 0, added = 0;
  int damaged = 0;
  for (const std::string& list : lists) {
    std::string text;
    if (!ReadWholeFile(list, text)) {
      std::fprintf(stderr, "kvsig: cannot read %s; nothing was written\n", list.c_str());
      return 2;
    }
    size_t number = 0;
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      // A view into `text`, valid only for this round of the outer loop; the signature keeps its
      // name in a string of its own.
      std::string_view line(text.data() + at, end - at);
      at = end + 1;
      // Counts every line, skipped ones too, so that the number in a message matches the one an
      // editor shows.
      ++number;
      kvsig::HashSignature signature;
      std::string problem;
      switch (kvsig::ParseHashLine(line, signature, problem)) {
        case kvsig::HashLine::kSkipped:
          break;
        case kvsig::HashLine::kDamaged:
          // Each damaged line is counted, but only the first 20 are printed: with 23 of them the
          // summary says "and 3 more".
          if (++damaged <= kShownDamagedLines) {
            std::fprintf(stderr, "kvsig: %s:%zu: %s\n", list.c_str(), number, problem.c_str());
          }
          break;
        case kvsig::HashLine::kSignature:
          ++lines;
          // Add returns false when the key was known, from the old database or from an earlier
          // line. Five lines of which one repeats a key give 4 new and 1 replaced.
          if (builder.Add(signature)) ++added;
          break;
      }
    }
  }
  // Decided only after all lists were read, so one run reports the damage of all of them.
  if (damaged > 0) {
    if (damaged > kShownDamagedLines) {
      std::fprintf(stderr, "kvsig: ... and %d more damaged lines\n", damaged - kShownDamagedLines);
    }
    std::fprintf(stderr, "kvsig: %d damaged line%s; nothing was written\n", damaged, damaged == 1 ? "" : "s");
    return 2;
  }
  std::vector<uint8_t> image;
  std::string problem;
  if (!builder.Image(image, &problem)) {
    std::fprintf(stderr, "kvsig: %s; nothing was written\n", problem.c_str());
    return 2;
  }
  // The error code is not looked at: if the folder could not be made, the write below fails and
  // reports it.
  std::filesystem::create_directories(out, ec);
  std::u16string path = FolderPath(out) + HashDb::kFileName;
  if (!handset::WriteFileAtomic(path, image.data(), image.size())) {
    std::fprintf(stderr, "kvsig: cannot write %s/TarvelDbHash.dat (%s); nothing was written\n", out.c_str(),
                 handset::ErrorText(handset::GetLastError()).c_str());
    return 2;
  }
  std::printf("%zu hash signatures read: %zu new, %zu replaced an earlier name; %s/TarvelDbHash.dat holds %zu MD5 "
              "and %zu SHA-256 signatures (%zu were there before)\n",
              lines, added, lines - added, out.c_str(), builder.Count(HashDb::kMd5), builder.Count(HashDb::kSha256),
              before);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A host tool: its folders and files are host paths, whatever device the environment names.
  handset::Device::Use({});
  handset::SubcommandArguments command = handset::ParseSubcommandLine(kKvsig, argc, argv);
  // When the parser has set a status, no command is to be run and this is the exit status.
  if (command.exitStatus) return *command.exitStatus;
  const handset::CommandLineArguments& args = command.arguments;
  if (command.subcommand == &kBuild) return Build(args);
  if (command.subcommand == &kImport) return Import(args);
  if (command.subcommand == &kList) return List(args.operands[0]);
  // The only command left is verify. Its operand exists because kVerify asks for exactly one.
  return Verify(args.operands[0]);
}
