// Reading the start menu's folders and shortcut files.
#include "StartMenu.h"

#include <algorithm>

#include "handset/FileStore.h"
#include "handset/Text.h"

namespace handset::shell {

namespace {

bool HasControl(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

bool EndsWithNoCase(std::u16string_view text, std::u16string_view end) {
  return text.size() > end.size() && EqualsNoCase(text.substr(text.size() - end.size()), end);
}

std::optional<std::string> ReadSmallFile(std::u16string_view path) {
  auto stream = Stream::Open(path, u"rb");
  if (!stream) return std::nullopt;
  std::string bytes(kMaxShortcutFile + 1, '\0');
  size_t n = stream->Read(bytes.data(), 1, bytes.size());
  if (stream->GetError() != 0 || n > kMaxShortcutFile) return std::nullopt;
  bytes.resize(n);
  return bytes;
}

}  // namespace

std::optional<Shortcut> ParseShortcut(std::string_view text) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 4 || digits >= text.size() || text[digits] != '#') return std::nullopt;
  std::string_view line = text.substr(digits + 1);
  // One line end closes the text.
  if (line.ends_with("\r\n")) line.remove_suffix(2);
  else if (line.ends_with("\n")) line.remove_suffix(1);
  const std::u16string command = Utf8ToUtf16(line);
  if (command.empty() || HasControl(command)) return std::nullopt;
  Shortcut s;
  size_t rest;
  if (command[0] == u'"') {
    size_t close = command.find(u'"', 1);
    if (close == std::u16string::npos) return std::nullopt;
    s.target = command.substr(1, close - 1);
    rest = close + 1;
    if (rest < command.size() && command[rest] != u' ') return std::nullopt;
  } else {
    rest = std::min(command.find(u' '), command.size());
    s.target = command.substr(0, rest);
  }
  if (rest < command.size()) s.arguments = command.substr(rest + 1);
  if (s.target.empty() || s.target.find(u'"') != std::u16string::npos) return std::nullopt;
  if (s.target.find(u'\\') == std::u16string::npos) s.target = u"\\Windows\\" + s.target;
  else if (s.target[0] != u'\\') return std::nullopt;
  if (s.target.size() >= kMaxPath) return std::nullopt;
  return s;
}

bool StartMenuOrder(std::u16string_view a, std::u16string_view b) {
  const std::u16string ua = ToUpper(a), ub = ToUpper(b);
  if (ua != ub) return ua < ub;
  return a < b;
}

std::vector<StartMenuEntry> ReadStartMenuFolder(std::u16string_view folder) {
  std::vector<StartMenuEntry> entries;
  const std::u16string base = std::u16string(folder) + u"\\";
  FindData found;
  auto finder = FileFinder::First(base + u"*", found, FindDetail::kKindOnly);
  for (bool more = finder != nullptr; more && entries.size() < kMaxStartMenuEntries; more = finder->Next(found)) {
    const std::u16string& name = found.name;
    if (name.empty() || name[0] == u'.' || (found.attributes & (kAttrReparsePoint | kAttrDevice))) continue;
    StartMenuEntry e;
    e.path = base + name;
    if (found.attributes & kAttrDirectory) {
      e.folder = true;
      e.available = true;
      e.name = name;
    } else if (EndsWithNoCase(name, u".lnk")) {
      e.name = name.substr(0, name.size() - 4);
    } else {
      continue;
    }
    entries.push_back(std::move(e));
  }
  finder.reset();
  for (StartMenuEntry& e : entries) {
    if (e.folder) continue;
    if (auto text = ReadSmallFile(e.path)) e.shortcut = ParseShortcut(*text);
    if (!e.shortcut) continue;
    const uint32_t attributes = GetFileAttributes(e.shortcut->target);
    e.available = attributes != kInvalidAttributes && !(attributes & (kAttrDirectory | kAttrDevice | kAttrReparsePoint));
    if (e.available) e.icon = ReadProgramIcon(e.shortcut->target);
  }
  std::sort(entries.begin(), entries.end(),
            [](const StartMenuEntry& a, const StartMenuEntry& b) { return StartMenuOrder(a.name, b.name); });
  return entries;
}

}  // namespace handset::shell
