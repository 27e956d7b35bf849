// The update server's address that the user sets ("Server", REG_SZ under
// HKEY_CURRENT_USER\Software\Tarvel\Upgrade). When it is there it stands in for the base
// address of the installed kvcon.inf, for the configuration, the signed list and the
// set's files alike, so a handset can be pointed at any server or mirror that serves a set.
#pragma once
#include <string>
#include <string_view>

inline constexpr const char16_t* kServerValue = u"Server";
// The longest address the setting takes: what kvcon.inf's base address field holds.
constexpr size_t kMaxServerUnits = 319;

// The stored address without a final "/", or empty when there is none (an empty value is
// none).
std::u16string StoredServer();
// Stores the address (a final "/" taken off), or deletes the value for an empty one; false
// when the registry refuses.
bool StoreServer(std::u16string_view address);
// Whether an address can be the update server's: printable ASCII (anything else is
// percent-escaped), at most kMaxServerUnits characters, an http or https address whose
// parts fit what the upgrade program can fetch.
bool IsUsableServer(std::u16string_view address);
// The base address the run fetches from: the stored address when there is one, otherwise
// `configured` (the installed or fetched configuration's own).
std::string UpdateBase(std::string_view configured);
