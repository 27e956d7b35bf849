// The service's trace file, bounded by keeping one older copy.
#include "ServiceTrace.h"

#include <cstring>
#include <memory>

#include "handset/FileStore.h"
#include "handset/Text.h"

// The file is opened for each line and closed after it: an uninstall may delete it (or
// its whole folder) while the service runs, and a file held open would take every later
// line with it; opened by name, the next line after an install begins a new file.
bool CServiceTrace::Open(const std::u16string& path) {
  std::lock_guard hold(m_lock);
  m_path = path;
  std::unique_ptr<handset::Stream> file = handset::Stream::Open(m_path, u"a+");
  m_open = file != nullptr && file->Close();
  return m_open;
}

void CServiceTrace::Close() {
  std::lock_guard hold(m_lock);
  m_open = false;
}

bool CServiceTrace::IsOpen() const {
  std::lock_guard hold(m_lock);
  return m_open;
}

bool CServiceTrace::IsFile(std::u16string_view path) const {
  std::lock_guard hold(m_lock);
  return m_open && handset::EqualsNoCase(path, m_path);
}

void CServiceTrace::Write(const char* text) {
  if (text == nullptr) return;
  std::lock_guard hold(m_lock);
  if (!m_open) return;
  const size_t length = std::strlen(text);
  std::unique_ptr<handset::Stream> file = handset::Stream::Open(m_path, u"a+");
  if (!file) return;
  // In append mode every write goes to the end, so the end is the file's size.
  if (file->Seek(0, 2) && static_cast<size_t>(file->Tell()) + length > kLimit) {
    file->Close();
    const std::u16string older = m_path + u".old";
    handset::DeleteFile(older);
    handset::MoveFile(m_path, older);
    file = handset::Stream::Open(m_path, u"a+");
    if (!file) return;
  }
  file->Write(text, 1, length);
  file->Close();
}
