// The folders a thread is enumerating right now, so that the files listed in one can be
// opened relative to the folder already open instead of by their whole path.
#pragma once
#include <sys/types.h>

#include <string_view>

namespace handset::filestore {

// OpenInFolder's answer when the path is not an entry of the folder this thread is
// enumerating (or cannot be opened there): the caller resolves the path itself.
constexpr int kNotInOpenFolder = -2;

// A folder being enumerated: `folder` is the path as the enumeration was given it (the
// pattern without its mask), `fd` its open host folder. The newest on a thread is the one
// OpenInFolder looks at. Not copied; lives on while registered.
class OpenFolder {
 public:
  OpenFolder(std::u16string_view folder, int fd);
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

 private:
  friend int OpenInFolder(std::u16string_view path, int flags, mode_t mode);
  std::u16string_view folder_;
  int fd_;
  OpenFolder* below_;
};

// Opens `path` with openat relative to the newest folder this thread enumerates, when the
// path is that folder followed by one plain entry name and the open creates nothing. The
// descriptor on success; kNotInOpenFolder whenever the whole path has to be resolved
// instead (another folder, a link or a name that differs in letter case on a device, any
// failure), so the result never differs from an open of the resolved path.
int OpenInFolder(std::u16string_view path, int flags, mode_t mode);

}  // namespace handset::filestore
