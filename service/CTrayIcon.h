// The service's tray icon: its record, its owner and its three icon slots.
#pragma once
#include <cstdint>

#include "KivSvcIds.h"
#include "handset/Messages.h"
#include "handset/Program.h"
#include "handset/Shell.h"

class CTrayIcon {
 public:
  static constexpr uint32_t kIconId = 5000;
  static constexpr uint32_t kCallbackMessage = handset::kWmUser + 100;
  static constexpr int kBothOnIcon = kBothOnIconId;
  static constexpr int kOptionOffIcon = kOptionOffIconId;

  // Destroys the slot's icon, then loads the icon resource; false leaves the slot empty.
  bool LoadSlotIcon(int slot, handset::ModuleHandle instance, int iconId);
  bool AddIcon(uint32_t id, handset::WindowHandle owner, uint32_t callbackMessage, int slot);
  bool ShowSlot(int slot);
  bool RemoveIcon();
  void DestroyIcons();

 private:
  handset::NotifyIconData m_data;
  handset::WindowHandle m_owner = nullptr;
  handset::IconHandle m_icons[3] = {};
};
