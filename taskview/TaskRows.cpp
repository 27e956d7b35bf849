// Row texts, the system programs and snapshot look-ups of the task manager.
#include "TaskRows.h"

#include "handset/Text.h"

namespace {

// The platform's own programs: ending one may take the handset down with it.
constexpr std::u16string_view kSystemPrograms[] = {
    u"device.exe", u"filesys.exe", u"gwes.exe", u"NK.EXE", u"services.exe", u"shell32.exe", u"srvtrust.exe",
};

}  // namespace

// Walks the value from its top four bits down, so there are always eight digits: 0x1A2B in upper
// case gives "0x00001A2B". The fixed width also makes text order equal to numeric order within one
// letter case, which the sorted thread list relies on.
std::u16string FormatHex(uint32_t value, bool upperCase) {
  const char16_t* digits = upperCase ? u"0123456789ABCDEF" : u"0123456789abcdef";
  std::u16string text = u"0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
  return text;
}

// Keeps the leading characters, and a minus sign counts as one: -1234 cut to 3 gives "-12".
std::u16string FormatDecimal(long value, size_t maxChars) {
  std::u16string text = handset::ToDecimal(value);
  if (text.size() > maxChars) text.resize(maxChars);
  return text;
}

// A path without a separator comes back whole, and one that ends in a separator gives an empty
// name.
std::u16string FileNameOf(std::u16string_view path) {
  size_t cut = path.find_last_of(u"\\/");
  return std::u16string(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
}

bool IsSystemProgram(std::u16string_view exeFile) {
  for (std::u16string_view name : kSystemPrograms) {
    if (handset::EqualsNoCase(exeFile, name)) return true;
  }
  return false;
}

// The result points to an entry rather than a copy, so it must not be used once Refresh has
// released the snapshot.
const handset::ProcessEntry* FindProcess(const handset::ToolhelpSnapshot* snapshot, handset::ProcessId pid) {
  if (snapshot == nullptr) return nullptr;
  for (const handset::ProcessEntry& p : snapshot->Processes()) {
    if (p.processId == pid) return &p;
  }
  return nullptr;
}

const handset::ThreadEntry* FindThread(const handset::ToolhelpSnapshot* snapshot, handset::ThreadId tid) {
  if (snapshot == nullptr) return nullptr;
  for (const handset::ThreadEntry& t : snapshot->Threads()) {
    if (t.threadId == tid) return &t;
  }
  return nullptr;
}

// Returns copies, so the vector stays usable after the snapshot is released. The order is that of
// the snapshot.
std::vector<handset::ThreadEntry> ThreadsOf(const handset::ToolhelpSnapshot* snapshot, handset::ProcessId pid) {
  std::vector<handset::ThreadEntry> threads;
  if (snapshot == nullptr) return threads;
  for (const handset::ThreadEntry& t : snapshot->Threads()) {
    if (t.ownerProcessId == pid) threads.push_back(t);
  }
  return threads;
}
