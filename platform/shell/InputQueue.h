// Input for the foreground program, one step at a time: each step (a key, a tap, typed
// text) goes to the program that is in front when its turn comes, and the next waits
// until that program answers that it has handled it and published its new screen.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "handset/Process.h"

namespace handset::shell {

class InputQueue {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kStepTimeout = std::chrono::seconds(10);

  struct Step {
    enum class Kind { kKey, kTap, kType, kTouch } kind = Kind::kKey;
    uint32_t key = 0;
    std::u16string text;
    std::string touch;  // a touch's action: "tap", "press", "move" or "release"
    int x = 0, y = 0;   // a touch's point on the screen
    static Step Key(uint32_t key) { return Step{Kind::kKey, key, {}, {}, 0, 0}; }
    static Step Tap(std::u16string text) { return Step{Kind::kTap, 0, std::move(text), {}, 0, 0}; }
    static Step Type(std::u16string text) { return Step{Kind::kType, 0, std::move(text), {}, 0, 0}; }
    static Step Touch(std::string action, int x, int y) { return Step{Kind::kTouch, 0, {}, std::move(action), x, y}; }
  };
  // Hands a step to the shell itself (a tap or touch on the tray, the title bar or a
  // bubble, a key, tap or touch on the home screen); true when it took it.
  using OwnStep = std::function<bool(const Step&)>;
  // Sends a step with its number to the foreground program; the program's id, 0 when no
  // program could take it.
  using SendStep = std::function<ProcessId(const Step&, uint64_t seq)>;

  InputQueue(OwnStep own, SendStep send) : own_(std::move(own)), send_(std::move(send)) {}

  // Queues a job; `done` learns whether every step found what it was for.
  void Add(std::vector<Step> steps, std::function<void(bool matched)> done);
  // The program answered the step `seq`.
  void Answered(ProcessId pid, uint64_t seq, bool matched);
  // A program ended; the step it had acted (a menu's Exit ends its program).
  void Ended(ProcessId pid);
  // A step unanswered for too long counts as not matched.
  void CheckTimeout(Clock::time_point now);

 private:
  struct Job {
    std::vector<Step> steps;
    size_t next = 0;
    bool matched = true;
    std::function<void(bool matched)> done;
  };
  void Pump();
  void StepDone(bool matched);

  OwnStep own_;
  SendStep send_;
  std::deque<Job> jobs_;
  bool waiting_ = false;
  uint64_t waitSeq_ = 0;
  ProcessId waitPid_ = 0;
  Clock::time_point waitSince_;
  uint64_t nextSeq_ = 1;
};

}  // namespace handset::shell
