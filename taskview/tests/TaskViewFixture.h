// The task manager's window in this process on a fresh device with test programs
// running, and an answerer for the message boxes it shows.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BoxAnswerer.h"
#include "CTaskView.h"
#include "TaskViewIds.h"
#include "TaskWindow.h"
#include "TempDevice.h"
#include "TestMessages.h"
#include "handset/Dialog.h"
#include "handset/Window.h"

namespace taskviewtest {

// Answers every message box and details dialog the task manager opens (a box with the next
// answer, 1 the left soft key and 2 the right one; a dialog with its Back key) and gives
// each as its title and the texts of its controls joined by "|".
class Answerer {
 public:
  explicit Answerer(std::vector<int> answers = {}) : boxes_(std::move(answers), cmd::kBack) {}
  std::vector<std::u16string> Seen() {
    std::vector<std::u16string> seen;
    for (const handset::testing::ShownWindow& w : boxes_.Seen()) seen.push_back(w.Joined(u"|"));
    return seen;
  }

 private:
  handset::testing::BoxAnswerer boxes_;
};

// The programs a test starts end with its device.
class TaskViewTest : public handset::testing::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    handset::EnsureMessageQueue();
    handset::testing::DrainMessages();
  }
  void TearDown() override {
    CTaskView::Get().Reset();
    handset::testing::DrainMessages();
    DeviceTest::TearDown();
  }

  // Starts the test program, installed in the store under `devicePath`, with what it is to
  // do (it waits for ever after).
  handset::ProcessId StartProgram(const std::string& storePath, const std::u16string& devicePath,
                                  std::u16string_view commandLine = u"sleep") {
    device_->Install(std::filesystem::path(HANDSET_BIN_DIR) / "fixture/ProcTest.exe", storePath);
    std::optional<handset::ProcessId> pid = device_->Start(devicePath, commandLine);
    EXPECT_TRUE(pid.has_value());
    if (!pid) return 0;
    // Listed once it has registered in the process table.
    for (int i = 0; i < 3000 && handset::GetProcessImagePath(*pid).empty(); ++i) handset::Sleep(1);
    EXPECT_FALSE(handset::GetProcessImagePath(*pid).empty()) << storePath << " is not in the process table";
    return *pid;
  }

  // Start-up as the program does it, with the first refresh run.
  void Start() {
    CTaskView& app = CTaskView::Get();
    app.Initialise(nullptr, u"\\Program Files\\tskvw\\");
    RegisterTaskViewClass();  // once per process; later calls find it registered
    main_ = CreateTaskViewWindow();
    ASSERT_NE(main_, nullptr);
    handset::ShowWindow(main_, handset::kSwShow);
    Pump();
  }
  // Dispatches what is queued (the posted first refresh among it).
  void Pump() {
    handset::Message m;
    while (handset::PeekMessage(&m, nullptr, 0, 0, handset::kPmRemove)) {
      handset::TranslateMessage(m);
      handset::DispatchMessage(m);
    }
  }
  void Command(int id) { RunTaskCommand(main_, id); }
  std::vector<std::u16string> Rows(handset::WindowHandle list) {
    std::vector<std::u16string> rows;
    for (int i = 0; i < handset::ListViewGetItemCount(list); ++i) {
      rows.push_back(handset::ListViewGetItemText(list, i, 0) + u"|" + handset::ListViewGetItemText(list, i, 1));
    }
    return rows;
  }
  // Selects the process list's row that shows `name`.
  void SelectProcess(const std::u16string& name) {
    CTaskView& app = CTaskView::Get();
    for (int i = 0; i < handset::ListViewGetItemCount(app.processList); ++i) {
      if (handset::ListViewGetItemText(app.processList, i, 0) == name) {
        handset::ListViewSetItemState(app.processList, i, handset::kLvisSelected | handset::kLvisFocused,
                                      handset::kLvisSelected | handset::kLvisFocused);
        return;
      }
    }
    ADD_FAILURE() << "no row for the program";
  }
  static bool Alive(handset::ProcessId pid) {
    auto process = handset::ProcessHandle::Open(pid);
    return process && process->ExitCode() == handset::kStillActive;
  }

  handset::WindowHandle main_ = nullptr;
};

}  // namespace taskviewtest
