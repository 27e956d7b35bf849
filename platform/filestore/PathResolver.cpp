// Device path resolution: case-insensitive lookup, ".." clamped at the root, links
// followed only while they stay inside the root they started in.
#include "PathResolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <system_error>
#include <vector>

#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace handset::filestore {

namespace {

std::vector<std::u16string> SplitComponents(std::u16string_view path) {
  std::vector<std::u16string> parts;
  std::u16string cur;
  for (char16_t c : path) {
    if (c == u'\\' || c == u'/') {
      if (!cur.empty()) parts.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}

// The entry of `dir` whose name is `name`: the exact name when it exists, else the first
// entry equal to it ignoring case, else `name` itself (a name to be created). False when
// `name` has no host name.
bool MatchEntry(const std::filesystem::path& dir, const std::u16string& name, std::string& found) {
  if (!WideToHostName(name, found)) return false;
  struct stat st;
  if (lstat((dir / found).c_str(), &st) == 0) return true;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return true;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    if (EqualsNoCase(HostNameToWide(n), name)) {
      found = n;
      break;
    }
  }
  closedir(d);
  return true;
}

bool IsLink(const std::filesystem::path& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

bool IsInside(const std::filesystem::path& p, const std::filesystem::path& root) {
  auto pi = p.lexically_normal();
  auto ri = root.lexically_normal();
  auto r = ri.begin();
  auto q = pi.begin();
  for (; r != ri.end(); ++r, ++q) {
    if (r->empty()) continue;  // trailing separator of the root
    if (q == pi.end() || *q != *r) return false;
  }
  return true;
}

std::optional<ResolvedPath> Resolve(std::u16string_view path, LastLink last) {
  if (path.size() >= kMaxPath) {
    SetLastError(kErrorFilenameTooLong);
    return std::nullopt;
  }
  // A NUL would end the host path early and name another file.
  if (path.find(u'\0') != std::u16string_view::npos) {
    SetLastError(kErrorInvalidName);
    return std::nullopt;
  }
  Device* device = Device::Current();
  if (device == nullptr) {
    // Host mode: the path is a host path; both separators work.
    if (path.empty()) {
      SetLastError(kErrorPathNotFound);
      return std::nullopt;
    }
    std::u16string p(path);
    for (auto& c : p) if (c == u'\\') c = u'/';
    std::string host;
    if (!WideToHostName(p, host)) {
      SetLastError(kErrorInvalidName);
      return std::nullopt;
    }
    return ResolvedPath{std::filesystem::path(std::move(host)), {}};
  }

  std::vector<std::u16string> parts = SplitComponents(path);
  std::filesystem::path root = device->Store();
  size_t first = 0;
  if (!parts.empty() && EqualsNoCase(parts[0], kCardName)) {
    std::string card = device->Settings().cardFolder;
    if (!card.empty()) {
      root = std::filesystem::absolute(card);
      first = 1;
    }
  }
  std::error_code ec;
  std::filesystem::path canonicalRoot = std::filesystem::weakly_canonical(root, ec);
  if (ec) canonicalRoot = root;

  // Walk the components; `stack` holds the resolved names below the root so that ".."
  // can never leave it.
  std::vector<std::string> stack;
  bool missing = false;  // once a component does not exist, the rest are taken as given
  for (size_t i = first; i < parts.size(); ++i) {
    const std::u16string& part = parts[i];
    if (part == u".") continue;
    if (part == u"..") {
      if (!stack.empty()) stack.pop_back();
      missing = false;
      continue;
    }
    std::filesystem::path dir = root;
    for (auto& s : stack) dir /= s;
    std::string name;
    if (missing ? !WideToHostName(part, name) : !MatchEntry(dir, part, name)) {
      SetLastError(kErrorInvalidName);
      return std::nullopt;
    }
    std::filesystem::path candidate = dir / name;
    bool isLast = i + 1 == parts.size();
    if (!missing && IsLink(candidate) && (!isLast || last == LastLink::kFollow)) {
      // Follow the link only to a target inside the same root; restart from there.
      std::filesystem::path target = std::filesystem::weakly_canonical(candidate, ec);
      if (ec || !IsInside(target, canonicalRoot)) {
        SetLastError(kErrorAccessDenied);
        return std::nullopt;
      }
      stack.clear();
      for (const auto& c : target.lexically_relative(canonicalRoot)) {
        if (c != "." && !c.empty()) stack.push_back(c.string());
      }
      root = canonicalRoot;
      continue;
    }
    struct stat st;
    if (!missing && lstat(candidate.c_str(), &st) != 0) missing = true;
    stack.push_back(name);
  }
  std::filesystem::path host = root;
  for (auto& s : stack) host /= s;
  return ResolvedPath{host, root};
}

}  // namespace handset::filestore
