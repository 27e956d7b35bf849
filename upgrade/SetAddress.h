// The addresses of an update set's files on the server, as the upgrade program fetches
// them and as kvpack checks them when it builds a set.
#pragma once
#include <string>
#include <string_view>

#include "handset/Net.h"

// The base address, "/" and the name (bytes in the system code page) as UTF-8 with every
// byte but the letters, digits and "-._~" written as "%" and two hexadecimal digits, so
// that a space, "#", "%" or a letter of any script reaches the server as part of the name.
std::u16string SetFileAddress(std::string_view base, std::string_view name);
// Splits an address with the room the upgrade program gives each part (scheme and host 64
// characters, user name and password 32, path 255, extra part 64); false when the
// address has no such form or a part does not fit.
bool SplitSetAddress(std::u16string_view address, handset::UrlComponents& parts);
