// The growable buffer and the list-cell text fetch of the row drawing.
#include "CListViewItemTextGetter.h"

#include <algorithm>
#include <new>

#include "handset/Controls.h"

CStringBuffer::~CStringBuffer() { delete[] m_pBuffer; }

bool CStringBuffer::Grow(size_t capacity) {
  if (capacity <= m_nCapacity) return true;
  char16_t* bigger = new (std::nothrow) char16_t[capacity]();
  if (bigger == nullptr) return false;
  if (m_pBuffer) std::copy_n(m_pBuffer, m_nCapacity, bigger);
  delete[] m_pBuffer;
  m_pBuffer = bigger;
  m_nCapacity = capacity;
  return true;
}

const char16_t* CListViewItemTextGetter::GetText(handset::WindowHandle list, int row, int column) {
  static const char16_t kEmpty[] = u"";
  size_t capacity = std::max(m_nCapacity, m_nStart);
  for (;;) {
    capacity *= 2;
    if (!Grow(capacity)) return kEmpty;
    handset::ListViewItem item;
    item.subItem = column;
    item.text = m_pBuffer;
    item.textMax = static_cast<int>(m_nCapacity);
    m_pBuffer[0] = 0;
    auto length = static_cast<size_t>(
        handset::SendMessage(list, handset::kLvmGetItemText, static_cast<uintptr_t>(row), reinterpret_cast<intptr_t>(&item)));
    // A text that fills the buffer may have been cut: try again with twice the room.
    if (length + 1 < m_nCapacity) return m_pBuffer;
  }
}
