// Splitting an address into its parts for the Internet client library.
#include "handset/Errors.h"
#include "handset/Net.h"
#include "handset/Text.h"

namespace handset {

namespace {

// A cap of 0 means the caller does not want the part: out keeps its old text and the result is
// still true. Otherwise the part must fit whole, "https" in 5 but not in 4, or nothing is written.
bool Put(std::u16string_view part, size_t cap, std::u16string& out) {
  if (cap == 0) return true;
  if (part.size() > cap) return false;
  out.assign(part);
  return true;
}

bool ParsePort(std::u16string_view text, uint16_t& port) {
  // At most five digits keep value at 99999 or below, so the sum cannot overflow; "00080" passes
  // as 80.
  if (text.empty() || text.size() > 5) return false;
  uint32_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + static_cast<uint32_t>(c - u'0');
  }
  if (value == 0 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

// The pieces are views into url, copied out only at the end, so a failure leaves parts as it came.
bool InternetCrackUrl(std::u16string_view url, UrlComponents& parts) {
  size_t colon = url.find(u"://");
  if (colon == std::u16string_view::npos || colon == 0) {
    SetLastError(kErrorInternetUnrecognizedScheme);
    return false;
  }
  for (char16_t c : url) {
    if (c <= 0x20 || c == 0x7F) {
      SetLastError(kErrorInvalidParameter);
      return false;
    }
  }
  std::u16string_view scheme = url.substr(0, colon);
  std::u16string_view rest = url.substr(colon + 3);
  // Cut before looking for '@' or ':', so that those characters in a path or query are not taken
  // for credentials or a port.
  size_t authorityEnd = rest.find_first_of(u"/?#");
  std::u16string_view authority = rest.substr(0, authorityEnd);
  std::u16string_view tail = authorityEnd == std::u16string_view::npos ? std::u16string_view() : rest.substr(authorityEnd);

  std::u16string_view user, password;
  if (size_t at = authority.rfind(u'@'); at != std::u16string_view::npos) {
    std::u16string_view credentials = authority.substr(0, at);
    authority = authority.substr(at + 1);
    // "u:p:q@h" gives user u and password p:q: the last '@' ends the credentials, the first colon
    // splits them.
    size_t split = credentials.find(u':');
    user = credentials.substr(0, split);
    if (split != std::u16string_view::npos) password = credentials.substr(split + 1);
  }
  std::u16string_view host = authority;
  uint16_t port = 0;
  if (EqualsNoCase(scheme, u"http")) port = 80;
  if (EqualsNoCase(scheme, u"https")) port = 443;
  // A colon inside brackets is part of the host: "[::1]" stays whole, while "[::1]:8080" gives
  // host "[::1]" and port 8080.
  if (size_t portColon = authority.rfind(u':'); portColon != std::u16string_view::npos &&
                                                 authority.find(u']', portColon) == std::u16string_view::npos) {
    host = authority.substr(0, portColon);
    if (!ParsePort(authority.substr(portColon + 1), port)) {
      SetLastError(kErrorInvalidParameter);
      return false;
    }
  }
  if (host.empty()) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  // "/a?b#c" gives path "/a" and extra "?b#c", mark included.
  size_t extraStart = tail.find_first_of(u"?#");
  std::u16string_view path = tail.substr(0, extraStart);
  std::u16string_view extra = extraStart == std::u16string_view::npos ? std::u16string_view() : tail.substr(extraStart);

  UrlComponents out = parts;
  if (!Put(scheme, parts.schemeCap, out.scheme) || !Put(host, parts.hostCap, out.host) ||
      !Put(user, parts.userCap, out.userName) || !Put(password, parts.passwordCap, out.password) ||
      !Put(path, parts.pathCap, out.urlPath) || !Put(extra, parts.extraCap, out.extraInfo)) {
    SetLastError(kErrorInsufficientBuffer);
    return false;
  }
  out.port = port;
  parts = std::move(out);
  return true;
}

}  // namespace handset
