// Forming and splitting the addresses of an update set's files.
#include "SetAddress.h"

#include "handset/Text.h"

std::u16string SetFileAddress(std::string_view base, std::string_view name) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string escaped;
  for (char c : handset::Utf16ToUtf8(handset::AnsiToWide(name))) {
    auto u = static_cast<unsigned char>(c);
    bool unreserved = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
                      u == '.' || u == '_' || u == '~';
    if (unreserved) {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kDigits[u >> 4];
      escaped += kDigits[u & 15];
    }
  }
  return handset::AnsiToWide(base) + u"/" + handset::AnsiToWide(escaped);
}

bool SplitSetAddress(std::u16string_view address, handset::UrlComponents& parts) {
  parts.schemeCap = 64;
  parts.hostCap = 64;
  parts.userCap = 32;
  parts.passwordCap = 32;
  parts.pathCap = 255;
  parts.extraCap = 64;
  return handset::InternetCrackUrl(address, parts);
}
