// The JSON value of the screen descriptions: parsing and writing.
#include "handset/Json.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "handset/Text.h"

namespace handset {

namespace {

// Turns JSON text into a tree of JsonValue and back. Parse gives the text to a Parser that
// descends recursively: Document asks Value for the top value, Value picks a reader by the next
// character, and arrays and objects call Value again for their parts, all moving the shared pos_
// forward. A syntax error at any depth comes back up as nullopt, never as a partial tree. Lookups
// that miss get one shared null, so they can be chained.
const JsonValue& NullValue() {
  static const JsonValue null;
  return null;
}

void WriteString(std::string& out, const std::string& s) {
  out += '"';
  // Taken as unsigned: where char is signed, the bytes of UTF-8 sequences would count as below
  // 0x20 and be escaped; this way they go out unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// Works on a view, so the text must outlive the parser. A reader starts with pos_ on the character
// that chose it and leaves it just after what it read; after a failure the whole parse is given
// up.
class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  std::optional<JsonValue> Document() {
    auto v = Value(0);
    if (!v) return std::nullopt;
    Skip();
    // Only white space may follow the value: "1 2" is refused with pos_ at the 2.
    if (pos_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  void Skip() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }
  // Moves pos_ only on a full match, so Value can try one word after another. For "truex" the x is
  // left over, and the caller refuses it.
  bool Literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  std::optional<JsonValue> Value(int depth) {
    // Bounds the recursion, and so the stack that nested input can take. The top value has depth
    // 0, so 65 arrays may be nested, but a value inside the innermost, at depth 65, fails.
    if (depth > 64) return std::nullopt;
    Skip();
    if (pos_ >= s_.size()) return std::nullopt;
    char c = s_[pos_];
    if (c == '{') return ObjectValue(depth);
    if (c == '[') return ArrayValue(depth);
    if (c == '"') {
      auto s = String();
      if (!s) return std::nullopt;
      return JsonValue(std::move(*s));
    }
    if (Literal("true")) return JsonValue(true);
    if (Literal("false")) return JsonValue(false);
    if (Literal("null")) return JsonValue();
    return Number();
  }
  std::optional<JsonValue> Number() {
    size_t start = pos_;
    if (pos_ < s_.size() && (s_[pos_] == '-' || s_[pos_] == '+')) ++pos_;
    while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.' ||
                                s_[pos_] == 'e' || s_[pos_] == 'E' || s_[pos_] == '-' || s_[pos_] == '+'))
      ++pos_;
    if (pos_ == start) return std::nullopt;
    // A copy, because strtod needs a terminator. The scan only collects characters; strtod decides
    // whether they form a number: in "1-2" it stops at the minus, and *end is not the terminator.
    // "1e999" becomes infinite and is refused too.
    std::string text(s_.substr(start, pos_ - start));
    char* end = nullptr;
    double d = std::strtod(text.c_str(), &end);
    if (end == nullptr || *end != '\0' || !std::isfinite(d)) return std::nullopt;
    return JsonValue(d);
  }
  std::optional<uint32_t> Hex4() {
    if (pos_ + 4 > s_.size()) return std::nullopt;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= c - '0';
      else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
      else return std::nullopt;
    }
    return v;
  }
  std::optional<std::string> String() {
    ++pos_;  // the opening quote
    std::string out;
    while (pos_ < s_.size()) {
      char c = s_[pos_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) return std::nullopt;
      char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto cp = Hex4();
          if (!cp) return std::nullopt;
          uint32_t code = *cp;
          if (code >= 0xD800 && code < 0xDC00 && s_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            auto low = Hex4();
            if (!low || *low < 0xDC00 || *low >= 0xE000) return std::nullopt;
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
          } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
          }
          AppendUtf8(out, code);
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;
  }
  std::optional<JsonValue> ArrayValue(int depth) {
    ++pos_;
    JsonValue array = JsonValue::Array();
    Skip();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return array;
    }
    for (;;) {
      auto v = Value(depth + 1);
      if (!v) return std::nullopt;
      array.Push(std::move(*v));
      Skip();
      if (pos_ >= s_.size()) return std::nullopt;
      if (s_[pos_] == ',') { ++pos_; continue; }
      if (s_[pos_] == ']') { ++pos_; return array; }
      return std::nullopt;
    }
  }
  std::optional<JsonValue> ObjectValue(int depth) {
    ++pos_;
    JsonValue object = JsonValue::Object();
    Skip();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return object;
    }
    for (;;) {
      Skip();
      if (pos_ >= s_.size() || s_[pos_] != '"') return std::nullopt;
      auto key = String();
      if (!key) return std::nullopt;
      Skip();
      if (pos_ >= s_.size() || s_[pos_] != ':') return std::nullopt;
      ++pos_;
      auto v = Value(depth + 1);
      if (!v) return std::nullopt;
      // A key that comes twice keeps its first place and takes the last value: {"a":1,"b":2,"a":3}
      // is written back as {"a":3,"b":2}.
      object[*key] = std::move(*v);
      Skip();
      if (pos_ >= s_.size()) return std::nullopt;
      if (s_[pos_] == ',') { ++pos_; continue; }
      if (s_[pos_] == '}') { ++pos_; return object; }
      return std::nullopt;
    }
  }

  std::string_view s_;
  // The next character to read. It never passes s_.size(), which the substr calls rely on, as
  // substr throws for a start beyond the end.
  size_t pos_ = 0;
};

}  // namespace

