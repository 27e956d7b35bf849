// The handset's attribute bits for a host file's status, shared by the file store's
// enumeration and attribute query and the shell's file-change events.
#pragma once
#include <sys/stat.h>

#include <cstdint>

#include "handset/FileStore.h"

#pragma GCC visibility push(default)

namespace handset::filestore {

// What a device's files and folders are made with: its data is its owner's. In host mode
// (no store root) the host's own defaults apply, narrowed by the umask.
inline mode_t NewFileMode(bool onDevice) { return onDevice ? 0600 : 0666; }
inline mode_t NewFolderMode(bool onDevice) { return onDevice ? 0700 : 0777; }

inline uint32_t AttributesOf(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return kAttrReparsePoint;
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return kAttrDevice;
  uint32_t a = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if ((st.st_mode & S_IWUSR) == 0) a |= kAttrReadOnly;
  return a;
}

// When the entry last changed as a file time (see GetSystemTimeAsFileTime): the later of
// its content's and its status's change, so that a file renamed or moved in with an old
// content time counts as changed when it was put in place.
inline uint64_t ChangeTimeOf(const struct stat& st) {
  const struct timespec& t =
      st.st_ctim.tv_sec > st.st_mtim.tv_sec ||
              (st.st_ctim.tv_sec == st.st_mtim.tv_sec && st.st_ctim.tv_nsec > st.st_mtim.tv_nsec)
          ? st.st_ctim
          : st.st_mtim;
  constexpr int64_t kEpochSeconds = 11644473600;  // from 1601 to 1970
  if (t.tv_sec < -kEpochSeconds) return 0;
  return static_cast<uint64_t>(t.tv_sec + kEpochSeconds) * 10000000u + static_cast<uint64_t>(t.tv_nsec / 100);
}

}  // namespace handset::filestore

#pragma GCC visibility pop
