// The handset's attribute bits for a host file's status, shared by the enumeration and
// the attribute query.
#pragma once
#include <sys/stat.h>

#include <cstdint>

#include "handset/FileStore.h"

namespace handset::filestore {

inline uint32_t AttributesOf(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return kAttrReparsePoint;
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return kAttrDevice;
  uint32_t a = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if ((st.st_mode & S_IWUSR) == 0) a |= kAttrReadOnly;
  return a;
}

}  // namespace handset::filestore
