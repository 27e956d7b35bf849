// The handset's error code for a host errno, shared by the file store's operations.
#pragma once
#include <cerrno>
#include <cstdint>

#include "handset/Errors.h"

namespace handset::filestore {

inline uint32_t ErrnoToError(int e) {
  switch (e) {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:  // a link where none may be followed
    case EROFS:
    case EBUSY: return kErrorAccessDenied;
    case EEXIST: return kErrorAlreadyExists;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case ENOMEM: return kErrorNotEnoughMemory;
    case ENOSPC: return kErrorWriteFault;
    case EXDEV: return kErrorNotSameDevice;
    default: return kErrorGeneric;
  }
}

}  // namespace handset::filestore
