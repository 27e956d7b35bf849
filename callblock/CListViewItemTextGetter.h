// A growable UTF-16 buffer, and the fetch of one list cell's text of any length into it.
#pragma once
#include <cstddef>

#include "handset/Window.h"

class CStringBuffer {
 public:
  CStringBuffer() = default;
  virtual ~CStringBuffer();
  CStringBuffer(const CStringBuffer&) = delete;
  CStringBuffer& operator=(const CStringBuffer&) = delete;

  // Grows to `capacity` characters (a zeroed buffer with the old content); a smaller
  // request changes nothing. False when memory runs out (the buffer is then unchanged).
  bool Grow(size_t capacity);
  char16_t* Data() { return m_pBuffer; }
  size_t Capacity() const { return m_nCapacity; }

 protected:
  char16_t* m_pBuffer = nullptr;
  size_t m_nCapacity = 0;
};

class CListViewItemTextGetter : public CStringBuffer {
 public:
  static constexpr size_t kStartCapacity = 128;

  // The text of (row, column) of the list: doubles the buffer before each try while the
  // text fills it. Empty on failure; the result lives in this object.
  const char16_t* GetText(handset::WindowHandle list, int row, int column);

 private:
  size_t m_nStart = kStartCapacity;
};
