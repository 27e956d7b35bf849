// Digests and signatures the handset offers its programs: SHA-256 and Ed25519 checks, in
// "netlib.dll" with the network services.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#pragma GCC visibility push(default)

namespace handset {

constexpr size_t kSha256Size = 32;
constexpr size_t kEd25519PublicKeySize = 32;
constexpr size_t kEd25519SignatureSize = 64;
using Sha256Digest = std::array<uint8_t, kSha256Size>;

// A SHA-256 computed over data given in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Update(const void* data, size_t size);
  Sha256Digest Finish();  // the object starts over afterwards

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

Sha256Digest Sha256Of(const void* data, size_t size);
// The digest of a file of the store, read through a stream; false when it cannot be read.
bool Sha256OfFile(std::u16string_view path, Sha256Digest& digest);

// True when signature is publicKey's Ed25519 signature of the message.
bool VerifyEd25519(const uint8_t* publicKey, const void* message, size_t size, const uint8_t* signature);

}  // namespace handset

#pragma GCC visibility pop
