// kvlang: what the suite shows from a language file, the file's traps, and the file's build.
//
//   kvlang get FILE SECTION KEY DEFAULT   print the text a program of the suite would show
//   kvlang lint FILE                      warn about every trap of the format
//   kvlang build SOURCE OUT               turn a UTF-8 source into the UTF-16LE file, which
//                                         must pass lint
// Exit codes: 0 fine, 1 warnings, 2 an unreadable file or a usage error.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "LanguageLint.h"
#include "LanguageTable.h"
#include "handset/CommandLine.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace {

std::u16string Arg(const char* s) { return handset::Utf8ToUtf16(s); }

constexpr handset::CommandSyntax kGet = {
    .name = "kvlang get",
    .synopsis = "FILE SECTION KEY DEFAULT",
    .summary = "Prints the text a program of the suite shows for KEY of SECTION in the language\n"
               "file FILE (DEFAULT when it has none).",
    .options = {},
    .minOperands = 4,
    .maxOperands = 4,
    .brief = "print the text a program shows for a key",
};
constexpr handset::CommandSyntax kLint = {
    .name = "kvlang lint",
    .synopsis = "FILE",
    .summary = "Warns about every trap of the language file FILE (UTF-16LE, as muilng.dat).",
    .options = {},
    .minOperands = 1,
    .maxOperands = 1,
    .brief = "warn about the traps of a language file",
};
constexpr handset::CommandSyntax kBuild = {
    .name = "kvlang build",
    .synopsis = "SOURCE OUT",
    .summary = "Turns the UTF-8 source SOURCE (as common/lang/muilng.en.txt) into the language\n"
               "file OUT; a source with traps is not built.",
    .options = {},
    .minOperands = 2,
    .maxOperands = 2,
    .brief = "build a language file from its UTF-8 source",
};
constexpr const handset::CommandSyntax* kCommands[] = {&kGet, &kLint, &kBuild};
constexpr handset::SubcommandSet kKvlang = {
    .name = "kvlang",
    .summary = "Reads, checks and builds the suite's language file muilng.dat.",
    .subcommands = kCommands,
    .details = "Exit status: 0 fine, 1 warnings, 2 an unreadable file or a usage error.",
};

int Get(const char* file, const char* section, const char* key, const char* def) {
  LanguageTable table;
  const std::u16string defText = Arg(def);
  const bool loaded = table.Load(Arg(file).c_str(), Arg(section).c_str());
  const char16_t* shown =
      Lookup(loaded ? &table : nullptr, Arg(section).c_str(), Arg(key).c_str(), defText.c_str());
  std::printf("%s\n", handset::Utf16ToUtf8(shown).c_str());
  if (!loaded) {
    std::fprintf(stderr, "kvlang: %s: cannot be read; the built-in text is shown\n", file);
    return 2;
  }
  return 0;
}

// Prints the warnings, those of a line first in line order: the earliest fault of a line
// is usually the cause, and what the whole file misses often follows from it. Returns the
// line of the first warning of a line (0 for none) through firstLine.
int Report(const char* file, handset::Stream& stream, uint32_t* firstLine = nullptr) {
  auto warnings = LintLanguageFile(stream);
  std::stable_partition(warnings.begin(), warnings.end(), [](const LintWarning& w) { return w.line != 0; });
  if (firstLine != nullptr) *firstLine = !warnings.empty() ? warnings[0].line : 0;
  for (const auto& w : warnings) {
    if (w.line == 0) std::printf("%s: warning: %s\n", file, w.message.c_str());
    else std::printf("%s:%u: warning: %s\n", file, w.line, w.message.c_str());
  }
  return warnings.empty() ? 0 : 1;
}

// Whether the bytes look like the UTF-8 source rather than a language file: a language
// file is UTF-16LE, so its brackets, equals signs and line ends all bring zero bytes.
bool LooksLikeSource(handset::Stream& stream) {
  char head[65536];
  const size_t n = stream.Read(head, 1, sizeof head);
  stream.Seek(0, 0);
  if (n == 0 || std::memchr(head, 0, n) != nullptr) return false;
  size_t whole = n;
  // A read that ends inside a character is cut before it.
  while (whole > 0 && whole > n - 4 && (static_cast<unsigned char>(head[whole - 1]) & 0xC0) == 0x80) --whole;
  if (whole > 0 && static_cast<unsigned char>(head[whole - 1]) >= 0xC0) --whole;
  for (char16_t u : handset::Utf8ToUtf16(std::string_view(head, whole))) {
    if (u >= 0xDC80 && u <= 0xDCFF) return false;  // not UTF-8 either
  }
  return true;
}

int Lint(const char* file) {
  auto stream = handset::Stream::Open(Arg(file), u"rb");
  if (!stream) {
    std::fprintf(stderr, "kvlang: %s: cannot be read\n", file);
    return 2;
  }
  if (LooksLikeSource(*stream)) {
    std::fprintf(stderr,
                 "kvlang: %s is UTF-8 text, the source of a language file, not a language file.\n"
                 "Build the language file from it and lint that:\n"
                 "  kvlang build %s muilng.dat && kvlang lint muilng.dat\n"
                 "(the build itself refuses a source with traps and names them).\n",
                 file, file);
    return 2;
  }
  return Report(file, *stream);
}

// The source is UTF-8 with any line ends; the file gets UTF-16LE units and CR LF.
int Build(const char* source, const char* target) {
  std::string text;
  auto in = handset::Stream::Open(Arg(source), u"rb");
  bool readOk = in != nullptr;
  while (readOk) {
    char chunk[4096];
    const size_t n = in->Read(chunk, 1, sizeof chunk);
    text.append(chunk, n);
    if (n < sizeof chunk) {
      readOk = in->GetError() == 0;
      break;
    }
  }
  if (!readOk) {
    std::fprintf(stderr, "kvlang: %s: cannot be read\n", source);
    return 2;
  }
  std::string bytes;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char16_t u : handset::Utf8ToUtf16(line) + u"\r\n") {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
    start = end + 1;
  }
  const std::u16string out = Arg(target);
  if (!handset::WriteFileAtomic(out, bytes.data(), bytes.size())) {
    std::fprintf(stderr, "kvlang: %s: cannot be written\n", target);
    return 2;
  }
  auto stream = handset::Stream::Open(out, u"rb");
  if (!stream) {
    std::fprintf(stderr, "kvlang: %s: written but cannot be read back (%s)\n", target,
                 handset::ErrorText(handset::GetLastError()).c_str());
    return 2;
  }
  uint32_t firstLine = 0;
  const int result = Report(source, *stream, &firstLine);
  stream->Close();
  if (result != 0) {
    std::fflush(stdout);  // the warnings come before the verdict, also in one stream
    if (firstLine != 0) {
      std::fprintf(stderr, "kvlang: %s: not built, the source has traps (the first on line %u)\n", target, firstLine);
    } else {
      std::fprintf(stderr, "kvlang: %s: not built, the source has traps\n", target);
    }
    handset::DeleteFile(out);
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  // A host tool: its files are host paths, whatever device the environment names.
  handset::Device::Use({});
  handset::SubcommandArguments command = handset::ParseSubcommandLine(kKvlang, argc, argv);
  if (command.exitStatus) return *command.exitStatus;
  const std::vector<std::string>& a = command.arguments.operands;
  if (command.subcommand == &kGet) return Get(a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str());
  if (command.subcommand == &kLint) return Lint(a[0].c_str());
  return Build(a[0].c_str(), a[1].c_str());
}
