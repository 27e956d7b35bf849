// Folder enumeration with a wildcard pattern; links are reported, never entered.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "HostAttributes.h"
#include "HostErrors.h"
#include "PathResolver.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace handset {

namespace {

// Wildcard match without regard to case: '*' any run, '?' one character. "*.*" matches
// every name, also one without a dot, as the handset's enumeration does.
bool Matches(std::u16string_view pattern, std::u16string_view name) {
  if (pattern == u"*.*" || pattern == u"*") return true;
  size_t p = 0, n = 0, star = std::u16string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || ToUpper(pattern[p]) == ToUpper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      mark = n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && (pattern[p] == u'*' || pattern[p] == u'.')) ++p;
  return p == pattern.size();
}

}  // namespace

struct FileFinder::Impl {
  std::vector<FindData> entries;
  size_t next = 0;
};

FileFinder::FileFinder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FileFinder::~FileFinder() = default;

std::unique_ptr<FileFinder> FileFinder::First(std::u16string_view pattern, FindData& first) {
  if (pattern.find(u'\0') != std::u16string_view::npos) {
    SetLastError(kErrorInvalidName);
    return nullptr;
  }
  size_t cut = pattern.find_last_of(u"\\/");
  std::u16string_view folder = cut == std::u16string_view::npos ? std::u16string_view() : pattern.substr(0, cut);
  std::u16string_view mask = cut == std::u16string_view::npos ? pattern : pattern.substr(cut + 1);
  if (mask.empty()) {
    SetLastError(kErrorFileNotFound);
    return nullptr;
  }
  std::filesystem::path dir;
  if (folder.empty() && Device::Current() != nullptr) {
    dir = Device::Current()->Store();
  } else if (folder.empty()) {
    dir = cut == std::u16string_view::npos ? std::filesystem::path(".") : std::filesystem::path("/");
  } else {
    auto r = filestore::Resolve(folder, filestore::LastLink::Follow);
    if (!r) return nullptr;
    dir = r->host;
  }
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) {
    // A folder that is not there is "path not found"; one that cannot be read says why.
    SetLastError(errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : filestore::ErrnoToError(errno));
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::u16string name = HostNameToWide(n);
    if (!Matches(mask, name)) continue;
    struct stat st;
    if (lstat((dir / n).c_str(), &st) != 0) continue;  // vanished meanwhile
    FindData fd;
    fd.name = std::move(name);
    fd.attributes = filestore::AttributesOf(st);
    if (S_ISREG(st.st_mode)) fd.sizeLow = static_cast<uint32_t>(st.st_size);
    impl->entries.push_back(std::move(fd));
  }
  closedir(d);
  // A stable order (by name, ignoring case) so that a walk is the same on every run.
  std::sort(impl->entries.begin(), impl->entries.end(), [](const FindData& a, const FindData& b) {
    std::u16string ua = ToUpper(a.name), ub = ToUpper(b.name);
    return ua != ub ? ua < ub : a.name < b.name;
  });
  if (impl->entries.empty()) {
    SetLastError(kErrorNoMoreFiles);
    return nullptr;
  }
  first = impl->entries[0];
  impl->next = 1;
  return std::unique_ptr<FileFinder>(new FileFinder(std::move(impl)));
}

bool FileFinder::Next(FindData& next) {
  if (impl_->next >= impl_->entries.size()) {
    SetLastError(kErrorNoMoreFiles);
    return false;
  }
  next = impl_->entries[impl_->next++];
  return true;
}

}  // namespace handset
