// CEMAPI.dll: the message store's entry points, exported under the names programs bind.
#include <type_traits>

#include "PropBlock.h"
#include "handset/internal/StoreObjects.h"

using handset::mapi::HResult;

HANDSET_COMPONENT_EXPORT HResult MAPILogonEx(uintptr_t window, const char16_t* profile, const char16_t* password,
                                             uint32_t flags, handset::mapi::Session** session) {
  return handset::mapi::LogonEx(window, profile, password, flags, session);
}

HANDSET_COMPONENT_EXPORT HResult MAPIAllocateBuffer(uint32_t size, void** buffer) {
  return handset::mapi::AllocateBuffer(size, buffer);
}

HANDSET_COMPONENT_EXPORT uint32_t MAPIFreeBuffer(void* buffer) { return handset::mapi::FreeBuffer(buffer); }

// The signatures above are the ones programs bind to.
static_assert(std::is_same_v<decltype(&MAPILogonEx), handset::mapi::MapiLogonExFunction>);
static_assert(std::is_same_v<decltype(&MAPIAllocateBuffer), handset::mapi::MapiAllocateBufferFunction>);
static_assert(std::is_same_v<decltype(&MAPIFreeBuffer), handset::mapi::MapiFreeBufferFunction>);
