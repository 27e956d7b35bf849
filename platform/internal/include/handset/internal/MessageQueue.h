// The message queue of one thread: posted messages, quit, timers and cross-thread calls.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "handset/Messages.h"

#pragma GCC visibility push(default)

namespace handset {

class MessageQueue {
 public:
  using Clock = std::chrono::steady_clock;

  // The queue of the calling thread, created (and registered) on first use.
  static std::shared_ptr<MessageQueue> Current();
  // The queue of thread tid of this process; null when it has none.
  static std::shared_ptr<MessageQueue> Of(ThreadId tid);
  // Unregisters the calling thread's queue and fails the calls still waiting on it.
  // Runs when a thread ends; a later use creates a new queue.
  static void CloseCurrent();

  explicit MessageQueue(ThreadId tid) : tid_(tid) {}
  ThreadId Tid() const { return tid_; }

  // From any thread. False when the queue is closed or full (last error set). `beyondLimit`
  // lets the message into a full queue, for the few whose sender keeps them bounded and that
  // must not be lost.
  bool Post(const Message& message, bool beyondLimit = false);
  // Queues `call` and waits, running calls sent to the calling thread meanwhile.
  bool Call(const std::function<void()>& call);

  // From the owning thread only.
  int Get(Message* out, WindowHandle filter, uint32_t min, uint32_t max);
  bool Peek(Message* out, WindowHandle filter, uint32_t min, uint32_t max, bool remove);
  bool WaitForMessage(uint32_t milliseconds);
  // Runs calls sent to this thread until `milliseconds` have passed; posted messages stay.
  void ServeCalls(uint32_t milliseconds);
  bool CallWaiting();
  void PostQuit(int exitCode);
  void SetTimer(WindowHandle window, uintptr_t id, uint32_t elapse);
  bool KillTimer(WindowHandle window, uintptr_t id);

 private:
  // A call waiting to run on this queue's thread; it lives on the caller's stack and is
  // completed under the caller's queue lock.
  struct PendingCall {
    const std::function<void()>* call;
    std::shared_ptr<MessageQueue> caller;
    bool done = false;
    bool ran = false;
  };
  struct Timer {
    WindowHandle window;
    uintptr_t id;
    std::chrono::milliseconds elapse;
    Clock::time_point due;
  };

  void Close();
  void RunCalls(std::unique_lock<std::mutex>& lock);
  static void Complete(PendingCall* pending, bool ran);
  bool Take(std::unique_lock<std::mutex>& lock, Message* out, WindowHandle filter, uint32_t min,
            uint32_t max, bool remove);
  // Blocks until something may have changed, or until `deadline`.
  void Sleep(std::unique_lock<std::mutex>& lock, uint64_t seenToken,
             std::optional<Clock::time_point> deadline);
  std::optional<Clock::time_point> NextTimerDue() const;

  const ThreadId tid_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t token_ = 0;     // bumped by every change another thread makes
  uint64_t arrivals_ = 0;  // bumped by every message or wake-up that arrives
  uint64_t looked_ = 0;    // arrivals_ when the thread last looked at its queue
  Clock::time_point lookedAt_{};
  bool closed_ = false;
  std::deque<Message> posted_;
  std::deque<PendingCall*> calls_;
  bool quit_ = false;
  int quitCode_ = 0;
  std::vector<Timer> timers_;
};

}  // namespace handset

#pragma GCC visibility pop
