// The update configuration "kvcon.inf" in memory, and its reader.
//
// The file is a 340-byte header followed by `file count` records of 80 bytes; numbers are
// little-endian, texts single-byte in the system code page and zero-terminated.
//
//   Header
//   OFFSET SIZE DESCRIPTION
//        0    8 reserved
//        8    2 major version
//       10    2 minor version
//       12    4 header size (340; not checked)
//       16    2 reserved
//       18  320 base address of the update folder on the server, without a final "/"
//      338    2 file count
//
//   File record
//   OFFSET SIZE DESCRIPTION
//        0   64 file name without folder, at most 63 characters and a zero
//       64   16 not interpreted
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kKvConfHeaderSize = 340;
constexpr size_t kKvConfRecordSize = 80;
constexpr size_t kKvConfNameSize = 64;
constexpr size_t kKvConfBaseSize = 320;

class CKvConf {
 public:
  CKvConf();
  ~CKvConf();
  CKvConf(const CKvConf&) = delete;
  CKvConf& operator=(const CKvConf&) = delete;

  // Reads the header and the records; false only when the file cannot be opened. Bytes
  // missing at the end of a short file leave the header as it was and the records zero.
  bool Load(const char16_t* path);

  uint16_t MajorVersion() const;
  uint16_t MinorVersion() const;
  uint16_t FileCount() const;
  // The base address, always terminated within its field.
  const char* BaseAddress() const;
  // Copies the record at index into an 80-byte buffer zeroed first; false only when
  // index is greater than the file count (an index without a record gives zeros).
  bool GetRecord(unsigned index, uint8_t* record) const;
  unsigned RecordCount() const { return m_count; }

 private:
  struct Node {
    uint8_t record[kKvConfRecordSize];
    Node* next;
  };
  void Empty();

  uint8_t m_header[kKvConfHeaderSize];
  char m_base[kKvConfBaseSize + 1];  // the base address with a terminator of its own
  Node* m_first = nullptr;
  Node* m_last = nullptr;
  unsigned m_count = 0;
};
