// The steps of the setup hooks of kvsUi.dll, each usable on its own.
#pragma once
#include <cstdint>

#include "ProductKey.h"

// The installation folder record: "InstallDir" of the product's key below
// HKEY_CURRENT_USER.
inline constexpr const char16_t* kInstallDirValue = u"InstallDir";
// The protection service's registered name and its running handle name.
inline constexpr const char16_t* kServiceName = u"KivSVC";
inline constexpr const char16_t* kServiceHandleName = u"KVS0:";
// Paths are handled in buffers of this many UTF-16 units, the terminator included.
constexpr uint32_t kSetupMaxPath = 260;

// Writes `folder` as "InstallDir" (REG_SZ); a failure is not reported.
void WriteInstallDir(const char16_t* folder);
// Reads "InstallDir" into `buffer` (kSetupMaxPath units, zeroed first); without the key or
// the value, or with a value that does not fit, the buffer stays empty.
void ReadInstallDir(char16_t (&buffer)[kSetupMaxPath]);

// The service calls, each looked up by name in "coredll.dll" and left out when the library
// or the function cannot be found.
void ActivateKivService();
void DeregisterKivService();

// Moves the messages of the SMS inbox's "Tarvel Spam" folder to the deleted items and
// deletes the folder; every failure ends it after closing what was opened. The rule client
// may still move a message into the folder meanwhile: the folder is deleted only once it is
// empty, and what arrived is moved again, so no message is deleted with it. A folder that
// cannot be emptied stays, with its messages.
void RemoveSpamFolder();

// Deletes the folder with everything in it: read-only files too, a symbolic link as the
// link only (never what it points to). 0 on success, otherwise the handset's error of the
// first file or folder that could not go (the folders above it stay). A path of
// kSetupMaxPath characters or more is refused with kErrorFilenameTooLong.
uint32_t DeleteTree(const char16_t* folder);
