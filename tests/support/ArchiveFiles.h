// Archives made by tests: zip (stored or deflated, zip64, an encrypted flag), tar, gzip,
// and cabinets through the gcab tool. Written from the formats' public layouts with zlib,
// so the reader under test never writes its own fixtures.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostTool.h"
#include "TestFiles.h"

namespace handset::testing {

using ByteString = std::vector<uint8_t>;

// Raw deflate (no header) of `size` bytes produced by `fill`, which writes the next piece
// of the input into its buffer; for inputs too large to hold, such as a gibibyte of zeros.
template <class Fill>
ByteString DeflateStream(uint64_t size, Fill fill, int windowBits = -15, int level = 6) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  ByteString out;
  std::vector<uint8_t> in(1 << 20), chunk(1 << 16);
  uint64_t done = 0;
  for (;;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(in.size(), size - done));
    fill(in.data(), n);
    done += n;
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(n);
    int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
    int r;
    do {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      r = deflate(&z, flush);
      out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&z);
  return out;
}

inline ByteString Deflate(const ByteString& data, int windowBits = -15) {
  size_t at = 0;
  return DeflateStream(data.size(), [&](uint8_t* to, size_t n) {
    std::copy(data.begin() + static_cast<ptrdiff_t>(at), data.begin() + static_cast<ptrdiff_t>(at + n), to);
    at += n;
  }, windowBits);
}

// A gzip stream of the data (one member, no file name in its header).
inline ByteString Gzip(const ByteString& data) { return Deflate(data, 31); }

