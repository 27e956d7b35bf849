// The service's start and stop sequences: the dialog, the tray icon, the file monitor and
// the telephony line, in a fixed order.
#pragma once
#include <cstdint>

class CTrayIcon;

class Svcer {
 public:
  static constexpr uint32_t kLineApiVersion = 0x20000;

  // Start: dialog, tray and monitor when "RealTimeMon" is 1, then always the line. The
  // code of the last failed step (1 dialog, 2 tray, 3 monitor), 0 when all succeeded.
  int Start();
  // Stop: monitor, tray icon, dialog, line.
  void DeInit();
  // Frees what the stop left and closes the line again; also when the thread leaves early.
  void CleanUp();

  // The telephony line (call blocking). IniTAPILine opens it; CloseLine closes the line and
  // shuts the line application down, clearing each handle it holds.
  bool IniTAPILine();
  void CloseLine();

  uintptr_t lineApp = 0;
  uintptr_t line = 0;
  uint32_t lineDevices = 0;
  uint32_t apiVersion = kLineApiVersion;
  bool hasDialog = false;  // m_pSvcDlg: the start sequence made the dialog
};
