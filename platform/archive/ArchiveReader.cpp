// The archive reader over libarchive, reading from memory.
#include "handset/Archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstring>

#include "handset/Text.h"

namespace handset {

namespace {

bool Starts(const uint8_t* head, size_t size, size_t offset, const char* mark, size_t length) {
  return size >= offset + length && std::memcmp(head + offset, mark, length) == 0;
}

// The library offers each format only the readers of the format the bytes announced, so
// bytes that fail as one format are never taken up by another (a damaged zip read as raw
// data would announce a zip again, and again, inside itself). A gzip stream holds a tar
// when its first bytes announce one (`tarInside`), and is one raw member otherwise: left
// to itself the library takes any data that begins with a zero block for an empty tar.
bool Support(archive* a, ArchiveFormat format, bool tarInside) {
  switch (format) {
    case ArchiveFormat::kZip:
      return archive_read_support_format_zip(a) == ARCHIVE_OK;
    case ArchiveFormat::kCabinet:
      return archive_read_support_format_cab(a) == ARCHIVE_OK;
    case ArchiveFormat::kTar:
      return archive_read_support_format_tar(a) == ARCHIVE_OK;
    case ArchiveFormat::kGzip:
      return archive_read_support_filter_gzip(a) == ARCHIVE_OK &&
             (tarInside ? archive_read_support_format_tar(a) : archive_read_support_format_raw(a)) == ARCHIVE_OK;
    case ArchiveFormat::kNone:
      break;
  }
  return false;
}

// Whether the data a gzip stream holds begins as a tar.
bool GzipHoldsTar(const uint8_t* data, size_t size) {
  archive* a = archive_read_new();
  if (a == nullptr) return false;
  uint8_t head[kArchiveHeadSize];
  size_t have = 0;
  archive_entry* entry = nullptr;
  if (Support(a, ArchiveFormat::kGzip, false) && archive_read_open_memory(a, data, size) == ARCHIVE_OK &&
      archive_read_next_header(a, &entry) == ARCHIVE_OK) {
    while (have < sizeof head) {
      la_ssize_t n = archive_read_data(a, head + have, sizeof head - have);
      if (n <= 0) break;
      have += static_cast<size_t>(n);
    }
  }
  archive_read_free(a);
  return RecognizeArchive(head, have) == ArchiveFormat::kTar;
}

}  // namespace

ArchiveFormat RecognizeArchive(const uint8_t* head, size_t size) {
  if (head == nullptr) return ArchiveFormat::kNone;
  if (Starts(head, size, 0, "PK\x03\x04", 4) || Starts(head, size, 0, "PK\x05\x06", 4) ||
      ((Starts(head, size, 0, "PK\x07\x08", 4) || Starts(head, size, 0, "PK00", 4)) &&
       Starts(head, size, 4, "PK\x03\x04", 4))) {
    return ArchiveFormat::kZip;
  }
  if (Starts(head, size, 0, "MSCF\0\0\0\0", 8)) return ArchiveFormat::kCabinet;
  if (Starts(head, size, 0, "\x1f\x8b\x08", 3)) return ArchiveFormat::kGzip;
  if (Starts(head, size, 257, "ustar", 5) && size > 262 && (head[262] == 0 || head[262] == ' ')) {
    return ArchiveFormat::kTar;
  }
  return ArchiveFormat::kNone;
}

const char* ArchiveFormatName(ArchiveFormat format) {
  switch (format) {
    case ArchiveFormat::kZip: return "zip";
    case ArchiveFormat::kCabinet: return "cab";
    case ArchiveFormat::kTar: return "tar";
    case ArchiveFormat::kGzip: return "gzip";
    case ArchiveFormat::kNone: break;
  }
  return "";
}

struct ArchiveReader::Impl {
  archive* a = nullptr;
  ArchiveFormat format = ArchiveFormat::kNone;
  bool ended = false;
  bool memberEncrypted = false;

  ~Impl() {
    if (a != nullptr) archive_read_free(a);
  }
};

ArchiveReader::ArchiveReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ArchiveReader::~ArchiveReader() = default;

std::unique_ptr<ArchiveReader> ArchiveReader::Open(const uint8_t* data, size_t size) {
  ArchiveFormat format = RecognizeArchive(data, size);
  if (format == ArchiveFormat::kNone) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->format = format;
  impl->a = archive_read_new();
  bool tarInside = format == ArchiveFormat::kGzip && GzipHoldsTar(data, size);
  if (impl->a == nullptr || !Support(impl->a, format, tarInside)) return nullptr;
  // The memory reader can seek, so a zip is read from its central directory where that is
  // whole, and member by member from the start where it is not.
  if (archive_read_open_memory(impl->a, data, size) != ARCHIVE_OK) return nullptr;
  return std::unique_ptr<ArchiveReader>(new ArchiveReader(std::move(impl)));
}

ArchiveFormat ArchiveReader::Format() const { return impl_->format; }

ArchiveStep ArchiveReader::Next(ArchiveMember& member) {
  member = ArchiveMember{};
  if (impl_->ended) return ArchiveStep::kEnd;
  archive_entry* entry = nullptr;
  int r = archive_read_next_header(impl_->a, &entry);
  if (r == ARCHIVE_EOF) {
    impl_->ended = true;
    return ArchiveStep::kEnd;
  }
  // A warning (a name in an unknown character set, say) still gives a usable header.
  if ((r != ARCHIVE_OK && r != ARCHIVE_WARN) || entry == nullptr) {
    impl_->ended = true;
    return ArchiveStep::kDamaged;
  }
  const char* name = archive_entry_pathname_utf8(entry);
  if (name == nullptr) name = archive_entry_pathname(entry);
  if (name != nullptr) member.path = Utf8ToUtf16(name);
  if (archive_entry_size_is_set(entry)) member.size = archive_entry_size(entry);
  member.regular = archive_entry_filetype(entry) == AE_IFREG;
  member.encrypted = archive_entry_is_encrypted(entry) != 0;
  impl_->memberEncrypted = member.encrypted;
  return ArchiveStep::kMember;
}

ptrdiff_t ArchiveReader::Read(void* buffer, size_t size) {
  if (impl_->ended || impl_->memberEncrypted) return -1;
  la_ssize_t n = archive_read_data(impl_->a, buffer, size);
  return n < 0 ? -1 : static_cast<ptrdiff_t>(n);
}

uint64_t ArchiveReader::InputConsumed() const {
  // The last filter is the one that reads the caller's bytes.
  la_int64_t n = archive_filter_bytes(impl_->a, -1);
  return n < 0 ? 0 : static_cast<uint64_t>(n);
}

std::string ArchiveReader::ErrorText() const {
  const char* text = archive_error_string(impl_->a);
  return text == nullptr ? std::string() : std::string(text);
}

}  // namespace handset
