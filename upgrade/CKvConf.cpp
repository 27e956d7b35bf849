// Reading the update configuration into its header and record list.
#include "CKvConf.h"

#include <cstring>
#include <new>

#include "CIOFile.h"

namespace {

// Loads the update configuration into a raw header buffer and a linked list of raw records, which
// the object owns. Numbers are decoded from the header bytes on each call, low byte first, so
// bytes 54 01 give 340. A repeated Load drops the old records before it reads the new ones.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

// An object that was never loaded reports version 0.0, no files and an empty base address.
CKvConf::CKvConf() {
  std::memset(m_header, 0, sizeof m_header);
  std::memset(m_base, 0, sizeof m_base);
  m_header[12] = static_cast<uint8_t>(kKvConfHeaderSize & 0xFF);
  m_header[13] = static_cast<uint8_t>(kKvConfHeaderSize >> 8);
}

CKvConf::~CKvConf() { Empty(); }

void CKvConf::Empty() {
  while (m_first) {
    Node* next = m_first->next;
    delete m_first;
    m_first = next;
  }
  m_last = nullptr;
  m_count = 0;
}

bool CKvConf::Load(const char16_t* path) {
  CIOFile file;
  if (path == nullptr || !file.Open(path, u"rb")) return false;
  // Comes after the open, so a path that cannot be opened leaves the earlier contents in place.
  Empty();
  file.Read(m_header, 1, kKvConfHeaderSize);
  // The field may fill all its 320 bytes; the count after it is not part of the text.
  std::memcpy(m_base, m_header + 18, kKvConfBaseSize);
  m_base[kKvConfBaseSize] = '\0';
  unsigned count = FileCount();
  for (unsigned i = 0; i < count; ++i) {
    Node* node = new (std::nothrow) Node{};
    if (node == nullptr) break;
    // A record cut short or missing stays zero.
    file.Read(node->record, 1, kKvConfRecordSize);
    // Appending at the tail keeps the file's order, which GetRecord relies on when it counts
    // nodes.
    if (m_last) {
      m_last->next = node;
    } else {
      m_first = node;
    }
    m_last = node;
    ++m_count;
  }
  file.Close();
  return true;
}

uint16_t CKvConf::MajorVersion() const { return Read16(m_header + 8); }
uint16_t CKvConf::MinorVersion() const { return Read16(m_header + 10); }
uint16_t CKvConf::FileCount() const { return Read16(m_header + 338); }

const char* CKvConf::BaseAddress() const { return m_base; }

bool CKvConf::GetRecord(unsigned index, uint8_t* record) const {
  if (record == nullptr) return false;
  std::memset(record, 0, kKvConfRecordSize);
  if (index > FileCount()) return false;
  const Node* node = m_first;
  for (unsigned i = 0; node != nullptr && i < index; ++i) node = node->next;
  if (node != nullptr) std::memcpy(record, node->record, kKvConfRecordSize);
  return true;
}
