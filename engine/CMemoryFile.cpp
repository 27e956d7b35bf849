// The file object over memory.
#include "CMemoryFile.h"

#include <cstring>

// Serves reads and seeks straight from the caller's bytes, moving m_position through them. An
// m_size of -1 stands for both a closed object and one too long to open, and the reading, seeking
// and length calls test it first. Reading past the end sets m_eof, which stays set until a seek
// succeeds.
CMemoryFile::CMemoryFile(const uint8_t* data, size_t size)
    : m_data(data), m_size(size > static_cast<size_t>(INT32_MAX) ? -1 : static_cast<int64_t>(size)) {}

bool CMemoryFile::Close() {
  m_size = -1;
  return true;
}

unsigned CMemoryFile::Read(void* buffer, unsigned size, unsigned count) {
  if (m_size < 0 || size == 0 || count == 0) return 0;
  int64_t left = m_size - m_position;
  uint64_t whole = static_cast<uint64_t>(left > 0 ? left : 0) / size;
  unsigned n = whole < count ? static_cast<unsigned>(whole) : count;
  // As a stream does, a short read takes the bytes that are there and sets the end mark.
  size_t bytes = static_cast<size_t>(n) * size;
  // With 10 bytes left, size 4 and count 3, n is 2 but all 10 bytes are copied, so the position
  // ends at the end of the data.
  if (n < count) {
    bytes = static_cast<size_t>(left > 0 ? left : 0);
    m_eof = true;
  }
  if (bytes > 0) std::memcpy(buffer, m_data + m_position, bytes);
  m_position += static_cast<int64_t>(bytes);
  return n;
}

unsigned CMemoryFile::Write(const void*, unsigned, unsigned) { return 0; }

bool CMemoryFile::Seek(int32_t offset, int origin) {
  if (m_size < 0) return false;
  // An unknown origin becomes -1 and is refused. A position beyond the end is accepted, and Read
  // then finds nothing left.
  int64_t base = origin == 0 ? 0 : origin == 1 ? m_position : origin == 2 ? m_size : -1;
  if (base < 0 || base + offset < 0) return false;
  m_position = base + offset;
  m_eof = false;
  return true;
}

int32_t CMemoryFile::Tell() { return m_size < 0 ? -1 : static_cast<int32_t>(m_position > INT32_MAX ? INT32_MAX : m_position); }

int32_t CMemoryFile::GetLength() { return m_size < 0 ? -1 : static_cast<int32_t>(m_size); }

bool CMemoryFile::Flush() { return m_size >= 0; }

bool CMemoryFile::IsEof() { return m_eof; }

int CMemoryFile::GetError() { return 0; }

int CMemoryFile::GetChar() {
  if (m_size < 0 || m_position >= m_size) {
    m_eof = true;
    return -1;
  }
  return m_data[m_position++];
}
