// The calling thread's last error.
#include "handset/Errors.h"

namespace handset {

namespace {
// Each thread has its own code, starting at success, so a failure in one thread is not seen in
// another.
thread_local uint32_t lastError = kErrorSuccess;
}

// Reading does not clear the code. It stays until the same thread sets another, so it tells
// something only right after a call that reported failure.
uint32_t GetLastError() { return lastError; }
void SetLastError(uint32_t code) { lastError = code; }

// Works from the code it is given and leaves the thread's last error alone.
std::string ErrorText(uint32_t code) {
  switch (code) {
    case kErrorSuccess: return "no error";
    case kErrorFileNotFound: return "not found";
    case kErrorPathNotFound: return "path not found";
    case kErrorAccessDenied: return "access denied";
    case kErrorInvalidHandle: return "invalid handle";
    case kErrorNotEnoughMemory: return "not enough memory";
    case kErrorWriteFault: return "write failed";
    case kErrorReadFault: return "read failed";
    case kErrorNoMoreFiles: return "no more files";
    case kErrorFileExists: return "already exists";
    case kErrorNotSameDevice: return "on another file system";
    // Shares its text with kErrorFileExists, so the text cannot be turned back into a code.
    case kErrorAlreadyExists: return "already exists";
    case kErrorInvalidParameter: return "invalid parameter";
    case kErrorInsufficientBuffer: return "buffer too small";
    case kErrorInvalidName: return "invalid name";
    case kErrorDirNotEmpty: return "folder not empty";
    case kErrorFilenameTooLong: return "name too long";
    case kErrorMoreData: return "more data";
    case kErrorNoMoreItems: return "no more items";
    case kErrorNotSupported: return "not supported";
    case kErrorProcNotFound: return "entry point not found";
    case kErrorModNotFound: return "module not found";
    case kErrorFileInvalid: return "replaced meanwhile";
    case kErrorBadDatabase: return "the registry is damaged";
    case kErrorKeyDeleted: return "the key was deleted";
    case kErrorUnsupportedType: return "unsupported type";
    case kErrorTimeout: return "timed out";
    case kErrorGeneric: return "general failure";
    // A code without a case keeps its number in decimal, so it can still be looked up.
    default: return "error " + std::to_string(code);
  }
}

}  // namespace handset
