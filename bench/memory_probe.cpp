// Peak memory per MB of input of kvlog and the loaders: makes the inputs in a work folder,
// then loads each in a child process of its own and reports the child's peak resident
// memory (which counts the pages of a mapped file it touched) against the input's size.
//
//   memory_probe WORK_DIR            makes the inputs once and prints one line per load
//   memory_probe --child KIND FILE   one load, for the parent to measure
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CEventLog.h"
#include "CIOFile.h"
#include "Crc32.h"
#include "LanguageTable.h"
#include "SignatureDb.h"
#include "VirusNameTable.h"
#include "handset/Text.h"
#include "handset/CommandLine.h"

namespace {

// The path the probe was started with. Measure hands it to execv, which does not search PATH, and
// main derives kvlog's path from it.
std::string g_self;

// A xorshift step that updates the caller's state in place. A state of 0 would stay 0 for good, so
// the seed must not be 0.
uint64_t Next(uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// Writes `size` bytes made by `fill` in chunks, unless the file already has that size.
template <typename Fill>
bool Make(const std::string& path, uint64_t size, Fill fill) {
  // Only the size is compared. After a change to a generator that leaves the size alone, the old
  // file has to be deleted by hand or it is used again.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_size) == size) return true;
  // The bytes go to a .part file that is renamed at the end, so an interrupted run leaves no
  // half-written file under the final name.
  std::string tmp = path + ".part";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (f == nullptr) return false;
  std::vector<uint8_t> chunk;
  uint64_t done = 0;
  while (done < size) {
    chunk.clear();
    // `fill` gets the bytes written so far and the total, and appends the next chunk. It must add
    // at least one byte each time, or this loop does not end, and its chunks must add up to
    // exactly `size`.
    fill(done, size, chunk);
    if (std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size()) return false;
    done += chunk.size();
  }
  return std::fclose(f) == 0 && std::rename(tmp.c_str(), path.c_str()) == 0;
}

// Low byte first, whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Stores the CRC-32 of everything before the trailer in the trailer of a database file.
bool SealTrailer(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR);
  struct stat st;
  // A file of 16 bytes or fewer has nothing in front of a trailer, and size - 16 below would be 0
  // or wrap around.
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_size <= 16) return false;
  size_t size = static_cast<size_t>(st.st_size);
  void* data = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) return false;
  uint32_t crc = 0;
  ComputeCrc32(data, size - 16, crc);
  munmap(data, size);
  std::vector<uint8_t> trailer;
  Put32(trailer, crc);
  // Only the first 4 of the trailer's 16 bytes are written; the other 12 keep the zeros the
  // generator put there. The sum does not cover the trailer, so sealing a file again gives the
  // same result.
  bool ok = pwrite(fd, trailer.data(), 4, static_cast<off_t>(size - 16)) == 4;
  return close(fd) == 0 && ok;
}

// A signature file of `count` records with random samples and a correct trailer.
bool MakeSignatures(const std::string& path, uint32_t count) {
  // A 22-byte header, 86 bytes a record and a 16-byte trailer. A record is four samples of 4 + 4 +
  // 12 bytes (80) and three pairs of bytes (6).
  uint64_t size = 22 + 86ull * count + 16;
  // The seed is fixed and the state lives outside the lambda, so the sequence runs on from chunk
  // to chunk and each new file gets the same records.
  uint64_t state = 88172645463325252ull;
  return Make(path, size, [&](uint64_t done, uint64_t total, std::vector<uint8_t>& out) {
    if (done == 0) {
      out.resize(12, 0);
      Put32(out, count);
      out.resize(22, 0);
    }
    // A chunk stops at the first record that reaches 1 MiB, so memory stays small for a 1 GB file.
    // The second condition stops after the last whole record, exactly 16 bytes before the end.
    while (out.size() < (1u << 20) && done + out.size() + 86 <= total - 16) {
      for (int k = 0; k < 4; ++k) {
        static const uint32_t offsets[] = {0, 1024, 8192, 65536};
        Put32(out, offsets[k]);
        // Setting the lowest bit keeps the value from ever being 0.
        Put32(out, static_cast<uint32_t>(Next(state)) | 1);
        out.resize(out.size() + 12, 0);
      }
      for (int k = 0; k < 3; ++k) {
        out.push_back(static_cast<uint8_t>(k));
        out.push_back(0);
      }
    }
    // True only in the chunk that completes the records, so the trailer is added once.
    if (done + out.size() == total - 16) out.resize(out.size() + 16, 0);
  }) && SealTrailer(path);
}

