// Digests and signatures the handset offers its programs: MD5 and SHA-256 digests and
// Ed25519 checks, in "cryptlib.dll" beside the core library.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#pragma GCC visibility push(default)

namespace handset {

constexpr size_t kMd5Size = 16;
constexpr size_t kSha256Size = 32;
constexpr size_t kEd25519PublicKeySize = 32;
constexpr size_t kEd25519SignatureSize = 64;
using Md5Digest = std::array<uint8_t, kMd5Size>;
using Sha256Digest = std::array<uint8_t, kSha256Size>;

// An MD5 computed over data given in pieces. MD5 no longer resists a chosen collision; it
// is here to compare with digests that others publish, never to sign or check a set.
class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;
  void Update(const void* data, size_t size);
  Md5Digest Finish();  // the object starts over afterwards

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

Md5Digest Md5Of(const void* data, size_t size);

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
