// The folders a thread is enumerating or holding right now, so that the entries listed in
// one are opened, listed and removed relative to the folder already open instead of by
// their whole path, which may lead elsewhere by the time they are reached.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace handset::filestore {

// OpenInFolder's answer when the path is not an entry of the folder this thread is
// enumerating (or cannot be opened there): the caller resolves the path itself.
constexpr int kNotInOpenFolder = -2;

// A folder being enumerated or held: `folder` is the path as the enumeration was given it
// (the pattern without its mask), `fd` its open host folder, `storeRoot` whether it is the
// device store's root (where "Storage Card" names the inserted card, not an entry). The
// newest on a thread is the one the lookups below look at. Not copied; lives on while
// registered.
class OpenFolder {
 public:
  OpenFolder(std::u16string_view folder, int fd, bool storeRoot = false);
  ~OpenFolder();
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

 private:
  friend struct InOpenFolder;
  std::u16string_view folder_;
  int fd_;
  bool storeRoot_;
  OpenFolder* below_;
};

// Where a path lies in the newest folder this thread enumerates or holds.
struct InOpenFolder {
  int fd = -1;           // the open folder
  std::string name;      // the entry's host name; empty for the folder itself
  bool storeRoot = false;  // the open folder is the store's root

  // The folder itself, or one plain entry of it (not "." or "..", not the card's name at
  // the store's root); nullopt for any other path.
  static std::optional<InOpenFolder> Find(std::u16string_view path);
  // The host name of the entry: `name` when it exists; on a device, where names are found
  // without regard to letter case, else the first entry equal to it ignoring case.
  std::string Entry() const;
};

// Opens `path` with openat relative to the newest folder this thread enumerates, when the
// path is that folder followed by one plain entry name and the open creates nothing. The
// descriptor on success; kNotInOpenFolder whenever the whole path has to be resolved
// instead (another folder, a link or a name that differs in letter case on a device, any
// failure), so the result never differs from an open of the resolved path.
int OpenInFolder(std::u16string_view path, int flags, mode_t mode);

}  // namespace handset::filestore
