// How a declared message (protocol/Message.h) is written to the wire and read from it, by
// both ends, from its one declaration.
#pragma once
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "handset/Json.h"
#include "handset/internal/protocol/Message.h"

#pragma GCC visibility push(default)

namespace handset::protocol {

// Writes each field into a JSON object.
class FieldWriter {
 public:
  explicit FieldWriter(JsonValue& out) : out_(out) {}
  template <class T>
  void operator()(std::string_view name, const T& value) {
    Put(name, value);
  }

 private:
  template <class T>
  void Put(std::string_view name, const std::optional<T>& value) {
    if (value) Put(name, *value);
  }
  void Put(std::string_view name, bool value) { out_[name] = value; }
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  void Put(std::string_view name, T value) {
    if constexpr (std::is_signed_v<T>) out_[name] = static_cast<long long>(value);
    else out_[name] = static_cast<unsigned long long>(value);
  }
  void Put(std::string_view name, const std::string& value) { out_[name] = value; }
  void Put(std::string_view name, const std::u16string& value) { out_[name] = value; }
  void Put(std::string_view name, const JsonValue& value) { out_[name] = value; }
  void Put(std::string_view name, const std::vector<std::string>& value) {
    JsonValue items = JsonValue::Array();
    for (const std::string& item : value) items.Push(JsonValue(item));
    out_[name] = std::move(items);
  }

  JsonValue& out_;
};

// Reads each field from a JSON object; a member that is absent or of another type leaves
// the field as declared.
class FieldReader {
 public:
  explicit FieldReader(const JsonValue& in) : in_(in) {}
  template <class T>
  void operator()(std::string_view name, T& value) {
    if (in_.Has(name)) Get(in_[name], value);
  }

 private:
  template <class T>
  static void Get(const JsonValue& v, std::optional<T>& value) {
    T item{};
    Get(v, item);
    value = std::move(item);
  }
  static void Get(const JsonValue& v, bool& value) { value = v.AsBool(value); }
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  static void Get(const JsonValue& v, T& value) {
    if (v.type() == JsonValue::Type::kNumber) value = static_cast<T>(v.AsInt());
  }
  static void Get(const JsonValue& v, std::string& value) {
    if (v.IsString()) value = v.AsString();
  }
  static void Get(const JsonValue& v, std::u16string& value) {
    if (v.IsString()) value = v.AsText();
  }
  static void Get(const JsonValue& v, JsonValue& value) { value = v; }
  static void Get(const JsonValue& v, std::vector<std::string>& value) {
    value.clear();
    for (const JsonValue& item : v.Items()) value.push_back(item.AsString());
  }

  const JsonValue& in_;
};

// The fields of `m` as a JSON object, without a name (an answer, or a part of one).
template <class M>
JsonValue EncodeFields(const M& m) {
  JsonValue out = JsonValue::Object();
  FieldWriter writer(out);
  M::Fields(m, writer);
  return out;
}

// A message as it goes on the wire.
template <class M>
JsonValue Encode(const M& m) {
  JsonValue out = JsonValue::Object();
  out["op"] = M::kName;
  FieldWriter writer(out);
  M::Fields(m, writer);
  return out;
}

// A message or an answer read from the wire.
template <class M>
M Decode(const JsonValue& in) {
  M m;
  FieldReader reader(in);
  M::Fields(m, reader);
  return m;
}

// A request with the sequence number its answer will carry.
template <class M>
JsonValue EncodeRequest(const M& m, uint64_t seq) {
  JsonValue out = Encode(m);
  out["seq"] = static_cast<unsigned long long>(seq);
  return out;
}

// The answer to the request whose "seq" was `seq`.
template <class A>
JsonValue EncodeAnswer(const A& answer, const JsonValue& seq) {
  JsonValue out = EncodeFields(answer);
  out["reply"] = true;
  out["seq"] = seq;
  return out;
}

inline bool IsAnswer(const JsonValue& m) { return m.Has("reply"); }
inline const std::string& NameOf(const JsonValue& m) { return m["op"].AsString(); }

}  // namespace handset::protocol

#pragma GCC visibility pop
