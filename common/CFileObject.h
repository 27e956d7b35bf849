// The abstract file interface that every reader and writer of the suite's file formats uses.
#pragma once
#include <cstddef>
#include <cstdint>

// Twelve virtual operations in a fixed slot order (the destructor first). Every failure is
// a result value: false, 0 or -1; nothing is thrown.
class CFileObject {
 public:
  virtual ~CFileObject() = default;
  virtual bool Close() = 0;
  // Number of whole elements of `size` bytes read or written.
  virtual unsigned Read(void* buffer, unsigned size, unsigned count) = 0;
  virtual unsigned Write(const void* buffer, unsigned size, unsigned count) = 0;
  // origin: 0 from the start, 1 from the current position, 2 from the end.
  virtual bool Seek(int32_t offset, int origin) = 0;
  virtual int32_t Tell() = 0;
  // Length in bytes, -1 when not open.
  virtual int32_t GetLength() = 0;
  virtual bool Flush() = 0;
  virtual bool IsEof() = 0;
  virtual int GetError() = 0;
  // Writes one byte through Write; true when exactly that one byte was written.
  virtual bool PutChar(char c);
  virtual int GetChar() = 0;
};
