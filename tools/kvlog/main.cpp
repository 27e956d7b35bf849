// kvlog: prints the entries of an event log file as tab-separated UTF-8 lines.
//
//   kvlog FILE    one line per entry, oldest first: date, time, event
// The texts are converted from the handset's code page 936. A tab, carriage return or
// line feed inside a text is shown as a blank so that every entry stays one line; other
// control characters are shown escaped (\x1b), never raw.
// Exit codes: 0 fine, 1 the file is damaged (what survived is printed, a warning goes to
// stderr), 2 the file cannot be read or a usage error.
#include <cstdio>
#include <string>
#include <vector>

#include "LogImage.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace {

std::string Show(const char* text) {
  std::u16string wide = handset::AnsiToWide(text);
  for (char16_t& c : wide)
    if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
  return handset::TerminalText(wide);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvlog FILE\n");
    return 2;
  }
  std::vector<uint8_t> image;
  auto stream = handset::Stream::Open(handset::Utf8ToUtf16(argv[1]), u"rb");
  bool readOk = stream != nullptr;
  while (readOk) {
    uint8_t chunk[4096];
    const size_t n = stream->Read(chunk, 1, sizeof chunk);
    image.insert(image.end(), chunk, chunk + n);
    if (n < sizeof chunk) {
      readOk = stream->GetError() == 0;
      break;
    }
  }
  if (!readOk) {
    std::fprintf(stderr, "kvlog: %s: cannot be read\n", argv[1]);
    return 2;
  }
  std::vector<LogEntry> entries;
  const bool whole = ParseLogImage(image.data(), image.size(), entries);
  for (const LogEntry& e : entries)
    std::printf("%s\t%s\t%s\n", Show(e.date).c_str(), Show(e.time).c_str(), Show(e.event).c_str());
  if (!whole) {
    std::fprintf(stderr, "kvlog: %s: damaged; %zu entries could be read\n", argv[1],
                 entries.size());
    return 1;
  }
  return 0;
}
