// The service's trace file, bounded by keeping one older copy.
#include "ServiceTrace.h"

#include <cstring>

#include "handset/FileStore.h"

CServiceTrace::~CServiceTrace() { Close(); }

bool CServiceTrace::Open(const std::u16string& path) {
  std::lock_guard hold(m_lock);
  m_path = path;
  return Reopen();
}

bool CServiceTrace::Reopen() {
  if (m_file) m_file->Close();
  m_file = handset::Stream::Open(m_path, u"a+");
  return m_file != nullptr;
}

void CServiceTrace::Close() {
  std::lock_guard hold(m_lock);
  if (m_file) m_file->Close();
  m_file.reset();
}

bool CServiceTrace::IsOpen() const { return m_file != nullptr; }

void CServiceTrace::Write(const char* text) {
  if (text == nullptr) return;
  std::lock_guard hold(m_lock);
  if (!m_file) return;
  const size_t length = std::strlen(text);
  // In append mode every write goes to the end, so the end is the file's size.
  if (m_file->Seek(0, 2) && static_cast<size_t>(m_file->Tell()) + length > kLimit) {
    m_file->Close();
    m_file.reset();
    const std::u16string older = m_path + u".old";
    handset::DeleteFile(older);
    handset::MoveFile(m_path, older);
    if (!Reopen()) return;
  }
  m_file->Write(text, 1, length);
  m_file->Flush();
}
