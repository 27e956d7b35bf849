// shell32.exe: the device's shell. It runs until `handset stop` asks it to end.
#include <cstdio>
#include <cstdlib>

#include "ShellServer.h"
#include "handset/Program.h"

namespace {

// HANDSET_UNREAD_CHANGES (bytes, 4096 or more) lowers the file changes a program may
// leave unread before its subscriptions end, so that a scenario shows that end with a
// burst of a few thousand changes.
size_t UnreadChangesLimit(size_t otherwise) {
  const char* text = std::getenv("HANDSET_UNREAD_CHANGES");
  if (text == nullptr) return otherwise;
  char* end = nullptr;
  unsigned long long n = std::strtoull(text, &end, 10);
  return end != text && *end == '\0' && n >= 4096 && n <= otherwise ? static_cast<size_t>(n) : otherwise;
}

}  // namespace

int ProgramMain(handset::ModuleHandle instance, std::u16string_view commandLine, int showCommand) {
  handset::shell::ShellServer::Limits limits;
  limits.maxQueuedFileChanges = UnreadChangesLimit(limits.maxQueuedFileChanges);
  handset::shell::ShellServer server(limits);
  if (!server.Start()) return 1;
  return server.Run();
}