JsonValue::JsonValue(std::u16string_view s) : type_(Type::kString), string_(Utf16ToUtf8(s)) {}

const std::string& JsonValue::AsString() const {
  static const std::string empty;
  return type_ == Type::kString ? string_ : empty;
}

std::u16string JsonValue::AsText() const { return Utf8ToUtf16(AsString()); }

const JsonValue& JsonValue::operator[](std::string_view key) const {
  if (type_ != Type::kObject) return NullValue();
  for (const auto& [k, v] : members_)
    if (k == key) return v;
  return NullValue();
}

// Access for writing changes the value: anything but an object loses its content and becomes an
// empty object, and a missing key is added as null. Has looks without changing.
JsonValue& JsonValue::operator[](std::string_view key) {
  if (type_ != Type::kObject) {
    *this = Object();
  }
  for (auto& [k, v] : members_)
    if (k == key) return v;
  members_.emplace_back(std::string(key), JsonValue());
  return members_.back().second;
}

bool JsonValue::Has(std::string_view key) const {
  if (type_ != Type::kObject) return false;
  for (const auto& m : members_)
    if (m.first == key) return true;
  return false;
}

const JsonValue& JsonValue::operator[](size_t index) const {
  if (type_ != Type::kArray || index >= items_.size()) return NullValue();
  return items_[index];
}

void JsonValue::Push(JsonValue v) {
  if (type_ != Type::kArray) *this = Array();
  items_.push_back(std::move(v));
}

void JsonValue::Write(std::string& out) const {
  switch (type_) {
    case Type::kNull: out += "null"; break;
    case Type::kBool: out += bool_ ? "true" : "false"; break;
    case Type::kNumber: {
      char buf[32];
      // Whole numbers below 1e15 are written without a fraction, 3.0 as 3; the bound also keeps
      // the cast in range. Others get 17 digits, enough to read back the same double: 0.1 becomes
      // 0.10000000000000001.
      if (number_ == std::floor(number_) && std::fabs(number_) < 1e15) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(number_));
      } else {
        std::snprintf(buf, sizeof buf, "%.17g", number_);
      }
      out += buf;
      break;
    }
    case Type::kString: WriteString(out, string_); break;
    case Type::kArray:
      out += '[';
      for (size_t i = 0; i < items_.size(); ++i) {
        if (i) out += ',';
        items_[i].Write(out);
      }
      out += ']';
      break;
    case Type::kObject:
      out += '{';
      for (size_t i = 0; i < members_.size(); ++i) {
        if (i) out += ',';
        WriteString(out, members_[i].first);
        out += ':';
        members_[i].second.Write(out);
      }
      out += '}';
      break;
  }
}

std::string JsonValue::Serialize() const {
  std::string out;
  Write(out);
  return out;
}

std::optional<JsonValue> JsonValue::Parse(std::string_view text) { return Parser(text).Document(); }

bool JsonValue::operator==(const JsonValue& other) const {
  if (type_ != other.type_) return false;
  switch (type_) {
    case Type::kNull: return true;
    case Type::kBool: return bool_ == other.bool_;
    case Type::kNumber: return number_ == other.number_;
    case Type::kString: return string_ == other.string_;
    case Type::kArray: return items_ == other.items_;
    // The order of members counts: {"a":1,"b":2} and {"b":2,"a":1} are not equal.
    case Type::kObject: return members_ == other.members_;
  }
  return false;
}

}  // namespace handset
