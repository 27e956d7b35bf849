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
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace {

constexpr const char* kUsage =
    "Usage: kvsig build --out DIR [--filler N --seed S] [--list FILE] NAME=FILE...\n"
    "       kvsig import --out DIR FILE...\n"
    "       kvsig list DIR\n"
    "       kvsig verify DIR\n"
    "\n"
    "build   writes TarvelDb.dat and TarvelDbInfo.dat into DIR, one signature per sample\n"
    "        FILE named NAME (\"part1.part2.part3\"), then N random filler signatures;\n"
    "        --list FILE reads further NAME=FILE lines from FILE\n"
    "import  reads hash lists, lines MD5:SIZE:NAME (.hdb) or SHA256:SIZE:NAME (.hsb, where\n"
    "        SIZE may be * for any size), and writes TarvelDbHash.dat into DIR, merged\n"
    "        with the one there (the later name stands); blank lines and lines starting\n"
    "        with # are skipped; a damaged line is named and nothing is written\n"
    "list    prints every signature: index, four offsets and CRCs, the composed name;\n"
    "        then every hash signature as a list line after \"md5\" or \"sha256\"\n"
    "verify  checks the trailers of both files, and the hash database when there is one\n";

// Errors of one import named line by line are cut off after this many.
constexpr int kShownDamagedLines = 20;

int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "kvsig: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

std::u16string FolderPath(const std::string& dir) {
  std::u16string folder = handset::Utf8ToUtf16(dir);
  if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
  return folder;
}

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
    if ((arg == "--out" || arg == "--filler" || arg == "--seed" || arg == "--list") && i + 1 >= argc) {
      return Usage(("missing value after " + arg).c_str());
    }
    if (arg == "--out") {
      out = argv[++i];
    } else if (arg == "--filler") {
      if (!ParseNumber(argv[++i], filler) || filler > 10000000) return Usage("bad --filler count");
    } else if (arg == "--seed") {
      if (!ParseNumber(argv[++i], seed)) return Usage("bad --seed");
    } else if (arg == "--list") {
      std::ifstream list(argv[++i]);
      if (!list) return Usage(("cannot read list " + std::string(argv[i])).c_str());
      for (std::string line; std::getline(list, line);) {
        if (line.empty()) continue;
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

// Loads the hash database of `folder`: 0 loaded, 1 not there, 2 damaged (said on stderr).
int LoadHashDb(const std::string& dir, HashDb& hashes) {
  std::u16string path = FolderPath(dir) + HashDb::kFileName;
  if (handset::GetFileAttributes(path) == handset::kInvalidAttributes) return 1;
  CIOFile file;
  if (!file.Open(path, u"r") || !hashes.Load(file)) {
    std::fprintf(stderr, "kvsig: %s/TarvelDbHash.dat is damaged (%s)\n", dir.c_str(),
                 file.IsOpen() ? hashes.Problem() : "cannot be opened");
    return 2;
  }
  return 0;
}

std::string Hex(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) (text += kDigits[data[i] >> 4]) += kDigits[data[i] & 15];
  return text;
}

int List(const std::string& dir) {
  std::u16string folder = FolderPath(dir);
  HashDb hashes;
  int hashState = LoadHashDb(dir, hashes);
  bool pairMissing = handset::GetFileAttributes(folder + SignatureDb::kFileName) == handset::kInvalidAttributes &&
                     handset::GetFileAttributes(folder + VirusNameTable::kFileName) == handset::kInvalidAttributes;
  // A folder with only a hash database lists that one.
  if (!pairMissing || hashState != 0) {
    SignatureDb signatures;
    VirusNameTable names;
    CIOFile file;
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
  }
  // Hash signatures as the lines they were imported from, so a list can be imported again.
  for (HashDb::Kind kind : {HashDb::kMd5, HashDb::kSha256}) {
    for (size_t i = 0; i < hashes.Count(kind); ++i) {
      HashDb::Entry e = hashes.At(kind, i);
      std::string size = e.size == HashDb::kAnySize ? "*" : std::to_string(e.size);
      std::printf("%s %s:%s:%s\n", kind == HashDb::kMd5 ? "md5" : "sha256",
                  Hex(e.digest, HashDb::DigestSize(kind)).c_str(), size.c_str(),
                  handset::TerminalText(hashes.Name(e)).c_str());
    }
  }
  return hashState == 2 ? 2 : 0;
}

int Verify(const std::string& dir) {
  std::u16string folder = FolderPath(dir);
  bool intact = true;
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
  return !in.bad();
}

int Import(int argc, char** argv) {
  std::string out;
  std::vector<std::string> lists;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--out") {
      if (i + 1 >= argc) return Usage("missing value after --out");
      out = argv[++i];
    } else if (arg.rfind("--", 0) == 0) {
      return Usage(("unknown option " + arg).c_str());
    } else {
      lists.push_back(arg);
    }
  }
  if (out.empty()) return Usage("import needs --out DIR");
  if (lists.empty()) return Usage("import needs at least one hash list FILE");

  // The database already there comes first, so the lists' names stand over its own.
  kvsig::HashDbBuilder builder;
  HashDb existing;
  std::error_code ec;
  if (std::filesystem::is_directory(out, ec)) {
    if (LoadHashDb(out, existing) == 2) {
      std::fprintf(stderr, "kvsig: nothing was written\n");
      return 2;
    }
    builder.AddDatabase(existing);
  }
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
      std::string_view line(text.data() + at, end - at);
      at = end + 1;
      ++number;
      kvsig::HashSignature signature;
      std::string problem;
      switch (kvsig::ParseHashLine(line, signature, problem)) {
        case kvsig::HashLine::kSkipped:
          break;
        case kvsig::HashLine::kDamaged:
          if (++damaged <= kShownDamagedLines) {
            std::fprintf(stderr, "kvsig: %s:%zu: %s\n", list.c_str(), number, problem.c_str());
          }
          break;
        case kvsig::HashLine::kSignature:
          ++lines;
          if (builder.Add(signature)) ++added;
          break;
      }
    }
  }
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
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  if (argc < 2) return Usage(nullptr);
  std::string command = argv[1];
  if (command == "build") return Build(argc - 2, argv + 2);
  if (command == "import") return Import(argc - 2, argv + 2);
  if ((command == "list" || command == "verify") && argc == 3) {
    return command == "list" ? List(argv[2]) : Verify(argv[2]);
  }
  return Usage(("unknown or incomplete command " + command).c_str());
}