// A name table of `count` records.
bool MakeNames(const std::string& path, uint32_t count) {
  // The header is 26 bytes with the count at offset 12; a record is 32 bytes of text and 4 zero
  // bytes.
  uint64_t size = 26 + 36ull * count + 16;
  uint32_t made = 0;
  return Make(path, size, [&](uint64_t done, uint64_t total, std::vector<uint8_t>& out) {
    if (done == 0) {
      out.resize(10, 0);
      out.push_back(0);
      out.push_back(0);
      Put32(out, count);
      Put32(out, 0);
      out.resize(26, 0);
    }
    while (out.size() < (1u << 20) && made < count) {
      // Cleared for each record, so the bytes after the name are zeros and not leftovers.
      char text[32] = {};
      std::snprintf(text, sizeof text, "Name%u", made++);
      out.insert(out.end(), text, text + 32);
      out.resize(out.size() + 4, 0);
    }
    if (done + out.size() == total - 16) out.resize(out.size() + 16, 0);
  }) && SealTrailer(path);
}

// An event log of about `bytes` bytes, of empty entries or of the scanner's usual texts.
bool MakeLog(const std::string& path, uint64_t bytes, bool empty) {
  const std::string date = "2026-12-18", time = "18:5:1", event = "Worm.Cabir.a,\\My Documents\\x.sis,2";
  uint64_t entry = empty ? 6 : 6 + date.size() + time.size() + event.size();
  // An entry is three 2-byte lengths and their texts: 6 bytes when empty, 6 + 10 + 6 + 34 = 56
  // otherwise. For 10 MB that gives 187245 entries and a file of 10485724 bytes. `bytes` must be
  // at least 4, or the subtraction wraps.
  uint32_t count = static_cast<uint32_t>((bytes - 4) / entry);
  uint32_t made = 0;
  return Make(path, 4 + entry * count, [&](uint64_t done, uint64_t, std::vector<uint8_t>& out) {
    if (done == 0) Put32(out, count);
    while (out.size() < (1u << 20) && made < count) {
      for (const std::string* text : {&date, &time, &event}) {
        size_t n = empty ? 0 : text->size();
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.insert(out.end(), text->begin(), text->begin() + static_cast<std::ptrdiff_t>(n));
      }
      ++made;
    }
  });
}

// A language file of about `size` bytes in one section, lines of `line` characters.
bool MakeLanguage(const std::string& path, uint64_t lines, size_t line) {
  std::u16string header = u"[kivce]\r\n";
  // For `line` 30 this makes 4 + 18 + 7 = 29 units with the line end, or 58 bytes. The file size
  // below is computed from the text itself, so it agrees with what is written.
  std::u16string text = u"IDS_" + std::u16string(line > 12 ? line - 12 : 1, u'X') + u"=Text\r\n";
  if (line <= 5) text = u"a=b\r\n";
  uint64_t size = 2 * (header.size() + lines * text.size());
  uint64_t made = 0;
  auto units = [](std::vector<uint8_t>& out, const std::u16string& s) {
    for (char16_t u : s) {
      out.push_back(static_cast<uint8_t>(u));
      out.push_back(static_cast<uint8_t>(u >> 8));
    }
  };
  return Make(path, size, [&](uint64_t done, uint64_t, std::vector<uint8_t>& out) {
    if (done == 0) units(out, header);
    while (out.size() < (1u << 20) && made < lines) {
      units(out, text);
      ++made;
    }
  });
}

// Returns the exit status Measure judges: 0 for a load that worked, 2 for a file that does not
// open or an unknown kind, 3 for a failed load. Failures stay above 1 because Measure accepts 0
// and 1.
int Child(const std::string& kind, const std::string& file) {
  std::u16string path = handset::Utf8ToUtf16(file);
  if (kind == "signatures" || kind == "names") {
    CIOFile f;
    if (!f.Open(path, u"r")) return 2;
    if (kind == "signatures") {
      SignatureDb db;
      return db.Load(f) ? 0 : 3;
    }
    VirusNameTable names;
    return names.Load(f) ? 0 : 3;
  }
  if (kind == "language") {
    LanguageTable table;
    // A table without a first line counts as a failure, so an input whose section was not found is
    // not reported as a cheap load.
    return table.Load(path.c_str(), u"kivce") && table.FirstLine() != nullptr ? 0 : 3;
  }
  if (kind == "eventlog") {
    CEventLog log;
    return log.Open(path.c_str()) == 1 && log.GetCount() > 0 ? 0 : 3;
  }
  return 2;
}

