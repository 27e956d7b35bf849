// The shell's socket and the window handles its messages carry.
#include "handset/internal/ShellSocket.h"

#include <cstdio>

#include "WindowSystem.h"
#include "handset/internal/RunSocket.h"

namespace handset::windows {

// Names the shell's socket and converts window handles to lowercase hex text and back.
std::filesystem::path ShellSocketPath() { return RunSocketPath("shell.sock"); }

std::string HandleText(WindowHandle handle) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(RawHandle(handle)));
  return buf;
}

WindowHandle HandleFromText(const std::string& text) {
  // Sixteen digits fill 64 bits; one more would shift the first out. Null also stands for
  // malformed text. "1f" gives 1 * 16 + 15 = 31.
  if (text.empty() || text.size() > 16) return nullptr;
  uint64_t v = 0;
  for (char c : text) {
    v <<= 4;
    if (c >= '0' && c <= '9') v |= static_cast<uint64_t>(c - '0');
    else if (c >= 'a' && c <= 'f') v |= static_cast<uint64_t>(c - 'a' + 10);
    else return nullptr;
  }
  return reinterpret_cast<WindowHandle>(static_cast<uintptr_t>(v));
}

}  // namespace handset::windows
