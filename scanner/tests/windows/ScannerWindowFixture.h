// The scanner's windows in this process on a fresh device: start-up without the loop,
// pumping until something shows, and answering the message boxes the scanner asks.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../ScannerTestSupport.h"
#include "BoxAnswerer.h"
#include "CKivCEApp.h"
#include "FolderChooser.h"
#include "MainWindow.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/Text.h"
#include "handset/Window.h"

namespace scannertest {

constexpr int kTimeoutMs = 30000;

// The scanner's message boxes are answered by the test support's answerer (1: the left
// soft key, OK or Yes; 2: the right one, No); a seen box has its caption and text.
using handset::testing::BoxAnswerer;
using SeenBox = handset::testing::ShownWindow;

// Runs `action` on a thread of its own once a visible top-level window titled `title`
// appears (a modal dialog, whose loop the test thread is inside of meanwhile); `except`
// is a window of that title that is not meant. The test fails when no such window showed
// while it lived. A test thread that is still held kTimeoutMs after the window's action
// (the dialog did not end), or that neither reaches the window nor leaves the scope within
// kTimeoutMs, can only be held for ever: the test binary then ends with a message.
class WhenShown {
 public:
  WhenShown(std::u16string title, std::function<void(handset::WindowHandle)> action,
            handset::WindowHandle except = nullptr)
      : title_(std::move(title)), action_(std::move(action)), except_(except) {
    thread_ = std::thread([this] { Run(); });
  }
  ~WhenShown() {
    done_ = true;
    thread_.join();
    EXPECT_TRUE(ran_) << "no window titled " << handset::Utf16ToUtf8(title_) << " was shown";
  }
  bool Ran() const { return ran_; }

 private:
  void Run() {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (!done_ && !ran_) {
      for (handset::WindowHandle w : handset::TopLevelWindows()) {
        if (w != except_ && handset::IsWindowVisible(w) && handset::GetWindowText(w) == title_) {
          ran_ = true;  // before the action, which ends the dialog the test waits in
          action_(w);
          until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
          break;
        }
      }
      if (!ran_) Hold(until, "waiting for the window titled ");
    }
    while (!done_) Hold(until, "after the action of the window titled ");
  }
  void Hold(std::chrono::steady_clock::time_point until, const char* what) {
    if (std::chrono::steady_clock::now() > until) {
      std::fprintf(stderr, "the test thread is still held %d ms %s%s\n", kTimeoutMs, what,
                   handset::Utf16ToUtf8(title_).c_str());
      std::_Exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::u16string title_;
  std::function<void(handset::WindowHandle)> action_;
  handset::WindowHandle except_;
  std::atomic<bool> done_{false};
  std::atomic<bool> ran_{false};
  std::thread thread_;
};

class ScannerWindowTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    for (const auto& entry : std::filesystem::directory_iterator(Store())) {
      if (entry.path().filename() != "Windows") std::filesystem::remove_all(entry.path());
    }
    std::filesystem::copy_file(std::filesystem::path(HANDSET_BIN_DIR) / "KvLog.dll", Store() / "Windows" / "KvLog.dll",
                               std::filesystem::copy_options::overwrite_existing);
    virusA_ = RandomBytes(2000, 21);
    virusB_ = RandomBytes(1500, 22);
    WriteDatabases({{"Worm.Cabir.a", virusA_}, {"Trojan.Skuller.b", virusB_}});
  }
  void TearDown() override {
    CKivCEApp& app = CKivCEApp::Get();
    app.Reset();
    app.log.Clear();
    DrainMessages();
    DeviceTest::TearDown();
  }
  // Start-up as the program does it, up to a shown main window.
  void Start(const char16_t* platform = u"SmartPhone") {
    handset::DeviceSettings settings = handset::Device::Current()->Settings();
    settings.platformType = platform;
    ASSERT_TRUE(handset::Device::Current()->SaveSettings(settings));
    CKivCEApp& app = CKivCEApp::Get();
    app.Initialise(nullptr, kProgramFolder);
    app.log.Clear();
    app.log.SetLimit(CScannerLog::kStartLimit);
    RegisterMainWindowClass();  // once per process; later calls find it registered
    RegisterFolderChooserClass();
    ASSERT_TRUE(app.config.Prepare());
    main_ = CreateMainWindow();
    ASSERT_NE(main_, nullptr);
    handset::ShowWindow(main_, handset::kSwShow);
  }
  // Runs the scanner's loop until `done` holds; false when it does not in time.
  bool PumpUntil(const std::function<bool()>& done, int timeoutMs = kTimeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      handset::Message m;
      if (handset::PeekMessage(&m, nullptr, 0, 0, handset::kPmRemove)) {
        DispatchScannerMessage(m);
      } else {
        handset::WaitMessage(50);
      }
    }
    return true;
  }
  // Handles what is queued for this thread and what handling it queues in turn, until the
  // queue is empty; false when it is not within the bound (something keeps posting).
  bool PumpPending(int timeoutMs = kTimeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    handset::Message m;
    while (handset::PeekMessage(&m, nullptr, 0, 0, handset::kPmRemove)) {
      if (std::chrono::steady_clock::now() > until) return false;
      DispatchScannerMessage(m);
    }
    return true;
  }
  void Command(handset::WindowHandle window, int id) {
    handset::SendMessage(window, handset::kWmCommand, static_cast<uintptr_t>(id), 0);
  }
  std::u16string ItemText(handset::WindowHandle dialog, int id) {
    return handset::GetWindowText(handset::GetDlgItem(dialog, id));
  }
  // The rows of a list view, each as its columns joined by "|".
  std::vector<std::u16string> Rows(handset::WindowHandle list, int columns) {
    std::vector<std::u16string> rows;
    for (int i = 0; i < handset::ListViewGetItemCount(list); ++i) {
      std::u16string row;
      for (int c = 0; c < columns; ++c) {
        if (c > 0) row += u'|';
        row += handset::ListViewGetItemText(list, i, c);
      }
      rows.push_back(row);
    }
    return rows;
  }
  // The event texts of the log, oldest first.
  std::vector<std::u16string> LogEvents() {
    std::vector<std::u16string> events;
    CKivCEApp& app = CKivCEApp::Get();
    for (int i = 0; i < app.log.GetCount(); ++i) {
      LogEntry entry{};
      app.log.Read(i, &entry);
      events.push_back(handset::AnsiToWide(entry.event));
    }
    return events;
  }
  handset::WindowHandle FindTopLevel(const std::u16string& title) {
    for (handset::WindowHandle w : handset::TopLevelWindows()) {
      if (handset::GetWindowText(w) == title) return w;
    }
    return nullptr;
  }

  handset::WindowHandle main_ = nullptr;
  std::vector<uint8_t> virusA_, virusB_;
};

}  // namespace scannertest
