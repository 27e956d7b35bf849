// The screen page's HTTP: request parsing, the token check, the page's files and the
// responses. Every address answers only with the token.
#pragma once
#include <map>
#include <string>

namespace handset::shell {

class ScreenPage {
 public:
  struct Request {
    std::string method;
    std::string path;   // without the query
    std::string token;  // the query's "token" value
    std::map<std::string, std::string> query;  // every value of the query, unescaped
    std::string body;
  };
  enum class ParseResult { kIncomplete, kComplete, kBad };
  // Requests larger than this are refused.
  static constexpr size_t kMaxRequest = 64 * 1024;

  static ParseResult Parse(const std::string& data, Request* request);
  // Compares in constant time; an empty expected token matches nothing.
  static bool TokenMatches(const std::string& given, const std::string& expected);

  struct Asset {
    const char* path;
    const char* type;
    std::string body;
  };
  static const Asset* Find(const std::string& path);
  // Every response: pictures ("image/...") get a policy under which nothing in them runs,
  // everything else the page's own.
  static std::string Response(int status, const std::string& type, const std::string& body);
  // The type of a picture a program ships, by the name the program uses: relative to its
  // folder, folders separated by backslashes ("pictures\184.svg"). Null when the name may
  // not be served: empty, too long, with an empty, "." or ".." part, a drive or a control
  // character, or of a type that is no picture.
  static const char* PictureType(const std::string& name);
};

}  // namespace handset::shell
