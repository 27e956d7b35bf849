// Per-thread message queues and the message functions of the handset built on them.
#include "handset/internal/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <shared_mutex>
#include <unordered_map>

#include "handset/Errors.h"
#include "handset/Time.h"

namespace handset {

namespace {

// Gives threads message queues, through which they post messages to one another and run functions
// on one another. A queue is created when its thread first uses it and is listed in the registry,
// guarded by registryLock; its own state is guarded by its mutex. Other threads add posts and
// calls, raise token_ and signal changed_. The owning thread runs waiting calls before it looks
// for a message, and sleeps when there is nothing to do. A thread waiting for its own call goes on
// serving its queue. When a thread ends, its queue closes and the calls still in it fail.
std::shared_mutex registryLock;
// The map is allocated once and not freed, so it is still there for queue holders destroyed late
// in the process. Hold registryLock to use it, exclusively for a change.
std::unordered_map<ThreadId, std::shared_ptr<MessageQueue>>& Registry() {
  static auto* queues = new std::unordered_map<ThreadId, std::shared_ptr<MessageQueue>>();
  return *queues;
}

// Owns the calling thread's queue; closing it when the thread ends fails waiting callers.
struct QueueHolder {
  std::shared_ptr<MessageQueue> queue;
  ~QueueHolder() { MessageQueue::CloseCurrent(); }
};
thread_local QueueHolder holder;

// SetTimer raises shorter periods to this, so an elapse of 0 becomes 10 ms.
constexpr auto kMinimumTimerElapse = std::chrono::milliseconds(10);

// A null filter takes messages with or without a window, kThreadMessagesOnly just those without. A
// range of 0 to 0 means no range; 5 to 5 selects message 5 alone.
bool Matches(const Message& m, WindowHandle filter, uint32_t min, uint32_t max) {
  if (filter == kThreadMessagesOnly) {
    if (m.window != nullptr) return false;
  } else if (filter != nullptr && m.window != filter) {
    return false;
  }
  return (min == 0 && max == 0) || (m.message >= min && m.message <= max);
}

}  // namespace

std::shared_ptr<MessageQueue> MessageQueue::Current() {
  if (holder.queue) return holder.queue;
  auto queue = std::make_shared<MessageQueue>(CurrentThreadId());
  {
    std::unique_lock lock(registryLock);
    Registry()[queue->Tid()] = queue;
  }
  holder.queue = queue;
  return queue;
}

// Does not create a queue. A thread that has not used its own yet gives nullptr, so posts and
// calls to it fail until it does, for example through EnsureMessageQueue.
std::shared_ptr<MessageQueue> MessageQueue::Of(ThreadId tid) {
  std::shared_lock lock(registryLock);
  auto it = Registry().find(tid);
  return it == Registry().end() ? nullptr : it->second;
}

void MessageQueue::CloseCurrent() {
  std::shared_ptr<MessageQueue> queue = std::move(holder.queue);
  holder.queue.reset();
  if (!queue) return;
  {
    std::unique_lock lock(registryLock);
    auto it = Registry().find(queue->Tid());
    // The comparison leaves the entry alone if another queue is registered under the same thread
    // id.
    if (it != Registry().end() && it->second == queue) Registry().erase(it);
  }
  queue->Close();
}

// Calls are taken out under the lock and completed after its release, since Complete locks the
// caller's queue. closed_ is set in the same step, so no call can join afterwards and be left
// waiting.
void MessageQueue::Close() {
  std::deque<PendingCall*> orphaned;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    orphaned.swap(calls_);
    posted_.clear();
    timers_.clear();
  }
  for (PendingCall* pending : orphaned) Complete(pending, false);
}

bool MessageQueue::Post(const Message& message, bool beyondLimit) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) {
      SetLastError(kErrorInvalidParameter);
      return false;
    }
    if (posted_.size() >= kMaxPostedMessages && !beyondLimit) {
      SetLastError(kErrorNotEnoughMemory);
      return false;
    }
    posted_.push_back(message);
    if (posted_.back().time == 0) posted_.back().time = GetTickCount();
    // arrivals_ counts new messages for WaitForMessage; token_ also changes for calls and
    // completions, which a sleeping thread must notice too.
    ++arrivals_;
    ++token_;
  }
  changed_.notify_all();
  return true;
}

void MessageQueue::Complete(PendingCall* pending, bool ran) {
  // The caller may return (and free `pending`) as soon as the lock is released.
  std::shared_ptr<MessageQueue> caller = pending->caller;
  {
    std::lock_guard lock(caller->mutex_);
    pending->ran = ran;
    pending->done = true;
    ++caller->token_;
  }
  caller->changed_.notify_all();
}

