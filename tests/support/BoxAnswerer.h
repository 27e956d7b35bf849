// Answers the message boxes a program in this process shows while a test drives it, from a
// thread of its own, and keeps what each box showed.
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "handset/Dialog.h"
#include "handset/Messages.h"
#include "handset/Window.h"

namespace handset::testing {

// A box or dialog as it showed: its caption and its controls' texts, in their order.
struct ShownWindow {
  std::u16string caption;
  std::vector<std::u16string> texts;
  std::u16string text;  // the texts one after the other

  // The caption and the texts, each after a separator.
  std::u16string Joined(std::u16string_view separator) const {
    std::u16string all = caption;
    for (const std::u16string& t : texts) all += std::u16string(separator) + t;
    return all;
  }
};

// Each box gets the next of the answers (1: the left soft key, OK or Yes; 2: the right
// one, No), the left key once they are used up. Given a dialog command, visible dialogs
// are answered too, with that command. Every window is answered once.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(std::vector<int> answers, std::optional<int> dialogCommand = std::nullopt)
      : answers_(std::move(answers)), dialogCommand_(dialogCommand) {
    thread_ = std::thread([this] { Run(); });
  }
  // The answerer may be reading a window of this thread: serve its sends until it ends.
  ~BoxAnswerer() {
    done_ = true;
    while (!ended_) {
      Message m;
      PeekMessage(&m, nullptr, 0, 0, kPmNoRemove);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
  }
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  std::vector<ShownWindow> Seen() {
    std::lock_guard<std::mutex> hold(mutex_);
    return seen_;
  }

 private:
  void Run() {
    std::vector<WindowHandle> answered;
    size_t next = 0;
    while (!done_) {
      for (WindowHandle w : TopLevelWindows()) {
        if (!IsWindowVisible(w)) continue;
        const bool box = GetClassName(w) == u"MessageBox";
        if (!box && !(dialogCommand_ && IsDialog(w))) continue;
        if (std::find(answered.begin(), answered.end(), w) != answered.end()) continue;
        ShownWindow shown;
        shown.caption = GetWindowText(w);
        for (WindowHandle child : ChildWindows(w)) {
          shown.texts.push_back(GetWindowText(child));
          shown.text += shown.texts.back();
        }
        {
          std::lock_guard<std::mutex> hold(mutex_);
          seen_.push_back(std::move(shown));
        }
        answered.push_back(w);
        if (box) {
          int answer = next < answers_.size() ? answers_[next++] : 1;
          PostMessage(w, kWmKeyDown, answer == 2 ? kVkTSoft2 : kVkTSoft1, 0);
        } else {
          PostMessage(w, kWmCommand, static_cast<uintptr_t>(*dialogCommand_), 0);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ended_ = true;
  }

  std::vector<int> answers_;
  std::optional<int> dialogCommand_;
  std::atomic<bool> done_{false};
  std::atomic<bool> ended_{false};
  std::mutex mutex_;
  std::vector<ShownWindow> seen_;
  std::thread thread_;
};

}  // namespace handset::testing
