// The file object over one buffered stream of the handset's file store.
#include "CIOFile.h"

#include <memory>

#include "handset/FileStore.h"

// A failure to close goes unreported here, so a writer that must know whether its file closed
// properly calls Close itself first.
CIOFile::~CIOFile() {
  Close();
}

bool CIOFile::Open(std::u16string_view path, std::u16string_view mode) {
  if (m_stream != nullptr) return false;
  std::unique_ptr<handset::Stream> stream = handset::Stream::Open(path, mode);
  if (!stream) return false;
  // From here the raw pointer is the owner, and the delete in Close is what frees the stream.
  m_stream = stream.release();
  m_ownsStream = 1;
  return true;
}

bool CIOFile::Close() {
  // An empty object counts as closed, which lets the destructor run after an explicit Close. A
  // stream that is not owned stays attached.
  if (m_stream == nullptr || !m_ownsStream) return true;
  // The object is empty afterwards whatever the close reported.
  handset::Stream* stream = m_stream;
  m_stream = nullptr;
  bool closed = stream->Close();
  delete stream;
  return closed;
}

unsigned CIOFile::Read(void* buffer, unsigned size, unsigned count) {
  if (m_stream == nullptr) return 0;
  return static_cast<unsigned>(m_stream->Read(buffer, size, count));
}

unsigned CIOFile::Write(const void* buffer, unsigned size, unsigned count) {
  if (m_stream == nullptr) return 0;
  return static_cast<unsigned>(m_stream->Write(buffer, size, count));
}

bool CIOFile::Seek(int32_t offset, int origin) {
  if (m_stream == nullptr) return false;
  return m_stream->Seek(offset, origin);
}

int32_t CIOFile::Tell() {
  if (m_stream == nullptr) return 0;
  return m_stream->Tell();
}

// The length is found by moving to the end and reading the position there, then going back: at
// position 10 of a 300-byte file it seeks to 300, returns 300 and leaves the position at 10.
int32_t CIOFile::GetLength() {
  if (m_stream == nullptr) return -1;
  int32_t position = m_stream->Tell();
  if (!m_stream->Seek(0, 2)) return -1;
  int32_t length = m_stream->Tell();
  m_stream->Seek(position, 0);
  return length;
}

bool CIOFile::Flush() {
  if (m_stream == nullptr) return false;
  return m_stream->Flush();
}

bool CIOFile::IsEof() {
  // An empty object reports the end, so a loop that reads until the end stops at once.
  if (m_stream == nullptr) return true;
  return m_stream->IsEof();
}

int CIOFile::GetError() {
  if (m_stream == nullptr) return -1;
  return m_stream->GetError();
}

bool CIOFile::PutChar(char c) {
  if (m_stream == nullptr) return false;
  // Both sides are compared as unsigned bytes. Where char is signed, the byte 0xFF would otherwise
  // be -1 and never equal the 255 that was passed on.
  return m_stream->PutChar(static_cast<unsigned char>(c)) == static_cast<unsigned char>(c);
}

int CIOFile::GetChar() {
  if (m_stream == nullptr) return -1;
  return m_stream->GetChar();
}

handset::FileId CIOFile::Id() const {
  if (m_stream == nullptr) return {};
  return m_stream->Id();
}

std::unique_ptr<handset::FileMapping> CIOFile::Map() {
  if (m_stream == nullptr) return nullptr;
  return m_stream->Map();
}
