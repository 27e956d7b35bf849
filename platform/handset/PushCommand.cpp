// handset push / pull: copy files and folders between the host and the device's store.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Command.h"
#include "HostFiles.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Process.h"
#include "handset/Text.h"

namespace handset::cli {

namespace {

namespace fs = std::filesystem;

// Whether every name of a device path is allowed (the separators are "\" and "/").
bool AllowedPath(std::u16string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of(u"\\/", start);
    if (end == std::u16string_view::npos) end = path.size();
    std::u16string_view part = path.substr(start, end - start);
    // ".." and "." are ways through the store, not names; an empty part is a separator.
    if (!part.empty() && part != u"." && part != u".." && !AllowedDeviceName(part)) return false;
    start = end + 1;
  }
  return true;
}

void ForbiddenName(std::u16string_view what) {
  std::fprintf(stderr,
               "handset push: %s: a name on the handset cannot hold control characters or any of "
               "\\ / : * ? \" < > |\n",
               TerminalText(what).c_str());
}

// Copies one host file to a device path; a device path ending in "\" is a folder.
bool PushFile(const fs::path& host, std::u16string target) {
  if (!target.empty() && target.back() == u'\\') {
    std::u16string name = Utf8ToUtf16(host.filename().string());
    if (!AllowedDeviceName(name)) {
      ForbiddenName(name);
      return false;
    }
    target += name;
  }
  if (!AllowedPath(target)) {
    ForbiddenName(target);
    return false;
  }
  std::optional<std::vector<char>> data = ReadRegularHostFile(host);
  if (!data) {
    std::fprintf(stderr, "handset push: cannot read %s\n", TerminalText(Utf8ToUtf16(host.string())).c_str());
    return false;
  }
  // Parent folders are made as needed, so a tree can be pushed in one go.
  size_t cut = target.find_last_of(u'\\');
  for (size_t i = 1; cut != std::u16string::npos && i < cut; ++i) {
    if (target[i] == u'\\') CreateDirectory(target.substr(0, i));
  }
  if (cut != std::u16string::npos && cut > 0) CreateDirectory(target.substr(0, cut));
  if (!WriteFileAtomic(target, data->data(), data->size())) {
    std::fprintf(stderr, "handset push: cannot write %s (%s)\n", TerminalText(target).c_str(),
                 ErrorText(GetLastError()).c_str());
    return false;
  }
  KeepRunnable(host, target);
  return true;
}

int Push(const Invocation& inv) {
  if (inv.args.size() != 2) {
    ShowUsage("push");
    return 2;
  }
  fs::path host = inv.args[0];
  std::u16string target = Utf8ToUtf16(inv.args[1]);
  std::error_code ec;
  if (fs::is_directory(host, ec)) {
    if (target.empty() || target.back() != u'\\') target += u'\\';
    bool ok = true;
    for (auto it = fs::recursive_directory_iterator(host, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      // Each name is checked on its own: a "\" inside a host name is no separator.
      std::u16string rel;
      bool allowed = true;
      for (const fs::path& part : fs::relative(it->path(), host)) {
        std::u16string name = Utf8ToUtf16(part.string());
        if (!AllowedDeviceName(name)) {
          ForbiddenName(name);
          allowed = false;
          break;
        }
        rel += (rel.empty() ? u"" : u"\\") + name;
      }
      ok = allowed && PushFile(it->path(), target + rel) && ok;
    }
    return ok ? 0 : 1;
  }
  return PushFile(host, target) ? 0 : 1;
}

// Copies one store file to a host file, written beside and renamed over.
bool PullFile(const std::u16string& from, const fs::path& to) {
  auto in = Stream::Open(from, u"rb");
  if (!in) {
    std::fprintf(stderr, "handset pull: cannot read %s (%s)\n", TerminalText(from).c_str(),
                 ErrorText(GetLastError()).c_str());
    return false;
  }
  fs::path tmp = to.parent_path() / (".pulling-" + std::to_string(CurrentProcessId()));
  std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
  char buf[65536];
  size_t n;
  while ((n = in->Read(buf, 1, sizeof buf)) > 0) out.write(buf, static_cast<std::streamsize>(n));
  bool ok = in->GetError() == 0 && out.flush().good();
  out.close();
  std::error_code ec;
  if (ok) fs::rename(tmp, to, ec);
  if (!ok || ec) {
    fs::remove(tmp, ec);
    std::fprintf(stderr, "handset pull: cannot write %s\n", TerminalText(Utf8ToUtf16(to.string())).c_str());
    return false;
  }
  return true;
}

// Copies a store folder with everything in it (links are not followed out of it).
bool PullFolder(const std::u16string& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  if (ec) {
    std::fprintf(stderr, "handset pull: cannot make %s\n", TerminalText(Utf8ToUtf16(to.string())).c_str());
    return false;
  }
  FindData entry;
  auto finder = FileFinder::First(from + u"\\*.*", entry);
  if (!finder) {
    if (GetLastError() == kErrorNoMoreFiles) return true;
    std::fprintf(stderr, "handset pull: cannot list %s (%s)\n", TerminalText(from).c_str(),
                 ErrorText(GetLastError()).c_str());
    return false;
  }
  bool ok = true;
  do {
    std::string hostName;
    if ((entry.attributes & (kAttrReparsePoint | kAttrDevice)) != 0 || !WideToHostName(entry.name, hostName)) continue;
    std::u16string child = from + u"\\" + entry.name;
    ok = ((entry.attributes & kAttrDirectory) ? PullFolder(child, to / hostName) : PullFile(child, to / hostName)) && ok;
  } while (finder->Next(entry));
  return ok;
}

int Pull(const Invocation& inv) {
  if (inv.args.size() != 2) {
    ShowUsage("pull");
    return 2;
  }
  std::u16string from = Utf8ToUtf16(inv.args[0]);
  while (from.size() > 1 && (from.back() == u'\\' || from.back() == u'/')) from.pop_back();
  uint32_t attributes = GetFileAttributes(from);
  if (attributes == kInvalidAttributes) {
    std::fprintf(stderr, "handset pull: %s: %s\n", TerminalText(from).c_str(), ErrorText(GetLastError()).c_str());
    return 1;
  }
  // The device name's last part, for a copy into a host folder.
  size_t cut = from.find_last_of(u"\\/");
  std::u16string leaf = cut == std::u16string::npos ? from : from.substr(cut + 1);
  std::string leafName;
  if (!WideToHostName(leaf, leafName) || leafName.empty()) leafName = "store";
  fs::path to = inv.args[1];
  std::error_code ec;
  bool intoFolder = inv.args[1].back() == '/' || fs::is_directory(to, ec);
  if ((attributes & kAttrDirectory) != 0 && (attributes & kAttrReparsePoint) == 0) {
    return PullFolder(from, intoFolder && fs::exists(to, ec) ? to / leafName : to) ? 0 : 1;
  }
  if (intoFolder) {
    if (!fs::is_directory(to, ec)) {
      std::fprintf(stderr, "handset pull: %s: no such host folder\n", inv.args[1].c_str());
      return 1;
    }
    to /= leafName;
  }
  return PullFile(from, to) ? 0 : 1;
}

const Command pushCommand("push", "HOSTPATH DEVICEPATH", "Copies a host file or folder into the store.", Push);
const Command pullCommand("pull", "DEVICEPATH HOSTPATH",
                          "Copies a store file or folder to the host (into HOSTPATH/ when it is a folder).", Pull);

}  // namespace
}  // namespace handset::cli
