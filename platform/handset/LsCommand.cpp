// handset ls: lists a folder of the device's store with attributes and sizes.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"
#include "RequireDevice.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace handset::cli {

namespace {

// Attribute bits as letters in fixed places: d directory, r read-only, h hidden,
// s system, a archive, t temporary, l symbolic link.
std::string AttributeLetters(uint32_t attributes) {
  struct Letter {
    uint32_t bit;
    char letter;
  };
  static const Letter kLetters[] = {
      {kAttrDirectory, 'd'}, {kAttrReadOnly, 'r'}, {kAttrHidden, 'h'}, {kAttrSystem, 's'},
      {kAttrArchive, 'a'},   {kAttrTemporary, 't'}, {kAttrReparsePoint, 'l'},
  };
  std::string out;
  for (const Letter& l : kLetters) out += (attributes & l.bit) ? l.letter : '-';
  return out;
}

void PrintEntry(const FindData& entry, const std::u16string& shownName) {
  std::printf("%s %10u  %s\n", AttributeLetters(entry.attributes).c_str(), entry.sizeLow,
              TerminalText(shownName).c_str());
}

// The entries of a folder in name order (without regard to case), or false when it
// cannot be listed. An empty folder gives an empty list.
bool ReadFolder(const std::u16string& folder, std::vector<FindData>& entries, uint32_t& error) {
  entries.clear();
  std::u16string pattern = folder;
  if (pattern.empty() || pattern.back() != u'\\') pattern += u'\\';
  pattern += u"*.*";
  FindData data;
  auto finder = FileFinder::First(pattern, data);
  if (!finder) {
    error = GetLastError();
    return error == kErrorFileNotFound || error == kErrorNoMoreFiles;
  }
  do {
    entries.push_back(data);
  } while (finder->Next(data));
  std::sort(entries.begin(), entries.end(), [](const FindData& a, const FindData& b) {
    return ToUpper(a.name) < ToUpper(b.name);
  });
  return true;
}

bool ListFolder(const std::u16string& folder, const std::u16string& prefix, bool recursive) {
  std::vector<FindData> entries;
  uint32_t error = 0;
  if (!ReadFolder(folder, entries, error)) {
    std::fprintf(stderr, "handset ls: cannot list %s (%s)\n", TerminalText(folder).c_str(), ErrorText(error).c_str());
    return false;
  }
  bool ok = true;
  for (const FindData& entry : entries) {
    PrintEntry(entry, prefix + entry.name);
    // A link is shown, never entered: it may point out of the store.
    if (recursive && (entry.attributes & kAttrDirectory) && !(entry.attributes & kAttrReparsePoint)) {
      std::u16string child = folder;
      if (child.empty() || child.back() != u'\\') child += u'\\';
      child += entry.name;
      ok = ListFolder(child, prefix + entry.name + u"\\", true) && ok;
    }
  }
  return ok;
}

int Ls(const Invocation& inv) {
  if (!RequireDevice("ls")) return 1;
  bool recursive = false;
  std::vector<std::string> paths;
  for (const std::string& a : inv.args) {
    if (a == "-r" || a == "--recursive") {
      recursive = true;
    } else if (a.size() > 1 && a[0] == '-') {
      UsageError("ls", "unknown option '" + a + "'");
      return 2;
    } else {
      paths.push_back(a);
    }
  }
  if (paths.size() > 1) {
    UsageError("ls", "takes one DEVICEPATH at most");
    return 2;
  }
  std::u16string path = paths.empty() ? u"\\" : Utf8ToUtf16(paths[0]);
  uint32_t attributes = GetFileAttributes(path);
  if (attributes == kInvalidAttributes) {
    std::fprintf(stderr, "handset ls: %s: %s\n", TerminalText(path).c_str(), ErrorText(GetLastError()).c_str());
    return 1;
  }
  if (!(attributes & kAttrDirectory) || (attributes & kAttrReparsePoint)) {
    // One entry: listed as the store's enumeration reports it.
    FindData data;
    auto finder = FileFinder::First(path, data);
    if (!finder) {
      std::fprintf(stderr, "handset ls: %s: %s\n", TerminalText(path).c_str(), ErrorText(GetLastError()).c_str());
      return 1;
    }
    PrintEntry(data, path);
    return 0;
  }
  return ListFolder(path, u"", recursive) ? 0 : 1;
}

const Command lsCommand("ls", "[-r] [DEVICEPATH]", "Lists a folder of the store (default \\); -r lists its subfolders too.",
                        Ls);

}  // namespace
}  // namespace handset::cli
