// The steps of the setup hooks: the installation folder record, the service calls, the
// spam folder's removal and the removal of the installation folder.
#include "SetupHooks.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "KvMAPI.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Library.h"
#include "handset/Registry.h"
#include "handset/Services.h"

namespace {

using ActivateServiceFunction = decltype(&ActivateService);
using GetServiceHandleFunction = decltype(&GetServiceHandle);
using DeregisterServiceFunction = decltype(&DeregisterService);

// How many times the removal empties the spam folder again when a message arrived in it
// between the move and the deletion.
constexpr int kSpamRemovalRounds = 8;

size_t Length(const char16_t* text) { return std::u16string_view(text).size(); }

// Appends `part` to the text in `buffer` of `used` units; false (nothing written) when the
// result and its terminator would not fit.
bool Append(char16_t (&buffer)[kSetupMaxPath], size_t& used, std::u16string_view part) {
  if (used + part.size() + 1 > kSetupMaxPath) return false;
  std::memcpy(buffer + used, part.data(), part.size() * sizeof(char16_t));
  used += part.size();
  buffer[used] = 0;
  return true;
}

}  // namespace

void WriteInstallDir(const char16_t* folder) {
  handset::RegistryKey key;
  if (handset::RegistryKey::Create(handset::RegistryRoot::kCurrentUser, kProductKey, key) != 0) return;
  const uint32_t size = static_cast<uint32_t>((Length(folder) + 1) * sizeof(char16_t));
  key.SetValue(kInstallDirValue, handset::kRegSz, folder, size);
}

void ReadInstallDir(char16_t (&buffer)[kSetupMaxPath]) {
  std::memset(buffer, 0, sizeof buffer);
  handset::RegistryKey key;
  if (handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, kProductKey, key) != 0) return;
  uint32_t type = 0;
  // One unit short of the buffer, so the text always ends within it.
  uint32_t size = static_cast<uint32_t>((kSetupMaxPath - 1) * sizeof(char16_t));
  if (key.QueryValue(kInstallDirValue, &type, buffer, &size) != 0 || type != handset::kRegSz)
    std::memset(buffer, 0, sizeof buffer);
  buffer[kSetupMaxPath - 1] = 0;
}

void ActivateKivService() {
  std::unique_ptr<handset::Library> core = handset::Library::Load(u"coredll.dll");
  if (!core) return;
  if (auto activate = core->Export<ActivateServiceFunction>("ActivateService")) activate(kServiceName, 0);
}

void DeregisterKivService() {
  std::unique_ptr<handset::Library> core = handset::Library::Load(u"coredll.dll");
  if (!core) return;
  auto find = core->Export<GetServiceHandleFunction>("GetServiceHandle");
  auto deregister = core->Export<DeregisterServiceFunction>("DeregisterService");
  if (find == nullptr || deregister == nullptr) return;
  uintptr_t handle = find(kServiceHandleName, nullptr, nullptr);
  if (handle != 0) deregister(handle);
}

void RemoveSpamFolder() {
  StoreSession inbox;
  if (handset::com::Failed(inbox.LogonAndOpenStore(kSmsStoreName))) return;
  if (handset::com::Failed(inbox.OpenFolder(kFolderInbox))) return;
  handset::mapi::Folder* spam = nullptr;
  if (handset::com::Failed(inbox.OpenOrCreateSubfolder(kSpamFolderName, &spam))) return;
  {
    StoreSession deleted;
    bool ok = handset::com::Succeeded(deleted.LogonAndOpenStore(kSmsStoreName)) &&
              handset::com::Succeeded(deleted.OpenFolder(kFolderDeletedItems));
    for (int round = 0; ok && round < kSpamRemovalRounds; ++round) {
      handset::mapi::EntryList* list = nullptr;
      ok = handset::com::Succeeded(deleted.ListMessages(spam, &list));
      // An empty spam folder has no list to move; it is deleted all the same.
      if (ok && list != nullptr)
        ok = handset::com::Succeeded(deleted.TransferMessages(spam, list, deleted.Folder(), true));
      StoreSession::FreeBuffer(list);
      if (ok && inbox.DeleteSubfolder(inbox.Folder(), spam) != handset::mapi::kMapiEHasMessages) break;
    }
  }
  spam->Release();
}

uint32_t DeleteTree(const char16_t* folder) {
  char16_t pattern[kSetupMaxPath] = {};
  size_t used = 0;
  if (!Append(pattern, used, folder) || !Append(pattern, used, u"\\*.*")) return handset::kErrorFilenameTooLong;
  // The folder itself as a link: the link goes, never what it points to.
  const uint32_t own = handset::GetFileAttributes(folder);
  if (own != handset::kInvalidAttributes && (own & handset::kAttrReparsePoint) != 0)
    return handset::DeleteFile(folder) ? 0 : handset::GetLastError();

  handset::FindData entry;
  std::unique_ptr<handset::FileFinder> finder = handset::FileFinder::First(pattern, entry);
  if (!finder) {
    uint32_t error = handset::GetLastError();
    // An empty folder: nothing to find.
    bool empty = (error == handset::kErrorNoMoreFiles || error == handset::kErrorFileNotFound) &&
                 own != handset::kInvalidAttributes && (own & handset::kAttrDirectory) != 0;
    if (!empty) return error;
  } else {
    do {
      char16_t path[kSetupMaxPath] = {};
      size_t length = 0;
      if (!Append(path, length, folder) || !Append(path, length, u"\\") || !Append(path, length, entry.name))
        return handset::kErrorFilenameTooLong;
      if ((entry.attributes & handset::kAttrReparsePoint) != 0) {
        // A link is removed as itself; its target's attributes are never touched.
        if (!handset::DeleteFile(path)) return handset::GetLastError();
      } else if ((entry.attributes & handset::kAttrDirectory) != 0) {
        DeleteTree(path);
      } else if (!handset::SetFileAttributes(path, handset::kAttrNormal) || !handset::DeleteFile(path)) {
        return handset::GetLastError();
      }
    } while (finder->Next(entry));
    uint32_t error = handset::GetLastError();
    finder.reset();
    if (error != handset::kErrorNoMoreFiles) return error;
  }
  handset::SetFileAttributes(folder, handset::kAttrNormal);
  return handset::RemoveDirectory(folder) ? 0 : handset::GetLastError();
}
