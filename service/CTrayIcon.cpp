// The service's tray icon.
#include "CTrayIcon.h"

// Keeps three icon slots and one shell record for a single tray icon. Slots are loaded first,
// AddIcon then registers the icon with its owner and id, and ShowSlot changes the picture by
// modifying that same record, so it needs AddIcon to have run.
bool CTrayIcon::LoadSlotIcon(int slot, handset::ModuleHandle instance, int iconId) {
  if (slot < 0 || slot > 2) return false;
  if (m_icons[slot] != nullptr) handset::DestroyIcon(m_icons[slot]);
  m_icons[slot] = handset::LoadIcon(instance, iconId);
  return m_icons[slot] != nullptr;
}

bool CTrayIcon::AddIcon(uint32_t id, handset::WindowHandle owner, uint32_t callbackMessage, int slot) {
  if (slot < 0 || slot > 2) return false;
  m_owner = owner;
  m_data.window = owner;
  m_data.id = id;
  m_data.flags = handset::kNifMessage | handset::kNifIcon;
  m_data.callbackMessage = callbackMessage;
  m_data.icon = m_icons[slot];
  if (!handset::ShellNotifyIcon(handset::kNimAdd, &m_data)) return false;
  return true;
}

bool CTrayIcon::ShowSlot(int slot) {
  if (slot < 0 || slot > 2) return false;
  m_data.flags = handset::kNifMessage | handset::kNifIcon;
  m_data.icon = m_icons[slot];
  if (!handset::ShellNotifyIcon(handset::kNimModify, &m_data)) return false;
  return true;
}

// A fresh record with just the window and id is enough to name the icon. Without an owner the
// shell is not called and the result is false.
bool CTrayIcon::RemoveIcon() {
  handset::NotifyIconData data;
  data.window = m_owner;
  data.id = m_data.id;
  return m_owner != nullptr && handset::ShellNotifyIcon(handset::kNimDelete, &data);
}

void CTrayIcon::DestroyIcons() {
  for (handset::IconHandle& icon : m_icons) {
    if (icon != nullptr) handset::DestroyIcon(icon);
    // Clearing the slot keeps a later LoadSlotIcon or a repeated call from destroying the same
    // handle twice.
    icon = nullptr;
  }
}
