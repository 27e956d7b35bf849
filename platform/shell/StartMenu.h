// The start menu: the folder "\Windows\Start Menu\Programs" and its subfolders, holding the
// shortcut files that installers write, read into rows as the home screen shows them.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ProgramIconFile.h"

namespace handset::shell {

inline constexpr std::u16string_view kStartMenuFolder = u"\\Windows\\Start Menu\\Programs";

// What a shortcut starts: a program and the text of its command line after the program.
struct Shortcut {
  std::u16string target;     // a device path
  std::u16string arguments;  // may be empty
};

// The text of a shortcut file (UTF-8): its count (one to four digits), "#", and a command
// line: the program's path, in quotes when it has spaces, then optionally a space and the
// arguments; a line end after it is passed over. A path without a backslash names a
// program of "\Windows". Nullopt when the text has another form, an empty or relative
// path, or a control character; shortcut files larger than kMaxShortcutFile are not read.
inline constexpr size_t kMaxShortcutFile = 4096;
std::optional<Shortcut> ParseShortcut(std::string_view text);

struct StartMenuEntry {
  std::u16string name;  // the folder's name, or the shortcut file's without ".lnk"
  std::u16string path;  // the folder or the shortcut file
  bool folder = false;
  std::optional<Shortcut> shortcut;  // a shortcut file that could be read
  bool available = false;            // a folder, or a shortcut whose program file exists
  std::optional<ProgramIcon> icon;   // the program's own icon, when it declares one
};

// The folders and ".lnk" files directly in `folder`, sorted by name without regard to
// case (then exactly). Links, names beginning with "." (a file being written) and other
// files are left out; at most kMaxStartMenuEntries are read. A shortcut to a link counts
// as one to a missing program.
inline constexpr size_t kMaxStartMenuEntries = 512;
std::vector<StartMenuEntry> ReadStartMenuFolder(std::u16string_view folder);

// Orders names as the start menu lists them.
bool StartMenuOrder(std::u16string_view a, std::u16string_view b);

}  // namespace handset::shell
