// Per-thread message queues: post, get, peek, thread messages, quit, timers, and the
// cross-thread synchronous call that sending a message to another thread's window uses.
#pragma once
#include <cstdint>
#include <functional>

#include "handset/Process.h"

#pragma GCC visibility push(default)

namespace handset {

// A window handle; what it designates is the window system's business. Null for
// thread messages.
struct WindowTag;
using WindowHandle = WindowTag*;

struct Message {
  WindowHandle window = nullptr;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  uint32_t time = 0;
};

// Message numbers of the handset that the queue itself produces or the suite posts.
constexpr uint32_t kWmNull = 0x0000;
constexpr uint32_t kWmQuit = 0x0012;
constexpr uint32_t kWmTimer = 0x0113;
constexpr uint32_t kWmUser = 0x0400;
constexpr uint32_t kWmApp = 0x8000;

constexpr uint32_t kPmNoRemove = 0;
constexpr uint32_t kPmRemove = 1;

// Posts a thread message (window null) to the queue of thread `tid` of this process.
// False (kErrorInvalidParameter) when the thread has no queue (not a platform thread,
// or it has ended).
bool PostThreadMessage(ThreadId tid, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Posts a complete message (a window message) to the queue of thread `tid`.
bool PostToQueue(ThreadId tid, const Message& message);

// Waits for the next message of the calling thread. Returns 0 when it is kWmQuit, -1 on
// error, a positive value otherwise. windowFilter / min / max select like the handset's
// (0, 0 = any); cross-thread calls to this thread run while it waits.
int GetMessage(Message* out, WindowHandle windowFilter = nullptr, uint32_t min = 0, uint32_t max = 0);
bool PeekMessage(Message* out, WindowHandle windowFilter, uint32_t min, uint32_t max, uint32_t remove);
// Waits until a message arrives that is new since the thread last got or peeked (or a
// timer fell due), or the time-out passes; true when one did. Calls sent to the thread run
// meanwhile. A message left in the queue by a filtered peek does not count again.
bool WaitMessage(uint32_t milliseconds = kInfinite);
// Runs the calls other threads send to the calling thread (SendMessage to its windows)
// for `milliseconds`, leaving posted messages in the queue.
void ServeSentMessages(uint32_t milliseconds);
// Whether another thread waits in a send (or a call) to the calling thread that has not
// run yet.
bool SentMessageWaiting();
// Posts kWmQuit with exitCode as wParam to the calling thread.
void PostQuitMessage(int exitCode);

// Runs `call` on thread `tid` the next time it waits for or peeks at messages (or at
// once when tid is the calling thread) and returns after it ran. While waiting, the
// caller runs calls sent to itself, so two threads sending to each other do not block.
// False when the thread has no queue or ends before running the call.
bool CallOnThread(ThreadId tid, const std::function<void()>& call);

// Timers of the calling thread: every `elapse` ms a kWmTimer message (window, wParam id)
// is produced when the queue is otherwise empty, at most one pending per timer.
bool SetQueueTimer(WindowHandle window, uintptr_t id, uint32_t elapse);
bool KillQueueTimer(WindowHandle window, uintptr_t id);

// Makes sure the calling thread has a queue (the main thread and platform threads have one).
void EnsureMessageQueue();

// A thread may hold at most this many posted messages; a post beyond fails
// (kErrorNotEnoughMemory) rather than letting a runaway sender exhaust memory.
constexpr size_t kMaxPostedMessages = 10000;

// Filter value that selects only thread messages (window null).
inline const WindowHandle kThreadMessagesOnly = reinterpret_cast<WindowHandle>(~uintptr_t{0});

}  // namespace handset

#pragma GCC visibility pop
