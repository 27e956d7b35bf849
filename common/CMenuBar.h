// A soft-key bar window: holds the bar's handle and sends it the bar's messages.
#pragma once
#include "handset/Menu.h"

class CMenuBar {
 public:
  CMenuBar() = default;
  explicit CMenuBar(handset::WindowHandle bar) : m_hWnd(bar) {}

  handset::WindowHandle GetHwnd() const { return m_hWnd; }
  // Sets the information of the button with command `commandId`; false when the bar
  // has no such button.
  bool SetButtonInfo(int commandId, const handset::ButtonInfo* info) const;
  // The popup menu of the button with command `commandId`, or none.
  handset::MenuHandle GetSubMenu(int commandId) const;

 protected:
  handset::WindowHandle m_hWnd = nullptr;
};
