// The identity of a host file as the file store compares it: volume, number and birth.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>

#include "handset/FileStore.h"

namespace handset::filestore {

// The identity of `name` in the open folder `folder` (`name` "" with AT_EMPTY_PATH in
// `flags`: the open file `folder` itself), never following a link at `name`; `mode` gets
// its type and permissions. The birth time is part of it where the host keeps one, so a
// file made later under a number freed meanwhile is another file. False (errno set) when
// the host cannot say.
inline bool IdentityAt(int folder, const char* name, int flags, FileId& id, mode_t* mode = nullptr) {
  struct statx sx;
  if (::statx(folder, name, flags | AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_INO | STATX_BTIME, &sx) != 0) {
    return false;
  }
  id.volume = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  id.index = sx.stx_ino;
  id.birth = (sx.stx_mask & STATX_BTIME) != 0
                 ? static_cast<uint64_t>(sx.stx_btime.tv_sec) * 1000000000u + sx.stx_btime.tv_nsec
                 : 0;
  id.known = true;
  if (mode != nullptr) *mode = sx.stx_mode;
  return true;
}

}  // namespace handset::filestore
