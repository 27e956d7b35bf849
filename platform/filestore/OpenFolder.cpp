// Opening a listed file relative to the folder its enumeration holds open.
#include "OpenFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "PathResolver.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace handset::filestore {

namespace {
thread_local OpenFolder* t_newest = nullptr;
}  // namespace

OpenFolder::OpenFolder(std::u16string_view folder, int fd)
    : folder_(folder), fd_(fd), below_(t_newest) {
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

int OpenInFolder(std::u16string_view path, int flags, mode_t mode) {
  const OpenFolder* open = t_newest;
  if (open == nullptr || (flags & O_CREAT) != 0 || path.size() >= kMaxPath) return kNotInOpenFolder;
  size_t cut = path.find_last_of(u"\\/");
  if (cut == std::u16string_view::npos || path.substr(0, cut) != open->folder_) return kNotInOpenFolder;
  std::u16string_view leaf = path.substr(cut + 1);
  if (leaf.empty() || leaf == u"." || leaf == u".." || leaf.find(u'\0') != std::u16string_view::npos) {
    return kNotInOpenFolder;
  }
  // On a device a link must be followed only inside the store, and a name may differ in
  // letter case from the entry: both are left to the resolver.
  if (Device::Current() != nullptr) flags |= O_NOFOLLOW;
  std::string name;
  if (!WideToHostName(leaf, name)) return kNotInOpenFolder;
  int fd;
  do {
    fd = ::openat(open->fd_, name.c_str(), flags, mode);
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
    open.reset();
    if (fd >= 0) ::close(fd);
  }
};

FolderScope::FolderScope(std::u16string_view folder) {
  const uint32_t error = GetLastError();  // a scope that cannot help leaves no trace
  auto resolved = filestore::Resolve(folder, filestore::LastLink::kFollow);
  if (resolved) {
    int fd = ::open(resolved->host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      impl_ = std::make_unique<Impl>();
      impl_->folder.assign(folder);
      impl_->fd = fd;
      impl_->open = std::make_unique<filestore::OpenFolder>(impl_->folder, fd);
    }
  }
  SetLastError(error);
}

FolderScope::~FolderScope() = default;

}  // namespace handset
