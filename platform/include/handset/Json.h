// A small JSON value with a parser and a writer, for the screen descriptions that the
// programs, the shell, the screen page and the handset command exchange.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)

namespace handset {

class JsonValue {
 public:
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };

  JsonValue() = default;
  JsonValue(std::nullptr_t) {}
  JsonValue(bool b) : type_(Type::kBool), bool_(b) {}
  JsonValue(int n) : type_(Type::kNumber), number_(n) {}
  JsonValue(unsigned n) : type_(Type::kNumber), number_(n) {}
  JsonValue(long n) : type_(Type::kNumber), number_(static_cast<double>(n)) {}
  JsonValue(long long n) : type_(Type::kNumber), number_(static_cast<double>(n)) {}
  JsonValue(unsigned long n) : type_(Type::kNumber), number_(static_cast<double>(n)) {}
  JsonValue(unsigned long long n) : type_(Type::kNumber), number_(static_cast<double>(n)) {}
  JsonValue(double n) : type_(Type::kNumber), number_(n) {}
  JsonValue(const char* s) : type_(Type::kString), string_(s) {}
  JsonValue(std::string s) : type_(Type::kString), string_(std::move(s)) {}
  JsonValue(std::string_view s) : type_(Type::kString), string_(s) {}
  // UTF-16 texts are kept as UTF-8.
  JsonValue(std::u16string_view s);
  JsonValue(const std::u16string& s) : JsonValue(std::u16string_view(s)) {}

  static JsonValue Array() { JsonValue v; v.type_ = Type::kArray; return v; }
  static JsonValue Object() { JsonValue v; v.type_ = Type::kObject; return v; }

  Type type() const { return type_; }
  bool IsNull() const { return type_ == Type::kNull; }
  bool IsObject() const { return type_ == Type::kObject; }
  bool IsArray() const { return type_ == Type::kArray; }
  bool IsString() const { return type_ == Type::kString; }

  bool AsBool(bool fallback = false) const { return type_ == Type::kBool ? bool_ : fallback; }
  double AsNumber(double fallback = 0) const { return type_ == Type::kNumber ? number_ : fallback; }
  long long AsInt(long long fallback = 0) const {
    return type_ == Type::kNumber ? static_cast<long long>(number_) : fallback;
  }
  const std::string& AsString() const;  // empty for a non-string
  std::u16string AsText() const;        // the string as UTF-16

  // Objects: a missing member reads as null; operator[] on a non-const value adds it.
  const JsonValue& operator[](std::string_view key) const;
  JsonValue& operator[](std::string_view key);
  bool Has(std::string_view key) const;
  const std::vector<std::pair<std::string, JsonValue>>& Members() const { return members_; }
  // Arrays.
  const JsonValue& operator[](size_t index) const;
  // An integer index means an element also on a value that is not const.
  const JsonValue& operator[](int index) const { return (*this)[static_cast<size_t>(index < 0 ? -1 : index)]; }
  const JsonValue& operator[](int index) { return static_cast<const JsonValue&>(*this)[index]; }
  const JsonValue& operator[](size_t index) { return static_cast<const JsonValue&>(*this)[index]; }
  size_t Size() const { return type_ == Type::kArray ? items_.size() : members_.size(); }
  void Push(JsonValue v);
  const std::vector<JsonValue>& Items() const { return items_; }

  std::string Serialize() const;
  // nullopt for text that is not one JSON value (nesting deeper than 64 is refused).
  static std::optional<JsonValue> Parse(std::string_view text);

  bool operator==(const JsonValue& other) const;

 private:
  void Write(std::string& out) const;
  Type type_ = Type::kNull;
  bool bool_ = false;
  double number_ = 0;
  std::string string_;
  std::vector<JsonValue> items_;
  std::vector<std::pair<std::string, JsonValue>> members_;
};

}  // namespace handset

#pragma GCC visibility pop
