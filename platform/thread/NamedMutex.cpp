// Named mutexes of a device: lock files in its run folder held with flock.
//
// Every handle holds a shared flock on the name's lock file; a name is taken while any
// handle holds it. Creation checks for another holder by trying an exclusive lock, all
// under one guard lock so that two creators cannot both see the name free. A process
// that dies drops its flocks, so its names become free without any clean-up.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Text.h"
#include "handset/Thread.h"
#include "handset/internal/RunFolder.h"
#include "handset/internal/HostCalls.h"

namespace handset {

struct NamedMutex::Impl {
  int fd = -1;
  std::filesystem::path file;
  std::filesystem::path guard;
};

namespace {

// SHA-256 of a text, for names too long to spell out in a file name.
std::array<unsigned char, 32> Sha256(const std::string& text) {
  static const uint32_t k[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
      0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
      0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
      0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
      0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
      0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
      0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string msg = text;
  uint64_t bits = static_cast<uint64_t>(text.size()) * 8;
  msg += static_cast<char>(0x80);
  while (msg.size() % 64 != 56) msg += '\0';
  for (int i = 7; i >= 0; --i) msg += static_cast<char>((bits >> (i * 8)) & 0xff);
  auto rotr = [](uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
  for (size_t off = 0; off < msg.size(); off += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      const auto* p = reinterpret_cast<const unsigned char*>(msg.data() + off + i * 4);
      w[i] = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    }
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
  }
  std::array<unsigned char, 32> out;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) out[i * 4 + j] = static_cast<unsigned char>(h[i] >> (24 - j * 8));
  }
  return out;
}

// The lock file's name: the name's UTF-8 bytes in hex, so that no name can form a path,
// or their hash when that would be longer than a file name may be.
std::string LockFileName(std::u16string_view name) {
  std::string utf8 = Utf16ToUtf8(name);
  if (utf8.size() <= 100) return "mutex-" + HexText(utf8.data(), utf8.size());
  auto digest = Sha256(utf8);
  return "mutex-h" + HexText(digest.data(), digest.size());
}

int Flock(int fd, int operation) {
  int rc;
  while ((rc = flock(fd, operation)) != 0 && errno == EINTR) {
  }
  return rc;
}

// Holds the guard lock of the run folder's mutexes for one check-and-change.
class GuardLock {
 public:
  explicit GuardLock(const std::filesystem::path& guard)
      : fd_(host::Open(guard.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (fd_ >= 0 && Flock(fd_, LOCK_EX) != 0) {
      host::Close(fd_);
      fd_ = -1;
    }
  }
  ~GuardLock() {
    if (fd_ >= 0) host::Close(fd_);
  }
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace

NamedMutex::NamedMutex(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<NamedMutex> NamedMutex::Create(std::u16string_view name, bool* alreadyExisted) {
  if (alreadyExisted != nullptr) *alreadyExisted = false;
  auto impl = std::make_unique<Impl>();
  if (name.empty()) {
    // An unnamed mutex is nobody else's.
    SetLastError(kErrorSuccess);
    return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(impl)));
  }
  if (name.size() >= kMaxPath) {
    SetLastError(kErrorFilenameTooLong);
    return nullptr;
  }
  std::optional<std::filesystem::path> run = RunFolder();
  if (!run) return nullptr;
  impl->file = *run / LockFileName(name);
  impl->guard = *run / "mutex.guard";

  GuardLock guard(impl->guard);
  if (!guard.Held()) {
    SetLastError(kErrorAccessDenied);
    return nullptr;
  }
  impl->fd = host::Open(impl->file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (impl->fd < 0) {
    SetLastError(kErrorAccessDenied);
    return nullptr;
  }
  bool existed = false;
  if (Flock(impl->fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      host::Close(impl->fd);
      SetLastError(kErrorAccessDenied);
      return nullptr;
    }
    existed = true;
  }
  // Every holder keeps a shared lock; no other creator runs while the guard is held, so
  // turning the exclusive probe into a shared lock cannot be overtaken.
  if (Flock(impl->fd, LOCK_SH) != 0) {
    host::Close(impl->fd);
    SetLastError(kErrorAccessDenied);
    return nullptr;
  }
  if (alreadyExisted != nullptr) *alreadyExisted = existed;
  SetLastError(existed ? kErrorAlreadyExists : kErrorSuccess);
  return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(impl)));
}

NamedMutex::~NamedMutex() {
  if (!impl_ || impl_->fd < 0) return;
  {
    // The last holder removes the lock file; the guard keeps a creator from opening it
    // between the check and the removal.
    GuardLock guard(impl_->guard);
    if (guard.Held() && Flock(impl_->fd, LOCK_EX | LOCK_NB) == 0) host::Unlink(impl_->file.c_str());
    host::Close(impl_->fd);
  }
}

}  // namespace handset