inline uint32_t Crc32Of(const ByteString& data) {
  return static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

// One member of a zip being written.
struct ZipMember {
  std::string name;
  ByteString data;          // what the member holds (ignored when `stored` is given)
  bool deflate = true;
  bool encrypted = false;   // the encryption flag set; the data is then not readable
  // When set, these are the member's bytes as stored, with its size and CRC as given: for
  // members too large to hold uncompressed (deflated streams from DeflateStream).
  const ByteString* stored = nullptr;
  uint64_t size = 0;
  uint32_t crc = 0;
};

class ZipWriter {
 public:
  explicit ZipWriter(bool zip64 = false) : m_zip64(zip64) {}

  void Add(const ZipMember& m) {
    ByteString packed;
    uint64_t size;
    uint32_t crc;
    if (m.stored != nullptr) {
      packed = *m.stored;
      size = m.size;
      crc = m.crc;
    } else {
      packed = m.deflate ? Deflate(m.data) : m.data;
      size = m.data.size();
      crc = Crc32Of(m.data);
    }
    if (m.encrypted) {
      // The traditional scheme's 12-byte header before data no one can read back.
      ByteString header = RandomBytes(12, 0xE1);
      packed.insert(packed.begin(), header.begin(), header.end());
    }
    Entry e{m.name, m.deflate ? uint16_t{8} : uint16_t{0}, uint16_t(m.encrypted ? 1 : 0), crc, packed.size(), size,
            m_out.size()};
    Local(e);
    m_out.insert(m_out.end(), packed.begin(), packed.end());
    m_entries.push_back(e);
  }

  ByteString Finish() {
    uint64_t start = m_out.size();
    for (const Entry& e : m_entries) Central(e);
    uint64_t length = m_out.size() - start;
    uint64_t count = m_entries.size();
    if (m_zip64) {
      uint64_t record = m_out.size();
      U32(0x06064b50); U64(44); U16(45); U16(45); U32(0); U32(0);
      U64(count); U64(count); U64(length); U64(start);
      U32(0x07064b50); U32(0); U64(record); U32(1);
    }
    U32(0x06054b50); U16(0); U16(0);
    U16(m_zip64 ? 0xFFFF : uint16_t(count)); U16(m_zip64 ? 0xFFFF : uint16_t(count));
    U32(m_zip64 ? 0xFFFFFFFF : uint32_t(length)); U32(m_zip64 ? 0xFFFFFFFF : uint32_t(start));
    U16(0);
    return std::move(m_out);
  }

 private:
  struct Entry {
    std::string name;
    uint16_t method, flags;
    uint32_t crc;
    uint64_t packed, size, offset;
  };
  void Local(const Entry& e) {
    U32(0x04034b50); U16(m_zip64 ? 45 : 20); U16(e.flags); U16(e.method); U16(0); U16(0x21);
    U32(e.crc);
    U32(m_zip64 ? 0xFFFFFFFF : uint32_t(e.packed)); U32(m_zip64 ? 0xFFFFFFFF : uint32_t(e.size));
    U16(uint16_t(e.name.size())); U16(m_zip64 ? 20 : 0);
    Text(e.name);
    if (m_zip64) { U16(1); U16(16); U64(e.size); U64(e.packed); }
  }
  void Central(const Entry& e) {
    U32(0x02014b50); U16(m_zip64 ? 45 : 20); U16(m_zip64 ? 45 : 20); U16(e.flags); U16(e.method); U16(0); U16(0x21);
    U32(e.crc);
    U32(m_zip64 ? 0xFFFFFFFF : uint32_t(e.packed)); U32(m_zip64 ? 0xFFFFFFFF : uint32_t(e.size));
    U16(uint16_t(e.name.size())); U16(m_zip64 ? 28 : 0); U16(0); U16(0); U16(0); U32(0);
    U32(m_zip64 ? 0xFFFFFFFF : uint32_t(e.offset));
    Text(e.name);
    if (m_zip64) { U16(1); U16(24); U64(e.size); U64(e.packed); U64(e.offset); }
  }
  void U16(uint16_t v) { for (int i = 0; i < 2; ++i) m_out.push_back(uint8_t(v >> (8 * i))); }
  void U32(uint32_t v) { for (int i = 0; i < 4; ++i) m_out.push_back(uint8_t(v >> (8 * i))); }
  void U64(uint64_t v) { for (int i = 0; i < 8; ++i) m_out.push_back(uint8_t(v >> (8 * i))); }
  void Text(const std::string& s) { m_out.insert(m_out.end(), s.begin(), s.end()); }

  bool m_zip64;
  ByteString m_out;
  std::vector<Entry> m_entries;
};

// A zip of named members, deflated.
inline ByteString Zip(const std::vector<std::pair<std::string, ByteString>>& members, bool zip64 = false) {
  ZipWriter w(zip64);
  for (const auto& [name, data] : members) w.Add({name, data});
  return w.Finish();
}

// A POSIX (ustar) tar of regular files.
inline ByteString Tar(const std::vector<std::pair<std::string, ByteString>>& members) {
  ByteString out;
  for (const auto& [name, data] : members) {
    uint8_t h[512] = {};
    std::copy(name.begin(), name.end(), h);
    auto octal = [&](size_t at, size_t width, uint64_t v) {
      std::string s(width - 1, '0');
      for (size_t i = width - 1; i-- > 0; v >>= 3) s[i] = char('0' + (v & 7));
      std::copy(s.begin(), s.end(), h + at);
    };
    octal(100, 8, 0644); octal(108, 8, 0); octal(116, 8, 0); octal(124, 12, data.size()); octal(136, 12, 0);
    h[156] = '0';
    std::copy_n("ustar\0" "00", 8, h + 257);
    std::fill(h + 148, h + 156, ' ');
    unsigned sum = 0;
    for (uint8_t b : h) sum += b;
    octal(148, 7, sum);
    out.insert(out.end(), h, h + 512);
    out.insert(out.end(), data.begin(), data.end());
    out.resize((out.size() + 511) / 512 * 512, 0);
  }
  out.resize(out.size() + 1024, 0);
  return out;
}

// A cabinet of the named members made by gcab (deflated with MSZIP when `compress`), or
// an empty result when gcab is not installed.
inline ByteString Cabinet(const std::vector<std::pair<std::string, ByteString>>& members, bool compress = true) {
  const char* gcab = "/usr/bin/gcab";
  if (!std::filesystem::exists(gcab)) return {};
  std::filesystem::path dir = MakeTempDir("cab");
  std::vector<std::string> argv = {gcab, "-c"};
  if (compress) argv.push_back("-z");
  argv.push_back((dir / "out.cab").string());
  for (const auto& [name, data] : members) {
    WriteBytes(dir / name, data);
    argv.push_back(name);
  }
  ToolResult r = RunArgv(argv, dir);
  ByteString out = r.exitCode == 0 ? Bytes(ReadWhole(dir / "out.cab")) : ByteString();
  RemoveTree(dir);
  return out;
}

}  // namespace handset::testing
