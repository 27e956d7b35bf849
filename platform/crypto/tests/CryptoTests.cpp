// MD5, SHA-256 and Ed25519 verification against published test vectors, and file digests.
#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"
#include "handset/Crypto.h"
#include "handset/Text.h"

namespace handset {
namespace {

// Checks the digests and the signature check against fixed vectors written as hexadecimal text,
// which the two helpers turn into bytes and back. Each digest is taken in one call and again in
// pieces, and SHA-256 also from a file, and the results must agree. The signature cases start with
// two valid pairs and then change one part at a time, so that a refusal can be put down to that
// part.
std::string Hex(const uint8_t* data, size_t size) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < size; ++i) (s += d[data[i] >> 4]) += d[data[i] & 15];
  return s;
}

// Takes two digits at a time, so "d75a" gives 0xd7, 0x5a. An odd last digit is dropped, and text
// that does not begin with a hex digit makes std::stoi throw.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(Sha256, DigestsInOneGoInPiecesAndOfFiles) {
  Sha256Digest abc = Sha256Of("abc", 3);
  EXPECT_EQ(Hex(abc.data(), abc.size()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  Sha256Digest empty = Sha256Of(nullptr, 0);
  EXPECT_EQ(Hex(empty.data(), empty.size()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

  std::vector<uint8_t> data = testing::RandomBytes(200000, 3);
  Sha256 pieces;
  // 777 is no multiple of the 64-byte block, so pieces end inside blocks and the digest has to
  // carry the rest over. The last of the 258 pieces has 311 bytes.
  for (size_t at = 0; at < data.size(); at += 777) pieces.Update(data.data() + at, std::min<size_t>(777, data.size() - at));
  Sha256Digest whole = Sha256Of(data.data(), data.size());
  EXPECT_EQ(pieces.Finish(), whole);

  std::filesystem::path dir = testing::MakeTempDir("crypto");
  testing::WriteBytes(dir / "f.bin", data);
  Sha256Digest fromFile{};
  // 200000 bytes fill the 64 KiB read buffer three times and leave 3392 bytes, so both full and
  // short reads are taken.
  ASSERT_TRUE(Sha256OfFile(Utf8ToUtf16((dir / "f.bin").string()), fromFile));
  EXPECT_EQ(fromFile, whole);
  EXPECT_FALSE(Sha256OfFile(Utf8ToUtf16((dir / "missing").string()), fromFile));
  testing::RemoveTree(dir);
}

TEST(Md5, DigestsPublishedVectorsInOneGoAndInPieces) {
  // The test suite of the MD5 definition; the digest starts over after each result.
  struct Case {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // One object serves all the cases in turn; anything left over from one message would spoil the
  // next digest.
  Md5 reused;
  for (const Case& c : cases) {
    Md5Digest one = Md5Of(c.message.data(), c.message.size());
    EXPECT_EQ(Hex(one.data(), one.size()), c.digest) << c.message;
    // The empty message makes no Update call at all; the 80-character one makes eleven of 7 bytes
    // and one of 3.
    for (size_t at = 0; at < c.message.size(); at += 7) reused.Update(c.message.data() + at, std::min<size_t>(7, c.message.size() - at));
    Md5Digest pieces = reused.Finish();
    EXPECT_EQ(Hex(pieces.data(), pieces.size()), c.digest) << c.message;
  }
}

TEST(Ed25519, VerifiesOnlyTheSignedMessageUnderItsKey) {
  // The first and second test vectors of the Ed25519 definition.
  std::vector<uint8_t> key1 = FromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  std::vector<uint8_t> sig1 = FromHex(
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
  std::vector<uint8_t> key2 = FromHex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
  std::vector<uint8_t> sig2 = FromHex(
      "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
  const uint8_t message2[] = {0x72};
  // This vector signs the empty message, so a null pointer with size 0 has to verify.
  EXPECT_TRUE(VerifyEd25519(key1.data(), nullptr, 0, sig1.data()));
  EXPECT_TRUE(VerifyEd25519(key2.data(), message2, 1, sig2.data()));

  // Another message, another key, a changed signature.
  EXPECT_FALSE(VerifyEd25519(key1.data(), message2, 1, sig1.data()));
  EXPECT_FALSE(VerifyEd25519(key2.data(), nullptr, 0, sig1.data()));
  // One bit is enough: byte 10 goes from 0x82 to 0x83. The signature stays changed for the checks
  // below.
  sig2[10] ^= 1;
  EXPECT_FALSE(VerifyEd25519(key2.data(), message2, 1, sig2.data()));
  EXPECT_FALSE(VerifyEd25519(nullptr, message2, 1, sig2.data()));
}

}  // namespace
}  // namespace handset
