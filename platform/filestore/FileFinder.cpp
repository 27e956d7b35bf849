// Folder enumeration with a wildcard pattern; links are reported, never entered.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "handset/internal/HostAttributes.h"
#include "HostErrors.h"
#include "OpenFolder.h"
#include "PathResolver.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Text.h"
#include "handset/internal/HostCalls.h"

namespace handset {

using filestore::kCardName;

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

// The entries of one folder, read at the first call and handed out in order. The names
// and their upper-case forms live in one buffer, so a folder costs a few allocations
// however many entries it has, and each name is upper-cased once for the sort.
struct FileFinder::Impl {
  struct Entry {
    uint32_t name;   // offset of the name in `names`
    uint32_t upper;  // offset of its upper-case form
    uint32_t length;
    uint32_t attributes;
    uint32_t sizeLow;
    uint64_t changeTime;
  };
  std::u16string folder;
  DIR* dir = nullptr;
  std::unique_ptr<filestore::OpenFolder> open;  // files listed here open relative to `dir`
  std::u16string names;
  std::vector<Entry> entries;
  size_t next = 0;

  ~Impl() {
    open.reset();
    if (dir != nullptr) closedir(dir);
  }
  std::u16string_view Name(const Entry& e) const { return {names.data() + e.name, e.length}; }
  std::u16string_view Upper(const Entry& e) const { return {names.data() + e.upper, e.length}; }
  void Fill(const Entry& e, FindData& out) const {
    out.attributes = e.attributes;
    out.sizeLow = e.sizeLow;
    out.changeTime = e.changeTime;
    out.name.assign(Name(e));
  }
};

namespace {

// The kind of an entry as the listing reports it (not DT_UNKNOWN).
uint32_t KindOf(unsigned char type) {
  switch (type) {
    case DT_DIR: return kAttrDirectory;
    case DT_LNK: return kAttrReparsePoint;
    case DT_REG: return kAttrArchive;
    default: return kAttrDevice;
  }
}

// Appends the handset's form of a host name; plain ASCII names without a backslash are
// widened in place.
void AppendName(std::u16string& out, const char* name, size_t length) {
  size_t i = 0;
  while (i < length && static_cast<unsigned char>(name[i]) < 0x80 && name[i] != '\\') ++i;
  if (i == length) {
    out.append(name, name + length);
  } else {
    out += HostNameToWide(std::string_view(name, length));
  }
}

}  // namespace

FileFinder::FileFinder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FileFinder::~FileFinder() = default;

std::unique_ptr<FileFinder> FileFinder::First(std::u16string_view pattern, FindData& first,
                                              FindDetail detail) {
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
  Device* device = Device::Current();
  bool storeRoot = false;  // the root of the store, where an inserted card shows
  // A folder this thread holds, or an entry of it: listed relative to the folder held.
  std::optional<filestore::InOpenFolder> held;
  if (cut != std::u16string_view::npos) held = filestore::InOpenFolder::Find(folder);
  if (held) {
    storeRoot = held->name.empty() && held->storeRoot;
  } else if (folder.empty() && device != nullptr) {
    dir = device->Store();
    storeRoot = true;
  } else if (folder.empty()) {
    dir = cut == std::u16string_view::npos ? std::filesystem::path(".") : std::filesystem::path("/");
  } else {
    auto r = filestore::Resolve(folder, filestore::LastLink::kFollow);
    if (!r) return nullptr;
    dir = r->host;
    storeRoot = device != nullptr && !r->root.empty() && r->host.lexically_normal() == r->root.lexically_normal() &&
                r->root.lexically_normal() == device->Store().lexically_normal();
  }
  std::string card;
  if (storeRoot) {
    std::error_code ec;
    card = device->Settings().cardFolder;
    if (!card.empty() && !std::filesystem::is_directory(card, ec)) card.clear();
  }
  auto impl = std::make_unique<Impl>();
  if (held) {
    // Never through a link: an entry listed as a folder and replaced by a link since is
    // refused rather than followed wherever the link leads.
    std::string name = held->name.empty() ? std::string(".") : held->Entry();
    int fd = host::OpenAt(held->fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 && (errno == ENOTDIR || errno == ELOOP) && fstatat(held->fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
      SetLastError(kErrorAccessDenied);
      return nullptr;
    }
    if (fd >= 0) {
      impl->dir = fdopendir(fd);
      if (impl->dir == nullptr) host::Close(fd);
    }
  } else {
    impl->dir = opendir(dir.c_str());
  }
  if (impl->dir == nullptr) {
    // A folder that is not there is "path not found"; one that cannot be read says why.
    SetLastError(errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : filestore::ErrnoToError(errno));
    return nullptr;
  }
  const int dirFd = dirfd(impl->dir);
  while (dirent* e = readdir(impl->dir)) {
    const char* n = e->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    Impl::Entry entry{};
    entry.name = static_cast<uint32_t>(impl->names.size());
    AppendName(impl->names, n, std::strlen(n));
    entry.length = static_cast<uint32_t>(impl->names.size() - entry.name);
    // While a card is inserted its name leads to the card, never to a folder of the store.
    if (!Matches(mask, impl->Name(entry)) || (!card.empty() && EqualsNoCase(impl->Name(entry), kCardName))) {
      impl->names.resize(entry.name);
      continue;
    }
    // The listing says what kind each entry is; the attributes and the length are asked
    // of the open folder only when they are wanted or the file system does not say.
    if (detail == FindDetail::kKindOnly && e->d_type != DT_UNKNOWN) {
      entry.attributes = KindOf(e->d_type);
    } else {
      struct stat st;
      if (fstatat(dirFd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) {  // vanished meanwhile
        impl->names.resize(entry.name);
        continue;
      }
      entry.attributes = filestore::AttributesOf(st);
      if (detail == FindDetail::kFull) entry.changeTime = filestore::ChangeTimeOf(st);
      if (S_ISREG(st.st_mode)) entry.sizeLow = static_cast<uint32_t>(st.st_size);
    }
    entry.upper = static_cast<uint32_t>(impl->names.size());
    for (uint32_t i = 0; i < entry.length; ++i) impl->names += ToUpper(impl->names[entry.name + i]);
    impl->entries.push_back(entry);
  }
  // The inserted card is a folder of the root, marked temporary as a mounted volume is.
  if (!card.empty() && Matches(mask, kCardName)) {
    Impl::Entry entry{};
    entry.name = static_cast<uint32_t>(impl->names.size());
    entry.length = static_cast<uint32_t>(kCardName.size());
    impl->names += kCardName;
    entry.upper = static_cast<uint32_t>(impl->names.size());
    impl->names += ToUpper(kCardName);
    entry.attributes = kAttrDirectory | kAttrTemporary;
    impl->entries.push_back(entry);
  }
  // A stable order (by name, ignoring case) so that a walk is the same on every run.
  const Impl& sorted = *impl;
  std::sort(impl->entries.begin(), impl->entries.end(), [&sorted](const Impl::Entry& a, const Impl::Entry& b) {
    int order = sorted.Upper(a).compare(sorted.Upper(b));
    return order != 0 ? order < 0 : sorted.Name(a) < sorted.Name(b);
  });
  if (impl->entries.empty()) {
    SetLastError(kErrorNoMoreFiles);
    return nullptr;
  }
  impl->folder.assign(folder);
  if (cut != std::u16string_view::npos) {
    impl->open = std::make_unique<filestore::OpenFolder>(impl->folder, dirFd, storeRoot);
  }
  impl->Fill(impl->entries[0], first);
  impl->next = 1;
  return std::unique_ptr<FileFinder>(new FileFinder(std::move(impl)));
}

bool FileFinder::Next(FindData& next) {
  if (impl_->next >= impl_->entries.size()) {
    SetLastError(kErrorNoMoreFiles);
    return false;
  }
  impl_->Fill(impl_->entries[impl_->next++], next);
  return true;
}

}  // namespace handset
