// Opening a listed file relative to the folder its enumeration holds open.
#include "OpenFolder.h"

#include "FileIdentity.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "PathResolver.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Text.h"
#include "handset/internal/HostCalls.h"

namespace handset::filestore {

namespace {
// Head of this thread's chain, linked through `below_` from newest to oldest. Having one per
// thread needs no lock, but an OpenFolder must be destroyed on the thread that built it, as the
// destructor searches only its own thread's chain.
thread_local OpenFolder* t_newest = nullptr;
}  // namespace

// Keeps only a view of `folder` and does not own `fd`: the caller's string and descriptor must
// both outlive this object.
OpenFolder::OpenFolder(std::u16string_view folder, int fd, bool storeRoot)
    : folder_(folder), fd_(fd), storeRoot_(storeRoot), below_(t_newest) {
  t_newest = this;
}

OpenFolder::~OpenFolder() {
  // Finders may end in any order; unlink this one wherever it is.
  for (OpenFolder** p = &t_newest; *p != nullptr; p = &(*p)->below_) {
    if (*p == this) {
      *p = below_;
      return;
    }
  }
}

std::optional<InOpenFolder> InOpenFolder::Find(std::u16string_view path) {
  const OpenFolder* open = t_newest;
  if (open == nullptr || path.size() >= kMaxPath) return std::nullopt;
  InOpenFolder in;
  in.fd = open->fd_;
  in.storeRoot = open->storeRoot_;
  if (path == open->folder_) return in;
  size_t cut = path.find_last_of(u"\\/");
  // The folder is compared as text, letter case included. With `\Docs` open, `\Docs\a.txt` is cut
  // at 5 and gives the leaf `a.txt`; `\Docs\Sub\a.txt` is cut at 9, and `\Docs\Sub` does not
  // match.
  if (cut == std::u16string_view::npos || path.substr(0, cut) != open->folder_) return std::nullopt;
  std::u16string_view leaf = path.substr(cut + 1);
  if (leaf.empty() || leaf == u"." || leaf == u".." || leaf.find(u'\0') != std::u16string_view::npos) {
    return std::nullopt;
  }
  // At the store's root the card's name is the resolver's to map.
  if (in.storeRoot && EqualsNoCase(leaf, kCardName)) return std::nullopt;
  // An empty name already means the folder itself, so an entry must never yield one.
  if (!WideToHostName(leaf, in.name) || in.name.empty()) return std::nullopt;
  return in;
}

std::string InOpenFolder::Entry() const {
  struct stat st;
  if (name.empty() || Device::Current() == nullptr || ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    return name;
  }
  // Reading entries needs a descriptor of its own: `fd` may be an O_PATH one, which cannot be
  // listed, and closedir closes whatever fdopendir took over.
  int listing = host::OpenAt(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (dir == nullptr) {
    if (listing >= 0) host::Close(listing);
    return name;
  }
  std::string found = name;
  std::u16string wanted = HostNameToWide(name);
  while (dirent* e = ::readdir(dir)) {
    std::string_view n = e->d_name;
    if (n != "." && n != ".." && EqualsNoCase(HostNameToWide(n), wanted)) {
      found = n;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

int OpenInFolder(std::u16string_view path, int flags, mode_t mode) {
  // A create must first look for an entry differing only in letter case, which Resolve does; made
  // here, `A.txt` could appear beside `a.txt`.
  if ((flags & O_CREAT) != 0) return kNotInOpenFolder;
  std::optional<InOpenFolder> in = InOpenFolder::Find(path);
  if (!in || in->name.empty()) return kNotInOpenFolder;
  // On a device a link must be followed only inside the store, and a name may differ in
  // letter case from the entry: both are left to the resolver.
  if (Device::Current() != nullptr) flags |= O_NOFOLLOW;
  int fd;
  do {
    fd = host::OpenAt(in->fd, in->name.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd >= 0 ? fd : kNotInOpenFolder;
}

}  // namespace handset::filestore

namespace handset {

struct FolderScope::Impl {
  std::u16string folder;
  int fd = -1;
  std::unique_ptr<filestore::OpenFolder> open;
  ~Impl() {
    // Unregister before closing, or the chain would still offer a closed descriptor number.
    open.reset();
    if (fd >= 0) host::Close(fd);
  }
};

FolderScope::FolderScope(std::u16string_view folder) {
  const uint32_t error = GetLastError();  // a scope that cannot help leaves no trace
  auto resolved = filestore::Resolve(folder, filestore::LastLink::kFollow);
  if (resolved) {
    int fd = host::Open(resolved->host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      impl_ = std::make_unique<Impl>();
      impl_->folder.assign(folder);
      impl_->fd = fd;
      Device* device = Device::Current();
      // True for the store's root alone: an inserted card's root also has host equal to root, but
      // fails the comparison with the store.
      bool storeRoot = device != nullptr && !resolved->root.empty() &&
                       resolved->host.lexically_normal() == resolved->root.lexically_normal() &&
                       resolved->root.lexically_normal() == device->Store().lexically_normal();
      // Passes the Impl's own copy of the path, since OpenFolder keeps a view and the argument may
      // be gone after this constructor.
      impl_->open = std::make_unique<filestore::OpenFolder>(impl_->folder, fd, storeRoot);
    }
  }
  SetLastError(error);
}

FolderScope::~FolderScope() = default;

FileId FolderScope::Id() const {
  FileId id;
  if (!impl_ || !filestore::IdentityAt(impl_->fd, "", AT_EMPTY_PATH, id)) return {};
  return id;
}

}  // namespace handset
