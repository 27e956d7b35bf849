// A read-only file object over bytes in memory: an archive member handed to the matcher.
#pragma once
#include <cstddef>
#include <cstdint>

#include "CFileObject.h"

// The bytes are not owned and stay unchanged while the object is used. Lengths beyond the
// 32-bit range are not opened (the file interface's offsets are 32-bit).
class CMemoryFile : public CFileObject {
 public:
  CMemoryFile(const uint8_t* data, size_t size);

  bool Close() override;
  unsigned Read(void* buffer, unsigned size, unsigned count) override;
  unsigned Write(const void* buffer, unsigned size, unsigned count) override;  // always 0
  bool Seek(int32_t offset, int origin) override;
  int32_t Tell() override;
  int32_t GetLength() override;
  bool Flush() override;
  bool IsEof() override;
  int GetError() override;
  int GetChar() override;

 private:
  const uint8_t* m_data;
  int64_t m_size;  // -1 when closed or too long
  int64_t m_position = 0;
  bool m_eof = false;
};
