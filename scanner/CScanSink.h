// The scanner's result sink: every scanned object updates the scan window and every
// detection becomes a row and a log entry.
#pragma once
#include "CCallback.h"
#include "handset/Window.h"

class CKivCEApp;

class CScanSink : public CCallback {
 public:
  CScanSink(CKivCEApp& app, handset::WindowHandle scanWindow) : m_app(app), m_window(scanWindow) {}
  // Runs on the scan thread; the controls are changed by messages, which the
  // user-interface thread serves.
  void OnScanned(const ScanRecord& record, const ScanStats& stats) override;
  // The object line names the folder the walk is in until its first file is scanned.
  void OnFolder(std::u16string_view folder, const ScanStats& stats) override;

 private:
  CKivCEApp& m_app;
  handset::WindowHandle m_window;
};