// Enters and leaves with the lock held but drops it around each function, which may then use this
// queue again. The call is popped first, so a nested run does not execute it twice.
void MessageQueue::RunCalls(std::unique_lock<std::mutex>& lock) {
  while (!calls_.empty()) {
    PendingCall* pending = calls_.front();
    calls_.pop_front();
    lock.unlock();
    try {
      (*pending->call)();
    } catch (...) {
      // Nothing may unwind into the queue; the caller still learns that the call ran.
    }
    Complete(pending, true);
    lock.lock();
  }
}

// Blocks until the target thread has run the function or closed its queue. pending can live on
// this stack because the method does not return before done is set. While waiting, the thread runs
// calls sent to its own queue; two threads calling each other at once would otherwise wait
// forever.
bool MessageQueue::Call(const std::function<void()>& call) {
  std::shared_ptr<MessageQueue> self = Current();
  PendingCall pending{&call, self};
  {
    std::lock_guard lock(mutex_);
    if (closed_) {
      SetLastError(kErrorInvalidParameter);
      return false;
    }
    calls_.push_back(&pending);
    ++token_;
  }
  changed_.notify_all();

  std::unique_lock lock(self->mutex_);
  while (!pending.done) {
    // Read before RunCalls, which releases the lock: a completion that arrives meanwhile changes
    // token_, and the wait is skipped.
    uint64_t seen = self->token_;
    self->RunCalls(lock);
    if (pending.done) break;
    if (self->token_ == seen) self->changed_.wait(lock);
  }
  if (!pending.ran) SetLastError(kErrorInvalidParameter);
  return pending.ran;
}

std::optional<MessageQueue::Clock::time_point> MessageQueue::NextTimerDue() const {
  // A timer already due was either taken or is outside the caller's filter; only the
  // ones still to come are worth waking for.
  auto now = Clock::now();
  std::optional<Clock::time_point> next;
  for (const Timer& t : timers_) {
    if (t.due > now && (!next || t.due < *next)) next = t.due;
  }
  return next;
}

bool MessageQueue::Take(std::unique_lock<std::mutex>& lock, Message* out, WindowHandle filter,
                        uint32_t min, uint32_t max, bool remove) {
  // Recorded even when nothing matches or the message stays queued, so WaitForMessage treats all
  // that is here now as seen.
  looked_ = arrivals_;
  lookedAt_ = Clock::now();
  for (auto it = posted_.begin(); it != posted_.end(); ++it) {
    if (Matches(*it, filter, min, max)) {
      *out = *it;
      if (remove) posted_.erase(it);
      return true;
    }
  }
  // Quit comes after the posted messages and passes every filter, so that a modal loop
  // with a filter still sees it.
  if (quit_) {
    *out = Message{nullptr, kWmQuit, static_cast<uintptr_t>(quitCode_), 0, GetTickCount()};
    if (remove) quit_ = false;
    return true;
  }
  // Timers come last, the one due earliest first. Their messages are made here from timers_ and do
  // not sit in posted_, so KillTimer leaves none behind.
  auto now = Clock::now();
  Timer* due = nullptr;
  for (Timer& t : timers_) {
    Message probe{t.window, kWmTimer, t.id, 0, 0};
    if (t.due <= now && Matches(probe, filter, min, max) && (due == nullptr || t.due < due->due)) due = &t;
  }
  // With a period of 100 ms, a timer due at 100 and taken at 350 is next due at 450; missed
  // periods are not made up.
  if (due != nullptr) {
    *out = Message{due->window, kWmTimer, due->id, 0, GetTickCount()};
    // At most one message per timer is ever pending: the next is due one period after
    // this one is taken.
    if (remove) due->due = now + due->elapse;
    return true;
  }
  return false;
}

// Waits at most once and may wake early, so callers loop and check again. The wait ends no later
// than the deadline or the next timer, whichever comes first.
void MessageQueue::Sleep(std::unique_lock<std::mutex>& lock, uint64_t seenToken,
                         std::optional<Clock::time_point> deadline) {
  if (token_ != seenToken || !calls_.empty()) return;
  auto timer = NextTimerDue();
  if (timer && (!deadline || *timer < *deadline)) deadline = timer;
  if (deadline) {
    changed_.wait_until(lock, *deadline);
  } else {
    changed_.wait(lock);
  }
}

int MessageQueue::Get(Message* out, WindowHandle filter, uint32_t min, uint32_t max) {
  std::unique_lock lock(mutex_);
  for (;;) {
    RunCalls(lock);
    uint64_t seen = token_;
    if (Take(lock, out, filter, min, max, true)) return out->message == kWmQuit ? 0 : 1;
    Sleep(lock, seen, std::nullopt);
  }
}

