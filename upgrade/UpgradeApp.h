// The upgrade program's module-wide state: its folder, texts, title, handset kind, main
// thread, the window's controls, the finished flag and the worker holder.
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "SectionTexts.h"
#include "UpgradeTextTable.h"
#include "handset/Program.h"
#include "handset/Thread.h"
#include "handset/Window.h"

inline constexpr const char16_t* kUpgradeClass = u"Upgrade";

// Control identifiers, the soft key and its bar.
constexpr int kProgressId = 50000;
constexpr int kStatusId = 50001;
constexpr int kLogId = 50002;
constexpr int kUpgradeBar = 101;
constexpr int kExitKeyString = 102;
constexpr int kExitCommand = 4008;
// The menu key's popup, its item, and the update server's dialog with its bar and keys.
constexpr int kMenuKey = 4009;
constexpr int kServerCommand = 4010;
constexpr int kServerDialog = 103;
constexpr int kServerBar = 104;
constexpr int kServerOk = 4011;
constexpr int kServerCancel = 4012;
constexpr int kServerLabel = 1101;
constexpr int kServerField = 1102;
constexpr int kServerNote = 1103;
constexpr int kUpgradeIcon = 105;  // the program's own, in the start menu

// Outcomes the worker posts to the main thread, and the window messages they become.
constexpr uint32_t kApplierStarted = 50003, kWmApplierStarted = 50004;
constexpr uint32_t kGprsFailed = 50010, kWmGprsFailed = 50009;
constexpr uint32_t kNotNewer = 50014, kWmNotNewer = 50013;
constexpr uint32_t kInstalledConfFailed = 50019, kWmInstalledConfFailed = 50020;
constexpr uint32_t kServerConfFailed = 50021, kWmServerConfFailed = 50022;
constexpr uint32_t kApplierFailed = 50023, kWmApplierFailed = 50024;
// A set that does not verify (wParam: its SetFault, or kSetFetchFailed).
constexpr uint32_t kSetRefused = 50025, kWmSetRefused = 50026;
constexpr uintptr_t kSetFetchFailed = 100;

class CUpgradeApp {
 public:
  static CUpgradeApp& Get();

  // Texts of section "upgrade", copied out under the texts' lock (the worker looks up
  // while the window does).
  std::u16string Text(UpgradeText text) const { return texts.Get(text.Key(), text.Default()); }

  handset::ModuleHandle instance = nullptr;
  std::u16string programFolder;
  CSectionTexts texts{kUpgradeSection};
  std::u16string title;
  int platformType = 4;
  handset::ThreadId mainThread = 0;

  handset::WindowHandle mainWindow = nullptr;
  handset::WindowHandle progress = nullptr;
  handset::WindowHandle status = nullptr;
  handset::WindowHandle log = nullptr;
  // Written on the window's thread, cleared by the worker before it posts anything.
  std::atomic<bool> finished{false};
  std::unique_ptr<handset::Thread> worker;
  std::u16string refusedFile;  // the file a refused set named, for the window's message
  // The address of the fetch that failed, or the server a refused set came from; empty
  // when the run failed before it fetched anything.
  std::u16string triedAddress;
  handset::CriticalSection refusedLock;
  // Set by a failure outcome, cleared when a run starts (the window's thread only): a run
  // that failed is run again once the user changes the update server.
  bool runFailed = false;
};
