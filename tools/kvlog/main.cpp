// kvlog: prints the entries of an event log file as tab-separated UTF-8 lines.
//
//   kvlog FILE    one line per entry, oldest first: date, time, event
// The texts are converted from the handset's code page 936. A tab, carriage return or
// line feed inside a text is shown as a blank so that every entry stays one line; other
// control characters are shown escaped (\x1b), never raw.
// Exit codes: 0 fine, 1 the file is damaged (what survived is printed, a warning goes to
// stderr), 2 the file cannot be read, memory ran out, or a usage error.
//
// The file is mapped and its entries printed one by one as they are read, so memory stays
// a small, fixed amount beside the mapping whatever the number of entries.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "LogEntry.h"
#include "LogReader.h"
#include "handset/CommandLine.h"
#include "handset/Device.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace {

std::string Show(std::string_view text) {
  std::u16string wide = handset::AnsiToWide(text);
  for (char16_t& c : wide)
    if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
  return handset::TerminalText(wide);
}

// Prints the entries; the exit code.
int Print(const char* name) {
  auto stream = handset::Stream::Open(handset::Utf8ToUtf16(name), u"rb");
  if (stream == nullptr) {
    std::fprintf(stderr, "kvlog: %s: cannot be read\n", name);
    return 2;
  }
  // An empty file cannot be mapped, nor can some special file systems: those are read.
  std::unique_ptr<handset::FileMapping> mapping = stream->Map();
  std::vector<uint8_t> copy;
  bool readOk = true;
  while (!mapping) {
    uint8_t chunk[4096];
    const size_t n = stream->Read(chunk, 1, sizeof chunk);
    copy.insert(copy.end(), chunk, chunk + n);
    if (n < sizeof chunk) {
      readOk = stream->GetError() == 0;
      break;
    }
  }
  stream.reset();
  if (!readOk) {
    std::fprintf(stderr, "kvlog: %s: cannot be read\n", name);
    return 2;
  }
  LogReader reader(mapping ? mapping->Data() : copy.data(), mapping ? mapping->Size() : copy.size());
  LogFields fields;
  size_t count = 0;
  std::string line;
  while (reader.Next(fields)) {
    line = Show(fields.date);
    line += '\t';
    line += Show(fields.time);
    line += '\t';
    line += Show(fields.event);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    ++count;
  }
  if (!reader.Exact()) {
    std::fprintf(stderr, "kvlog: %s: damaged; %zu entries could be read\n", name, count);
    return 1;
  }
  return 0;
}

constexpr handset::CommandSyntax kSyntax = {
    .name = "kvlog",
    .synopsis = "FILE",
    .summary = "Prints the entries of the event log FILE (KVS.Log), oldest first, one per line:\n"
               "date, time and event, separated by tabs.",
    .options = {},
    .details = "Exit status: 0 fine, 1 the file is damaged (what survived is printed), 2 the file\n"
               "cannot be read, memory ran out, or a usage error.",
    .minOperands = 1,
    .maxOperands = 1,
};

}  // namespace

int main(int argc, char** argv) {
  // A host tool: FILE is a host path, whatever device the environment names.
  handset::Device::Use({});
  handset::CommandLineArguments args = handset::ParseCommandLine(kSyntax, argc, argv);
  if (args.exitStatus) return *args.exitStatus;
  const char* file = args.operands[0].c_str();
  try {
    return Print(file);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fprintf(stderr, "kvlog: %s: not enough memory to read the log\n", file);
    return 2;
  }
}
