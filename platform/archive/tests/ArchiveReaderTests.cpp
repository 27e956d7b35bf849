// The archive reader: recognition by content, members and data of each format, and what
// damaged, truncated and encrypted archives give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveFiles.h"
#include "handset/Archive.h"
#include "handset/Text.h"

namespace {

using handset::ArchiveFormat;
using handset::ArchiveMember;
using handset::ArchiveReader;
using handset::ArchiveStep;
using handset::testing::Bytes;
using handset::testing::ByteString;
using handset::testing::RandomBytes;

// One member as the reader gave it, copied out so that a test can look at it after the reader is
// gone. The size is what the archive announced and data is what Read delivered, so the two can be
// compared.
struct ReadMember {
  std::string path;
  int64_t size;
  bool encrypted;
  bool readable;  // Read never failed
  ByteString data;
};

// The defaults describe an archive that Open refused: no members, and damaged false. A test has to
// look at opened first, since damaged says nothing about a refusal.
struct ReadArchive {
  bool opened = false;
  ArchiveFormat format = ArchiveFormat::kNone;
  std::vector<ReadMember> members;
  bool damaged = false;  // Next ended with kDamaged
};

// Opens the bytes and walks the reader to its end: Next moves to a member, Read empties it, and
// the result joins the list. Failures are recorded and not asserted, so the same walk serves sound
// and damaged archives.
ReadArchive ReadAll(const ByteString& bytes) {
  ReadArchive out;
  std::unique_ptr<ArchiveReader> reader = ArchiveReader::Open(bytes.data(), bytes.size());
  if (!reader) return out;
  out.opened = true;
  out.format = reader->Format();
  ArchiveMember m;
  for (;;) {
    ArchiveStep step = reader->Next(m);
    // Whatever is not a member ends the walk, but only kDamaged is kept as damage; an ordinary end
    // leaves the flag false.
    if (step != ArchiveStep::kMember) {
      out.damaged = step == ArchiveStep::kDamaged;
      break;
    }
    // The path is converted to UTF-8 so that tests can compare it with plain literals. A member
    // counts as readable until a Read fails.
    ReadMember r{handset::Utf16ToUtf8(m.path), m.size, m.encrypted, true, {}};
    uint8_t buffer[4096];
    for (;;) {
      ptrdiff_t n = reader->Read(buffer, sizeof buffer);
      // A negative count marks the member before the next line leaves the loop, which zero leaves
      // too. Bytes read before the failure stay in data, and the outer loop still asks for the
      // next member.
      if (n < 0) r.readable = false;
      if (n <= 0) break;
      r.data.insert(r.data.end(), buffer, buffer + n);
    }
    out.members.push_back(std::move(r));
  }
  return out;
}

TEST(ArchiveRecognition, TellsFormatsByTheirLeadingBytes) {
  // Builds a head of filler bytes with the mark at its offset, clipped to the size. The filler is
  // 'x' and not zero, so a missing terminator is not supplied by chance: "ustar" at 257 in 262
  // bytes fills 257 to 261 and leaves no byte for what must follow it. Marks that hold zero bytes
  // are passed with an explicit length, since a plain literal would end at the first zero.
  auto at = [](size_t offset, std::string mark, size_t size = 512) {
    ByteString b(size, 'x');
    for (size_t i = 0; i < mark.size() && offset + i < b.size(); ++i) b[offset + i] = static_cast<uint8_t>(mark[i]);
    return b;
  };
  struct Case {
    const char* what;
    ByteString head;
    ArchiveFormat format;
  } cases[] = {
      {"zip member", at(0, std::string("PK\x03\x04", 4)), ArchiveFormat::kZip},
      {"empty zip", at(0, std::string("PK\x05\x06", 4)), ArchiveFormat::kZip},
      {"spanned zip", at(0, std::string("PK\x07\x08PK\x03\x04", 8)), ArchiveFormat::kZip},
      {"spanning mark without a member", at(0, std::string("PK\x07\x08xxxx", 8)), ArchiveFormat::kNone},
      {"PK then something else", at(0, std::string("PK\x01\x02", 4)), ArchiveFormat::kNone},
      {"cabinet", at(0, std::string("MSCF\0\0\0\0", 8)), ArchiveFormat::kCabinet},
      {"MSCF with reserved bytes set", at(0, std::string("MSCF\1\0\0\0", 8)), ArchiveFormat::kNone},
      {"gzip", at(0, std::string("\x1f\x8b\x08", 3)), ArchiveFormat::kGzip},
      {"gzip magic with another method", at(0, std::string("\x1f\x8b\x07", 3)), ArchiveFormat::kNone},
      {"POSIX tar", at(257, std::string("ustar\0", 6)), ArchiveFormat::kTar},
      {"GNU tar", at(257, std::string("ustar  \0", 8)), ArchiveFormat::kTar},
      {"ustar without its terminator", at(257, "ustarx"), ArchiveFormat::kNone},
      {"tar mark cut off", at(257, "ustar", 262), ArchiveFormat::kNone},
      {"zip mark cut off", at(0, "PK\x03", 3), ArchiveFormat::kNone},
      {"plain text", Bytes("hello, world"), ArchiveFormat::kNone},
      {"nothing", {}, ArchiveFormat::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(handset::RecognizeArchive(c.head.data(), c.head.size()), c.format) << c.what;
  }
  // A null pointer has to be refused even when the size claims there are bytes behind it.
  EXPECT_EQ(handset::RecognizeArchive(nullptr, 10), ArchiveFormat::kNone);
}

TEST(ArchiveReader, ReadsTheMembersOfEveryFormat) {
  ByteString a = Bytes("first member's text");
  // 70000 bytes do not fit the 4096-byte buffer of ReadAll, so this member takes at least 18
  // reads, and a reader that loses its place between reads is caught.
  ByteString b = RandomBytes(70000, 7);
  std::vector<std::pair<std::string, ByteString>> members = {{"docs/a.txt", a}, {"b.bin", b}};
  handset::testing::ZipWriter stored;
  stored.Add({"docs/a.txt", a, false});
  stored.Add({"b.bin", b, false});
  ByteString cab = handset::testing::Cabinet(members);
  // Stops here when no cabinet was made; the loop below would only say that empty bytes did not
  // open.
  ASSERT_FALSE(cab.empty()) << "gcab makes the cabinet (tools/install-deps.sh installs it)";
  struct Case {
    const char* what;
    ByteString bytes;
    ArchiveFormat format;
  } cases[] = {
      {"deflated zip", handset::testing::Zip(members), ArchiveFormat::kZip},
      {"stored zip", stored.Finish(), ArchiveFormat::kZip},
      {"zip64", handset::testing::Zip(members, true), ArchiveFormat::kZip},
      {"cabinet", cab, ArchiveFormat::kCabinet},
      {"tar", handset::testing::Tar(members), ArchiveFormat::kTar},
      {"tar.gz", handset::testing::Gzip(handset::testing::Tar(members)), ArchiveFormat::kGzip},
  };
  for (const Case& c : cases) {
    ReadArchive r = ReadAll(c.bytes);
    ASSERT_TRUE(r.opened) << c.what;
    // For the tar.gz the format is that of the outer layer, kGzip, although the two members come
    // from the tar inside it.
    EXPECT_EQ(r.format, c.format) << c.what;
    EXPECT_FALSE(r.damaged) << c.what;
    // An assertion that ends the test, because the lines below index both members.
    ASSERT_EQ(r.members.size(), 2u) << c.what;
    EXPECT_EQ(r.members[0].path, "docs/a.txt") << c.what;
    EXPECT_EQ(r.members[0].data, a) << c.what;
    EXPECT_EQ(r.members[1].path, "b.bin") << c.what;
    EXPECT_EQ(r.members[1].data, b) << c.what;
    EXPECT_EQ(r.members[1].size, 70000) << c.what;
  }
}

TEST(ArchiveReader, AGzipStreamIsOneMemberHoldingWhatItCompressed) {
  ByteString random = RandomBytes(5000, 3);
  // Data that begins with zero blocks is no empty tar: what follows them is read too.
  ByteString zerosFirst(2048, 0);
  // 2048 zero bytes are four tar blocks of 512, and two zero blocks already end a tar. The whole
  // 7048 bytes must come back, not an empty archive.
  zerosFirst.insert(zerosFirst.end(), random.begin(), random.end());
  for (const ByteString& data : {random, zerosFirst}) {
    ReadArchive r = ReadAll(handset::testing::Gzip(data));
    ASSERT_TRUE(r.opened);
    ASSERT_EQ(r.members.size(), 1u);
    EXPECT_TRUE(r.members[0].readable);
    EXPECT_EQ(r.members[0].data, data);
    EXPECT_FALSE(r.damaged);
  }
}

TEST(ArchiveReader, AnEncryptedMemberIsMarkedAndUnreadableAndTheNextOneStillReads) {
  handset::testing::ZipWriter w;
  w.Add({"secret.exe", Bytes("hidden payload hidden payload"), true, true});
  w.Add({"plain.txt", Bytes("in the clear")});
  ReadArchive r = ReadAll(w.Finish());
  ASSERT_TRUE(r.opened);
  ASSERT_EQ(r.members.size(), 2u);
  EXPECT_TRUE(r.members[0].encrypted);
  // The read has to fail before it gives a byte, so that no enciphered content passes for the
  // member's data.
  EXPECT_FALSE(r.members[0].readable);
  EXPECT_TRUE(r.members[0].data.empty());
  EXPECT_FALSE(r.members[1].encrypted);
  EXPECT_EQ(r.members[1].data, Bytes("in the clear"));
}

TEST(ArchiveReader, DamagedAndTruncatedArchivesEndWithoutWrongData) {
  // Random bytes hardly deflate, so each member takes about 20000 bytes of the zip. That places
  // the cuts below: 30000 lies within the second member and 5000 within the first.
  ByteString zip = handset::testing::Zip({{"a.bin", RandomBytes(20000, 1)}, {"b.bin", RandomBytes(20000, 2)}});
  ByteString tgz = handset::testing::Gzip(handset::testing::Tar({{"a.bin", RandomBytes(20000, 1)}}));
  struct Case {
    const char* what;
    ByteString bytes;
  } cases[] = {
      {"zip cut in its second member", ByteString(zip.begin(), zip.begin() + 30000)},
      {"zip cut in its first member", ByteString(zip.begin(), zip.begin() + 5000)},
      {"zip mark and garbage", [] {
         // The mark gets the garbage past recognition, so the failure has to come from parsing
         // what follows it.
         ByteString b = RandomBytes(4000, 9);
         std::copy_n("PK\x03\x04", 4, b.begin());
         return b;
       }()},
      {"tar.gz cut short", ByteString(tgz.begin(), tgz.begin() + static_cast<ptrdiff_t>(tgz.size() / 2))},
  };
  for (const Case& c : cases) {
    ReadArchive r = ReadAll(c.bytes);
    if (!r.opened) continue;  // refused at once is as good as damaged
    // Damage may show in either of two places, as kDamaged from Next or as a failed Read of a
    // member; one of them is enough.
    bool failed = r.damaged;
    for (const ReadMember& m : r.members) {
      failed |= !m.readable;
      // What a member did give is never more than the archive held.
      EXPECT_LE(m.data.size(), 20000u) << c.what;
    }
    EXPECT_TRUE(failed) << c.what << ": the damage goes unnoticed";
  }
}

TEST(ArchiveReader, RefusesBytesThatAnnounceNoArchive) {
  ByteString text = Bytes("just a text file, long enough to look at .................................");
  EXPECT_EQ(ArchiveReader::Open(text.data(), text.size()), nullptr);
  EXPECT_EQ(ArchiveReader::Open(nullptr, 0), nullptr);
}

TEST(ArchiveReader, CountsTheCompressedBytesItConsumed) {
  // Four megabytes of zeros, of which the test reads one, so most of the member is still
  // compressed when the count is taken.
  ByteString zeros(4 << 20, 0);
  ByteString zip = handset::testing::Zip({{"zeros", zeros}});
  std::unique_ptr<ArchiveReader> reader = ArchiveReader::Open(zip.data(), zip.size());
  ASSERT_TRUE(reader);
  ArchiveMember m;
  ASSERT_EQ(reader->Next(m), ArchiveStep::kMember);
  // Taken after Next, so that what finding the member consumed stays out of the difference.
  uint64_t before = reader->InputConsumed();
  std::vector<uint8_t> buffer(1 << 20);
  // One Read has to fill the whole megabyte; a reader that returns short pieces while data remains
  // fails here.
  ASSERT_EQ(reader->Read(buffer.data(), buffer.size()), static_cast<ptrdiff_t>(buffer.size()));
  uint64_t after = reader->InputConsumed();
  // A megabyte of zeros deflates to about a kilobyte; the count follows the inflation,
  // not the whole archive handed over at once.
  EXPECT_GT(after, before);
  // The bound is far above a kilobyte, which leaves room for a reader that takes its input in
  // blocks.
  EXPECT_LT(after - before, 64u * 1024);
  // Three quarters of the member are unread, so the count must not have reached the end of the
  // zip.
  EXPECT_LT(after, zip.size());
}

}  // namespace
