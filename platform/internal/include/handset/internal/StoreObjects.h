// Logging on to the current device's message store.
#pragma once
#include "handset/MessageStore.h"

#pragma GCC visibility push(default)

namespace handset::mapi {

// A session on the current device's store (made when missing); a failure outside a
// device or when the store's file cannot be opened.
HResult LogonEx(uintptr_t window, const char16_t* profile, const char16_t* password, uint32_t flags,
                Session** session);

}  // namespace handset::mapi

#pragma GCC visibility pop
