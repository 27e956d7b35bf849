// MD5 and SHA-256 digests and Ed25519 verification on OpenSSL's crypto library.
#include "handset/Crypto.h"

#include <openssl/evp.h>

#include "handset/Errors.h"
#include "handset/FileStore.h"

namespace handset {

namespace {

// One digest context of OpenSSL's, set up again after every result.
class EvpDigest {
 public:
  // The context is set up here, so Update can follow at once.
  explicit EvpDigest(const EVP_MD* kind) : kind_(kind), context_(EVP_MD_CTX_new()) {
    if (context_) EVP_DigestInit_ex(context_, kind_, nullptr);
  }
  ~EvpDigest() { EVP_MD_CTX_free(context_); }
  // The object owns its context and frees it when destroyed; a copy would free it a second time.
  EvpDigest(const EvpDigest&) = delete;
  EvpDigest& operator=(const EvpDigest&) = delete;

  void Update(const void* data, size_t size) {
    // An empty piece is skipped, so Sha256Of(nullptr, 0) gives the digest of the empty message.
    if (context_ && size > 0) EVP_DigestUpdate(context_, data, size);
  }
  void Finish(uint8_t* digest) {
    unsigned int length = 0;
    if (context_) {
      EVP_DigestFinal_ex(context_, digest, &length);
      // A finished context takes no more data until it is set up again; doing so here lets one Md5
      // or Sha256 object digest message after message.
      EVP_DigestInit_ex(context_, kind_, nullptr);
    }
  }

 private:
  const EVP_MD* kind_;
  EVP_MD_CTX* context_;
};

}  // namespace

struct Md5::Impl {
  EvpDigest digest{EVP_md5()};
};

Md5::Md5() : impl_(std::make_unique<Impl>()) {}
// Defined where Impl is complete, since deleting it needs its full type.
Md5::~Md5() = default;
void Md5::Update(const void* data, size_t size) { impl_->digest.Update(data, size); }

Md5Digest Md5::Finish() {
  Md5Digest digest{};
  impl_->digest.Finish(digest.data());
  return digest;
}

Md5Digest Md5Of(const void* data, size_t size) {
  Md5 hash;
  hash.Update(data, size);
  return hash.Finish();
}

struct Sha256::Impl {
  EvpDigest digest{EVP_sha256()};
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {}
Sha256::~Sha256() = default;
void Sha256::Update(const void* data, size_t size) { impl_->digest.Update(data, size); }

Sha256Digest Sha256::Finish() {
  Sha256Digest digest{};
  impl_->digest.Finish(digest.data());
  return digest;
}

Sha256Digest Sha256Of(const void* data, size_t size) {
  Sha256 hash;
  hash.Update(data, size);
  return hash.Finish();
}

// Digests the file in pieces of 64 KiB, so its size does not matter to memory. The caller's digest
// is written only on success.
bool Sha256OfFile(std::u16string_view path, Sha256Digest& digest) {
  std::unique_ptr<Stream> file = Stream::Open(path, u"rb");
  if (!file) return false;
  Sha256 hash;
  char buffer[64 * 1024];
  for (;;) {
    size_t n = file->Read(buffer, 1, sizeof buffer);
    if (n > 0) hash.Update(buffer, n);
    // A short read is the end of the file or an error; GetError tells them apart below. A file of
    // exactly 128 KiB takes a third read, which returns 0.
    if (n < sizeof buffer) break;
  }
  bool failed = file->GetError() != 0;
  file->Close();
  if (failed) {
    SetLastError(kErrorReadFault);
    return false;
  }
  digest = hash.Finish();
  return true;
}

bool VerifyEd25519(const uint8_t* publicKey, const void* message, size_t size, const uint8_t* signature) {
  // A null message is accepted only as the empty message.
  if (publicKey == nullptr || signature == nullptr || (message == nullptr && size > 0)) return false;
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey, kEd25519PublicKeySize);
  if (key == nullptr) return false;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // Ed25519 does its own hashing, so no digest is named and the message goes in whole, in one
  // call. The calls can return negative values for errors, hence the comparison with 1.
  bool ok = context != nullptr && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
            EVP_DigestVerify(context, signature, kEd25519SignatureSize, static_cast<const unsigned char*>(message),
                             size) == 1;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  return ok;
}

}  // namespace handset
