// HTTP of the screen page.
#include "ScreenPage.h"

#include <cstdlib>
#include <vector>

// Turns the raw bytes of a connection into a request and an answer back into raw bytes, and
// decides which names may be served. ShellServer::OnHttp drives it: Parse is called on the
// gathered input until that is complete or bad, TokenMatches runs before a page, the state or a
// picture is looked up, and Response builds the reply. The functions share no state; only Find
// keeps something between calls, a table built from the zero-terminated arrays declared here.
extern const char kPageIndexHtml[];
extern const char kPageScreenJs[];
extern const char kPageScreenCss[];
extern const char kPageHomeJs[];
extern const char kPageHomeCss[];
extern const char kPageProgramSvg[];
extern const char kPageFolderSvg[];

namespace handset::shell {

namespace {

// Changes ASCII letters only, whatever the locale, so the other bytes of a UTF-8 name pass through
// untouched.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A plus becomes a space and %XX one byte, so "a%5Cb" gives "a\b". A percent sign with fewer than
// two characters after it is kept as it is.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else if (s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

const char* StatusText(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
  }
  return "Error";
}

}  // namespace

ScreenPage::ParseResult ScreenPage::Parse(const std::string& data, Request* request) {
  size_t headerEnd = data.find("\r\n\r\n");
  // Until the blank line arrives the caller has to gather more; the size check ends the wait for a
  // header that never finishes.
  if (headerEnd == std::string::npos) return data.size() > kMaxRequest ? ParseResult::kBad : ParseResult::kIncomplete;
  size_t lineEnd = data.find("\r\n");
  std::string line = data.substr(0, lineEnd);
  size_t sp1 = line.find(' ');
  size_t sp2 = line.find(' ', sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos) return ParseResult::kBad;
  request->method = line.substr(0, sp1);
  std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  size_t q = target.find('?');
  request->path = target.substr(0, q);
  request->token.clear();
  request->query.clear();
  if (q != std::string::npos) {
    std::string query = target.substr(q + 1);
    size_t at = 0;
    // A repeated name keeps its last value, and a piece without "=" is dropped. The token is
    // stored on its own and also stays in the query map.
    while (at <= query.size()) {
      size_t amp = query.find('&', at);
      std::string pair = query.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
      if (pair.rfind("token=", 0) == 0) request->token = Unescape(pair.substr(6));
      size_t eq = pair.find('=');
      if (eq != std::string::npos) request->query[Unescape(pair.substr(0, eq))] = Unescape(pair.substr(eq + 1));
      if (amp == std::string::npos) break;
      at = amp + 1;
    }
  }
  size_t length = 0;
  size_t at = lineEnd + 2;
  // The last header line ends where the blank line begins, so its search stops at headerEnd and
  // the next start lies past it. With no headers at all the loop is not entered.
  while (at < headerEnd) {
    size_t end = data.find("\r\n", at);
    std::string header = data.substr(at, end - at);
    size_t colon = header.find(':');
    if (colon != std::string::npos && Lower(header.substr(0, colon)) == "content-length") {
      char* stop = nullptr;
      unsigned long long v = std::strtoull(header.c_str() + colon + 1, &stop, 10);
      if (v > kMaxRequest) return ParseResult::kBad;
      length = static_cast<size_t>(v);
    }
    at = end + 2;
  }
  // The 4 is the length of the blank line's "\r\n\r\n". A body still short of its stated length
  // means waiting; bytes beyond that length are ignored.
  if (data.size() < headerEnd + 4 + length) return ParseResult::kIncomplete;
  request->body = data.substr(headerEnd + 4, length);
  return ParseResult::kComplete;
}

bool ScreenPage::TokenMatches(const std::string& given, const std::string& expected) {
  if (expected.empty() || given.size() != expected.size()) return false;
  unsigned char diff = 0;
  // Differences are gathered instead of ending the loop, so the time taken does not tell where the
  // first wrong character is. The equal sizes checked above keep expected[i] in range.
  for (size_t i = 0; i < given.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return diff == 0;
}

const ScreenPage::Asset* ScreenPage::Find(const std::string& path) {
  // Built once and never changed, so the returned pointer stays valid; OnHttp puts the token into
  // its own copy of the body.
  static const std::vector<Asset> assets = {
      {"/screen", "text/html; charset=utf-8", kPageIndexHtml},
      {"/screen.js", "text/javascript; charset=utf-8", kPageScreenJs},
      {"/screen.css", "text/css; charset=utf-8", kPageScreenCss},
      {"/home.js", "text/javascript; charset=utf-8", kPageHomeJs},
      {"/home.css", "text/css; charset=utf-8", kPageHomeCss},
      // The home screen's plain pictures of a program and of a folder.
      {"/program.svg", "image/svg+xml", kPageProgramSvg},
      {"/folder.svg", "image/svg+xml", kPageFolderSvg},
  };
  for (const Asset& a : assets)
    if (path == a.path) return &a;
  return nullptr;
}

std::string ScreenPage::Response(int status, const std::string& type, const std::string& body) {
  std::string r = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) + "\r\n";
  r += "Content-Type: " + type + "\r\n";
  r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  r += "Cache-Control: no-store\r\n";
  r += "X-Content-Type-Options: nosniff\r\n";
  r += "Referrer-Policy: no-referrer\r\n";
  if (type.rfind("image/", 0) == 0) {
    // A picture (an SVG above all) runs nothing, also when it is opened on its own.
    r += "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; sandbox\r\n";
  } else {
    // The page runs only its own script; bubbles are sandboxed frames without scripts.
    r += "Content-Security-Policy: default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
         "frame-src 'self' about:; frame-ancestors 'none'\r\n";
  }
  r += "Connection: close\r\n\r\n";
  return r + body;
}

const char* ScreenPage::PictureType(const std::string& name) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".png", "image/png"}, {".bmp", "image/bmp"}, {".gif", "image/gif"},      {".jpg", "image/jpeg"},
      {".ico", "image/x-icon"}, {".svg", "image/svg+xml"}};
  if (name.empty() || name.size() > 128) return nullptr;
  size_t start = 0;
  for (;;) {
    size_t end = name.find('\\', start);
    std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return nullptr;
    // The byte must be unsigned: as a signed char, the bytes of a non-ASCII UTF-8 letter would be
    // negative and count as control characters. A slash is refused because only backslashes split
    // the name, so "a/../b" would otherwise pass as one part.
    for (unsigned char c : part)
      if (c < 0x20 || c == 0x7F || c == '/' || c == ':') return nullptr;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const std::string lower = Lower(name);
  for (const auto& [ext, type] : kTypes) {
    const std::string e(ext);
    // The name must be longer than the ending, so ".png" alone is no picture.
    if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0) return type;
  }
  return nullptr;
}

}  // namespace handset::shell