// Runs waiting calls even when no message matches, so a loop of peeks also serves other threads.
bool MessageQueue::Peek(Message* out, WindowHandle filter, uint32_t min, uint32_t max, bool remove) {
  std::unique_lock lock(mutex_);
  RunCalls(lock);
  return Take(lock, out, filter, min, max, remove);
}

bool MessageQueue::WaitForMessage(uint32_t milliseconds) {
  std::optional<Clock::time_point> deadline;
  if (milliseconds != kInfinite) deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock lock(mutex_);
  for (;;) {
    RunCalls(lock);
    uint64_t seen = token_;
    // Only what is new since the thread last looked counts, so that a loop waiting for
    // a message its filter selects does not spin on one it leaves in the queue.
    if (arrivals_ != looked_) return true;
    auto now = Clock::now();
    for (const Timer& t : timers_) {
      // If the last look was at 100 and it is now 160, a timer due at 150 is news, while one due
      // at 90 was already due at that look.
      if (t.due > lookedAt_ && t.due <= now) return true;
    }
    if (deadline && now >= *deadline) return false;
    Sleep(lock, seen, deadline);
  }
}

// Stays for the whole time even if messages arrive, and leaves them queued. With 0 it runs the
// calls already waiting and returns.
void MessageQueue::ServeCalls(uint32_t milliseconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  std::unique_lock lock(mutex_);
  for (;;) {
    RunCalls(lock);
    uint64_t seen = token_;
    if (Clock::now() >= deadline) return;
    Sleep(lock, seen, deadline);
  }
}

bool MessageQueue::CallWaiting() {
  std::lock_guard lock(mutex_);
  return !calls_.empty();
}

// Sends no signal: PostQuitMessage works on the calling thread's own queue, and that thread is not
// asleep on it.
void MessageQueue::PostQuit(int exitCode) {
  std::lock_guard lock(mutex_);
  quit_ = true;
  quitCode_ = exitCode;
  ++arrivals_;
  ++token_;
}

// Window and id together name a timer. Setting it again replaces the period and restarts the count
// instead of adding a second timer.
void MessageQueue::SetTimer(WindowHandle window, uintptr_t id, uint32_t elapse) {
  auto period = std::max(std::chrono::milliseconds(elapse), kMinimumTimerElapse);
  std::lock_guard lock(mutex_);
  auto due = Clock::now() + period;
  for (Timer& t : timers_) {
    if (t.window == window && t.id == id) {
      t.elapse = period;
      t.due = due;
      return;
    }
  }
  timers_.push_back(Timer{window, id, period, due});
}

bool MessageQueue::KillTimer(WindowHandle window, uintptr_t id) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const Timer& t) { return t.window == window && t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

// The handset's functions.

bool PostThreadMessage(ThreadId tid, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return PostToQueue(tid, Message{nullptr, message, wParam, lParam, 0});
}

bool PostToQueue(ThreadId tid, const Message& message) {
  // The shared pointer keeps the queue alive if its thread ends now; Post then finds it closed and
  // fails.
  std::shared_ptr<MessageQueue> queue = MessageQueue::Of(tid);
  if (!queue) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  return queue->Post(message);
}

int GetMessage(Message* out, WindowHandle windowFilter, uint32_t min, uint32_t max) {
  if (out == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return -1;
  }
  return MessageQueue::Current()->Get(out, windowFilter, min, max);
}

bool PeekMessage(Message* out, WindowHandle windowFilter, uint32_t min, uint32_t max, uint32_t remove) {
  if (out == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  return MessageQueue::Current()->Peek(out, windowFilter, min, max, (remove & kPmRemove) != 0);
}

bool WaitMessage(uint32_t milliseconds) { return MessageQueue::Current()->WaitForMessage(milliseconds); }

void ServeSentMessages(uint32_t milliseconds) { MessageQueue::Current()->ServeCalls(milliseconds); }

bool SentMessageWaiting() { return MessageQueue::Current()->CallWaiting(); }

void PostQuitMessage(int exitCode) { MessageQueue::Current()->PostQuit(exitCode); }

bool CallOnThread(ThreadId tid, const std::function<void()>& call) {
  if (!call) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  // Runs directly, so an exception reaches the caller here, while RunCalls swallows one thrown on
  // another thread.
  if (tid == CurrentThreadId()) {
    call();
    return true;
  }
  std::shared_ptr<MessageQueue> target = MessageQueue::Of(tid);
  if (!target) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  return target->Call(call);
}

bool SetQueueTimer(WindowHandle window, uintptr_t id, uint32_t elapse) {
  MessageQueue::Current()->SetTimer(window, id, elapse);
  return true;
}

bool KillQueueTimer(WindowHandle window, uintptr_t id) {
  if (!MessageQueue::Current()->KillTimer(window, id)) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  return true;
}

void EnsureMessageQueue() { MessageQueue::Current(); }

}  // namespace handset
