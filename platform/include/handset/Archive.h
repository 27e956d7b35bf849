// Reading the members of an archive held in memory: zip (stored, deflated, zip64),
// cabinet, tar, gzip-compressed tar and a lone gzip stream. It lives in "arclib.dll"
// beside the core library, so only the programs that look inside archives load it.
//
// A format is recognised by its leading bytes, never by a file name:
//
//   FORMAT    OFFSET  BYTES
//   zip       0       "PK" 03 04 (a member), "PK" 05 06 (an empty archive), or the
//                     spanning mark "PK" 07 08 / "PK00" followed by "PK" 03 04
//   cabinet   0       "MSCF" 00 00 00 00
//   gzip      0       1F 8B 08 (deflate); a tar inside is read as a tar
//   tar       257     "ustar" followed by 00 or a space (POSIX and GNU headers)
//
// Every reader is independent; one thread uses one reader at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#pragma GCC visibility push(default)

namespace handset {

enum class ArchiveFormat { kNone, kZip, kCabinet, kTar, kGzip };

// How many leading bytes RecognizeArchive needs to tell every format apart.
constexpr size_t kArchiveHeadSize = 263;

// The format the leading `size` bytes at `head` announce (kNone for anything else,
// also when fewer bytes are given than the format's mark needs).
ArchiveFormat RecognizeArchive(const uint8_t* head, size_t size);
// "zip", "cab", "tar", "gzip" or "" for kNone.
const char* ArchiveFormatName(ArchiveFormat format);

// One entry of an archive, as its header describes it.
struct ArchiveMember {
  std::u16string path;   // as stored ("/" between names); bytes that are not UTF-8 carried
                         // as U+DC80..U+DCFF (see Utf8ToUtf16)
  int64_t size = -1;     // the data's length as the header gives it; -1 when it gives none
  bool regular = false;  // a file with data (not a folder, link or device entry)
  bool encrypted = false;
};

enum class ArchiveStep {
  kMember,   // the next member's header was read
  kEnd,      // there are no more members
  kDamaged,  // the archive cannot be read any further
};

class ArchiveReader {
 public:
  // A reader over `size` bytes at `data`, which the caller keeps alive and unchanged while
  // the reader lives. nullptr when the bytes announce no supported format or the library
  // cannot open them as the format they announce.
  static std::unique_ptr<ArchiveReader> Open(const uint8_t* data, size_t size);
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  ArchiveFormat Format() const;
  // Reads the next member's header into `member`; the data of the previous member that
  // was not read is skipped.
  ArchiveStep Next(ArchiveMember& member);
  // Up to `size` bytes of the current member's data into `buffer`: the number of bytes,
  // 0 at the end of the member, -1 when the data cannot be read (damaged, or encrypted).
  ptrdiff_t Read(void* buffer, size_t size);
  // The archive's own bytes consumed so far: with the bytes Read gave, the compression
  // ratio of what has been read.
  uint64_t InputConsumed() const;
  // The library's reason for the last failure, in English; empty when it gave none.
  std::string ErrorText() const;

 private:
  struct Impl;
  explicit ArchiveReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace handset

#pragma GCC visibility pop
