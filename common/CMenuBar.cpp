// Messages to a soft-key bar window.
#include "CMenuBar.h"

// Turns each call into one message to the bar window and converts the message's result; without a
// window nothing is sent and the caller gets false or no menu.
bool CMenuBar::SetButtonInfo(int commandId, const handset::ButtonInfo* info) const {
  if (m_hWnd == nullptr || info == nullptr) return false;
  return handset::SendMessage(m_hWnd, handset::kTbSetButtonInfo, static_cast<uintptr_t>(commandId),
                              reinterpret_cast<intptr_t>(info)) != 0;
}

handset::MenuHandle CMenuBar::GetSubMenu(int commandId) const {
  if (m_hWnd == nullptr) return nullptr;
  return reinterpret_cast<handset::MenuHandle>(
      handset::SendMessage(m_hWnd, handset::kShcmbmGetSubMenu, 0, static_cast<intptr_t>(commandId)));
}
