// Hash databases made by tests: hash signatures of whole files and the TarvelDbHash.dat
// image that holds them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "HashList.h"
#include "handset/Crypto.h"

namespace handset::testing {

// The hash signature named `name` of the whole of `bytes`, by its MD5 or SHA-256 digest,
// for a file of `size` bytes (HashDb::kAnySize: of any size, SHA-256 only).
inline kvsig::HashSignature WholeFileSignature(HashDb::Kind kind, const std::vector<uint8_t>& bytes, uint64_t size,
                                               std::string name) {
  kvsig::HashSignature signature;
  signature.kind = kind;
  signature.size = size;
  if (kind == HashDb::kMd5) {
    const Md5Digest digest = Md5Of(bytes.data(), bytes.size());
    std::copy(digest.begin(), digest.end(), signature.digest);
  } else {
    const Sha256Digest digest = Sha256Of(bytes.data(), bytes.size());
    std::copy(digest.begin(), digest.end(), signature.digest);
  }
  signature.name = std::move(name);
  return signature;
}

// The image of the hash database that holds `signatures`.
inline std::vector<uint8_t> HashDbImage(const std::vector<kvsig::HashSignature>& signatures) {
  kvsig::HashDbBuilder builder;
  for (const kvsig::HashSignature& s : signatures) builder.Add(s);
  std::vector<uint8_t> image;
  EXPECT_TRUE(builder.Image(image, nullptr));
  return image;
}

}  // namespace handset::testing
