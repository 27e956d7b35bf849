// The service's tray icon, its menu and the option switches.
#include "SvcTray.h"

#include <cstdio>
#include <memory>
#include <new>

#include "CTrayIcon.h"
#include "KivSvcIds.h"
#include "Relabel.h"
#include "ServiceModule.h"
#include "handset/Dialog.h"
#include "handset/Errors.h"
#include "handset/Menu.h"

namespace {

namespace h = handset;

constexpr int kAddTries = 4;
constexpr uint32_t kRetryDelayMs = 5000;

}  // namespace

int TraySlotForOptions() {
  return OptionOn(kRealTimeScanOption) && OptionOn(kCardScanOption) && !Module().monitorBlind ? 0 : 1;
}

void ShowTraySlot() {
  ServiceModule& m = Module();
  if (m.tray != nullptr) m.tray->ShowSlot(TraySlotForOptions());
}

bool CreateTray() {
  ServiceModule& m = Module();
  if (m.dialog == nullptr) {
    Trace("CreateTray() m_pSvcDlg == NULL!\r\n");
    return false;
  }
  if (m.tray) {
    Trace("CreateTray() m_pSvcDlg != NULL!\r\n");
    return true;
  }
  std::unique_ptr<CTrayIcon> tray(new (std::nothrow) CTrayIcon());
  if (!tray) {
    Trace("create Tray new CTrayIcon fail!\r\n");
    return false;
  }
  if (!tray->LoadSlotIcon(0, m.instance, CTrayIcon::kBothOnIcon)) Trace("Create Tray LoadIcon fail!\r\n");
  if (!tray->LoadSlotIcon(1, m.instance, CTrayIcon::kOptionOffIcon)) Trace("Create Tray LoadIcon fail!\r\n");
  // Kept also when it cannot be added: the stop removes what it has.
  m.tray = std::move(tray);
  // The icon shows from the start what the switches would show.
  const int slot = TraySlotForOptions();
  for (int attempt = 1; attempt <= kAddTries; ++attempt) {
    if (m.tray->AddIcon(CTrayIcon::kIconId, m.dialog, CTrayIcon::kCallbackMessage, slot)) {
      Trace("Create Tray Icon Succeed\r\n");
      return true;
    }
    char line[64];
    std::snprintf(line, sizeof line, "shell_notifyicon error code:%u\n", h::GetLastError());
    Trace(line);
    h::Sleep(kRetryDelayMs);
  }
  return false;
}

void RemoveTray(bool release) {
  ServiceModule& m = Module();
  if (m.tray == nullptr) return;
  m.tray->RemoveIcon();
  if (!release) return;
  m.tray->DestroyIcons();
  m.tray.reset();
}

void ShowTrayMenu(h::WindowHandle dialog, int x, int y) {
  ServiceModule& m = Module();
  h::MenuHandle menu = h::LoadMenu(m.instance, kTrayMenuId);
  if (menu == nullptr) return;
  h::MenuHandle popup = h::GetSubMenu(menu, 0);
  if (popup != nullptr) {
    RelabelMenu(popup, kServiceSection, m.language.get());
    h::CheckMenuItem(popup, kRealTimeScanCommand,
                     h::kMfByCommand | (OptionOn(kRealTimeScanOption) ? h::kMfChecked : h::kMfUnchecked));
    h::CheckMenuItem(popup, kCardScanCommand,
                     h::kMfByCommand | (OptionOn(kCardScanOption) ? h::kMfChecked : h::kMfUnchecked));
    h::TrackPopupMenu(popup, h::kTpmLeftAlign | h::kTpmBottomAlign, x, y, dialog);
  }
  h::DestroyMenu(menu);
}

void SwitchOption(bool realTime) {
  const char16_t* option = realTime ? kRealTimeScanOption : kCardScanOption;
  if (OptionOn(option)) {
    std::u16string question =
        realTime ? ServiceText(u"IDS_PROMT2")
                 : ServiceText(u"IDS_PROMT1");
    if (h::MessageBox(nullptr, question, TitleText(), h::kMbYesNo | h::kMbIconWarning | h::kMbTopmost) != h::kIdYes)
      return;
    if (WriteOption(option, 0)) ShowTraySlot();
    return;
  }
  if (WriteOption(option, 1)) ShowTraySlot();
}