// Runs one load in a child; its peak resident memory in KiB, or -1.
long Measure(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    // The child's standard output is discarded, so what it prints does not mix with the table.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit leaves the stdio buffers copied from the parent
    // unflushed, and 127 makes the parent report a failure.
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 returns the usage of this one child, whereas RUSAGE_CHILDREN would give the largest peak
  // of all children so far.
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
  return usage.ru_maxrss;
}

uint64_t SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

constexpr handset::CommandSyntax kSyntax = {
    .name = "memory_probe",
    .synopsis = "WORK_DIR",
    .summary = "Makes large inputs (logs, databases, language files; about 1.5 GB) in the folder\n"
               "WORK_DIR once, loads each in a child process and prints the child's peak resident\n"
               "memory per MB of input.",
    .options = {},
    .minOperands = 1,
    .maxOperands = 1,
};

}  // namespace

int main(int argc, char** argv) {
  g_self = argv[0];
  // The child's form, which only the probe itself uses.
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return Child(argv[2], argv[3]);
  handset::CommandLineArguments args = handset::ParseCommandLine(kSyntax, argc, argv);
  if (args.exitStatus) return *args.exitStatus;
  std::string dir = args.operands[0];
  // The result is not checked, since the folder usually exists on later runs; if it cannot be
  // made, the inputs fail and are listed as such.
  mkdir(dir.c_str(), 0700);
  // kvlog is expected beside the probe: "out/memory_probe" gives "out/kvlog".
  std::string kvlog = g_self.substr(0, g_self.rfind('/') + 1) + "kvlog";
  struct Input {
    const char* label;
    std::string file;
    std::vector<std::string> run;
    bool made;
  };
  std::vector<Input> inputs;
  // A null `kind` runs kvlog on the file; otherwise the probe runs itself as a child with that
  // kind.
  auto add = [&](const char* label, const std::string& name, bool made, const char* kind) {
    std::string file = dir + "/" + name;
    std::vector<std::string> run = kind == nullptr ? std::vector<std::string>{kvlog, file}
                                                   : std::vector<std::string>{g_self, "--child", kind, file};
    inputs.push_back({label, file, run, made});
  };
  add("kvlog, 10 MB log of usual entries", "usual10.log", MakeLog(dir + "/usual10.log", 10 << 20, false), nullptr);
  add("kvlog, 100 MB log of usual entries", "usual100.log", MakeLog(dir + "/usual100.log", 100 << 20, false), nullptr);
  add("kvlog, 30 MB log of empty entries", "empty30.log", MakeLog(dir + "/empty30.log", 30 << 20, true), nullptr);
  // This line and the next reuse logs made by the kvlog lines above, so they must come after them.
  add("KvLog.dll open, 30 MB log of empty entries", "empty30.log", true, "eventlog");
  add("KvLog.dll open, 10 MB log of usual entries", "usual10.log", true, "eventlog");
  add("signature loader, 1 GB TarvelDb.dat", "TarvelDb.dat", MakeSignatures(dir + "/TarvelDb.dat", (1u << 30) / 86), "signatures");
  add("name loader, 64 MB TarvelDbInfo.dat", "TarvelDbInfo.dat", MakeNames(dir + "/TarvelDbInfo.dat", (64u << 20) / 36), "names");
  add("language table, 100 MB of 30-unit lines", "lang30.dat", MakeLanguage(dir + "/lang30.dat", (100ull << 20) / 60, 30), "language");
  add("language table, 100 MB of 3-unit lines", "lang3.dat", MakeLanguage(dir + "/lang3.dat", (100ull << 20) / 10, 3), "language");
  // What a process of each kind takes with no input worth speaking of.
  MakeLog(dir + "/none.log", 4, true);
  long base = Measure({kvlog, dir + "/none.log"});
  std::printf("peak resident memory per MB of input (a mapped file's touched pages count; a process\n"
              "that loads next to nothing peaks at %.1f MB)\n", static_cast<double>(base) / 1024.0);
  std::printf("%-48s %10s %10s %10s\n", "load", "input MB", "peak MB", "per MB");
  for (const Input& in : inputs) {
    if (!in.made) {
      std::printf("%-48s could not make the input\n", in.label);
      continue;
    }
    double mb = static_cast<double>(SizeOf(in.file)) / (1 << 20);
    long peak = Measure(in.run);
    if (peak < 0) {
      std::printf("%-48s %10.1f   load failed\n", in.label, mb);
      continue;
    }
    // The base figure is not subtracted, so the ratio of a small input also carries the cost of
    // the process itself.
    std::printf("%-48s %10.1f %10.1f %9.2fx\n", in.label, mb, static_cast<double>(peak) / 1024.0, static_cast<double>(peak) / 1024.0 / mb);
  }
  return 0;
}
