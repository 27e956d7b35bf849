// SHA-256 and Ed25519 verification on OpenSSL's crypto library.
#include "handset/Crypto.h"

#include <openssl/evp.h>

#include "handset/Errors.h"
#include "handset/FileStore.h"

namespace handset {

// Computes SHA-256 digests and checks Ed25519 signatures through OpenSSL's EVP interface. A Sha256
// object owns one context: the constructor starts it, Update feeds it, and Finish takes the digest
// and starts it again for the next message. Sha256Of and Sha256OfFile are built on that class.
struct Sha256::Impl {
  EVP_MD_CTX* context = nullptr;
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  impl_->context = EVP_MD_CTX_new();
  if (impl_->context) EVP_DigestInit_ex(impl_->context, EVP_sha256(), nullptr);
}

Sha256::~Sha256() { EVP_MD_CTX_free(impl_->context); }

void Sha256::Update(const void* data, size_t size) {
  if (impl_->context && size > 0) EVP_DigestUpdate(impl_->context, data, size);
}

Sha256Digest Sha256::Finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  if (impl_->context) {
    EVP_DigestFinal_ex(impl_->context, digest.data(), &length);
    EVP_DigestInit_ex(impl_->context, EVP_sha256(), nullptr);
  }
  return digest;
}

Sha256Digest Sha256Of(const void* data, size_t size) {
  Sha256 hash;
  hash.Update(data, size);
  return hash.Finish();
}

bool Sha256OfFile(std::u16string_view path, Sha256Digest& digest) {
  std::unique_ptr<Stream> file = Stream::Open(path, u"rb");
  if (!file) return false;
  Sha256 hash;
  char buffer[64 * 1024];
  for (;;) {
    size_t n = file->Read(buffer, 1, sizeof buffer);
    if (n > 0) hash.Update(buffer, n);
    // A short read means the end of the file or a read error; GetError below tells which, and the
    // caller's digest is written only when there was none.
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
  // An empty message may come with a null pointer.
  if (publicKey == nullptr || signature == nullptr || (message == nullptr && size > 0)) return false;
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey, kEd25519PublicKeySize);
  if (key == nullptr) return false;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // No digest is named because Ed25519 does its own hashing, so the message goes in whole, in one
  // call. Only a result of 1 counts as verified.
  bool ok = context != nullptr && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
            EVP_DigestVerify(context, signature, kEd25519SignatureSize, static_cast<const unsigned char*>(message),
                             size) == 1;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  return ok;
}

}  // namespace handset
