// Feeds arbitrary bytes to the hash list reader as one list, builds the hash database from
// what it accepted, loads it, and finds every accepted signature in it under its latest name.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "HashDb.h"
#include "HashList.h"

// Cuts the input at line feeds, parses each piece and keeps the accepted signatures twice: in a
// HashDbBuilder and in a plain map. The builder's image is then loaded back and every entry of the
// map is looked up in it. A broken expectation calls std::abort, which the fuzzer reports; a
// damaged line is an ordinary result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  kvsig::HashDbBuilder builder;
  std::map<std::string, kvsig::HashSignature> latest;  // by kind, size and digest
  // With <= an empty input, or the end after a last line feed, still reaches the parser as an
  // empty line.
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    kvsig::HashSignature s;
    std::string problem;
    kvsig::HashLine line = kvsig::ParseHashLine(text.substr(at, end - at), s, problem);
    at = end + 1;
    if (line == kvsig::HashLine::kDamaged && problem.empty()) std::abort();
    if (line != kvsig::HashLine::kSignature) continue;
    if (s.size == 0 || (s.size == HashDb::kAnySize && s.kind != HashDb::kSha256) || s.name.empty()) std::abort();
    builder.Add(s);
    std::string key(1, static_cast<char>(s.kind));
    key.append(reinterpret_cast<const char*>(&s.size), sizeof s.size);
    key.append(reinterpret_cast<const char*>(s.digest), HashDb::DigestSize(s.kind));
    latest[key] = s;
  }
  // Differing counts would mean that the builder tells signatures apart by something other than
  // kind, size and digest.
  if (builder.Count() != latest.size()) std::abort();

  std::vector<uint8_t> image;
  if (!builder.Image(image, nullptr)) std::abort();
  HashDb db;
  if (!db.Load(image.data(), image.size()) || db.Count() != latest.size()) std::abort();
  for (const auto& [key, s] : latest) {
    // The mask has one bit per kind, at position `kind`.
    if ((db.DigestsFor(s.size) & (1u << s.kind)) == 0) std::abort();
    int64_t at = db.Find(s.kind, s.size, s.digest);
    if (at < 0) std::abort();
    HashDb::Entry e = db.At(s.kind, static_cast<size_t>(at));
    std::string name;
    for (int k = 0; k < 3 && e.part[k] != HashDb::kNoPart; ++k) {
      if (k > 0) name += '.';
      name += db.NameText(e.part[k]);
    }
    if (e.size != s.size || name != s.name) std::abort();
  }
  return 0;
}
