// The file object over one buffered stream of the handset's file store.
#pragma once
#include <memory>
#include <string_view>

#include "CFileObject.h"

namespace handset {
class FileMapping;
class Stream;
struct FileId;
}

// A value object: created on the stack or as a member, opened, used and closed in one
// function, never copied. An operation on an empty object never reaches a stream.
// Reads and writes are byte-exact in every mode ("r" gives the same bytes as "rb").
class CIOFile : public CFileObject {
 public:
  CIOFile() = default;
  ~CIOFile() override;
  CIOFile(const CIOFile&) = delete;
  CIOFile& operator=(const CIOFile&) = delete;

  // Fails without touching the stream when one is already attached.
  bool Open(std::u16string_view path, std::u16string_view mode);
  bool IsOpen() const { return m_stream != nullptr; }

  bool Close() override;
  unsigned Read(void* buffer, unsigned size, unsigned count) override;
  unsigned Write(const void* buffer, unsigned size, unsigned count) override;
  bool Seek(int32_t offset, int origin) override;
  int32_t Tell() override;
  int32_t GetLength() override;
  bool Flush() override;
  bool IsEof() override;
  int GetError() override;
  bool PutChar(char c) override;
  int GetChar() override;

  // The whole open file mapped for reading (see handset::Stream::Map); nullptr when the
  // object is empty or the file cannot be mapped. A loader that only reads takes its
  // records from the mapping instead of a copy.
  std::unique_ptr<handset::FileMapping> Map();
  // The open file's identity (see handset::Stream::Id); unknown when the object is empty.
  handset::FileId Id() const;

 private:
  handset::Stream* m_stream = nullptr;
  // When set, Close closes the stream. Every construction sets it and Open sets it again.
  uint8_t m_ownsStream = 1;
};
