// How a message of the device's services is declared, once, for both ends (MessageCodec.h
// encodes and decodes it from that declaration).
//
// A message is one JSON object on one line; its "op" member is the message's name and its
// other members are the fields the declaration lists. A declaration is a struct with
//   static constexpr std::string_view kName;        the "op" on the wire
//   typed members with their defaults;              absent or mistyped members keep them
//   static void Fields(auto& m, auto& f);           f("wire name", m.member) for each field
// and, for a request that is answered, a nested `Answer` declared the same way (without
// kName). A request that waits for its answer carries "seq"; the answer carries the same
// "seq" and "reply": true.
//
// Field types: bool, integers, std::string (UTF-8 on the wire as it is), std::u16string
// (a text), JsonValue (any value), std::vector<std::string>, and std::optional of these
// (an absent member, left out when written).
#pragma once
#include <string_view>

#include "handset/Json.h"

#pragma GCC visibility push(default)

namespace handset::protocol {

// The answer of a request that only succeeds or fails.
struct Ok {
  bool ok = false;
  static void Fields(auto& m, auto& f) { f("ok", m.ok); }
};

}  // namespace handset::protocol

#pragma GCC visibility pop
