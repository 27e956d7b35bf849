// kvlang: what the suite shows from a language file, the file's traps, and the file's build.
//
//   kvlang get FILE SECTION KEY DEFAULT   print the text a program of the suite would show
//   kvlang lint FILE                      warn about every trap of the format
//   kvlang build SOURCE OUT               turn a UTF-8 source into the UTF-16LE file, which
//                                         must pass lint
// Exit codes: 0 fine, 1 warnings, 2 an unreadable file or a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "LanguageLint.h"
#include "LanguageTable.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace {

std::u16string Arg(const char* s) { return handset::Utf8ToUtf16(s); }

int Usage() {
  std::fprintf(stderr,
               "usage: kvlang get FILE SECTION KEY DEFAULT\n"
               "       kvlang lint FILE\n"
               "       kvlang build SOURCE OUT\n");
  return 2;
}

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

int Report(const char* file, handset::Stream& stream) {
  const auto warnings = LintLanguageFile(stream);
  for (const auto& w : warnings) {
    if (w.line == 0) std::printf("%s: warning: %s\n", file, w.message.c_str());
    else std::printf("%s:%u: warning: %s\n", file, w.line, w.message.c_str());
  }
  return warnings.empty() ? 0 : 1;
}

int Lint(const char* file) {
  auto stream = handset::Stream::Open(Arg(file), u"rb");
  if (!stream) {
    std::fprintf(stderr, "kvlang: %s: cannot be read\n", file);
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
  if (!stream) return 2;
  const int result = Report(source, *stream);
  stream->Close();
  if (result != 0) {
    std::fprintf(stderr, "kvlang: %s: not built, the source has traps\n", target);
    handset::DeleteFile(out);
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "get" && argc == 6) return Get(argv[2], argv[3], argv[4], argv[5]);
  if (command == "lint" && argc == 3) return Lint(argv[2]);
  if (command == "build" && argc == 4) return Build(argv[2], argv[3]);
  return Usage();
}
