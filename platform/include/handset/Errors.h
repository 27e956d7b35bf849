// Result codes of the handset's services and the calling thread's last error.
#pragma once
#include <cstdint>
#include <string>

#pragma GCC visibility push(default)

namespace handset {

// The handset's numbers, kept because callers compare against them.
enum ErrorCode : uint32_t {
  kErrorSuccess = 0,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotEnoughMemory = 8,
  kErrorWriteFault = 29,
  kErrorReadFault = 30,
  kErrorNoMoreFiles = 18,
  kErrorFileExists = 80,
  kErrorNotSameDevice = 17,    // a move whose two paths lie on different volumes
  kErrorInvalidParameter = 87,
  kErrorInsufficientBuffer = 122,
  kErrorInvalidName = 123,      // a path with a NUL or a name no host name reads back as
  kErrorDirNotEmpty = 145,
  kErrorAlreadyExists = 183,
  kErrorFilenameTooLong = 206,
  kErrorMoreData = 234,
  kErrorNoMoreItems = 259,
  kErrorNotSupported = 50,
  kErrorProcNotFound = 127,
  kErrorModNotFound = 126,
  kErrorFileInvalid = 1006,     // a name that holds another file than the one it was known as
  kErrorBadDatabase = 1009,     // the registry's database file is damaged
  kErrorKeyDeleted = 1018,      // an open registry key whose key was deleted meanwhile
  kErrorUnsupportedType = 1630,  // a registry value of another type than asked for
  kErrorTimeout = 1460,
  kErrorServiceAlreadyRunning = 1056,
  kErrorServiceDoesNotExist = 1060,  // no such registered service
  kErrorServiceNotActive = 1062,
  kErrorGeneric = 31,
};

// The last error of the calling thread, set by every failing platform call.
uint32_t GetLastError();
void SetLastError(uint32_t code);

// The error in a few words for messages ("access denied"); "error N" for a code without
// words of its own.
std::string ErrorText(uint32_t code);

}  // namespace handset

#pragma GCC visibility pop
