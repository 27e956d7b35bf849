// Timers of windows and of the thread, with their callbacks.
#include <algorithm>
#include <map>
#include <mutex>

#include "WindowSystem.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/Text.h"

namespace handset {
namespace windows {

namespace {

// Keeps the callbacks of timers in a map keyed by raw window handle and timer id, while the
// message queue does the timing. SetTimer starts the queue timer before it stores the callback,
// and RunTimerCallback looks it up when the timer message arrives. Thread timers have a null
// window.
struct TimerEntry {
  TimerCallback callback;
};
std::map<std::pair<uint64_t, uintptr_t>, TimerEntry>& Timers() {
  static auto* timers = new std::map<std::pair<uint64_t, uintptr_t>, TimerEntry>();
  return *timers;
}

}  // namespace

bool RunTimerCallback(WindowHandle window, uintptr_t id, uint32_t time) {
  TimerCallback callback = nullptr;
  {
    std::lock_guard lock(WindowTable::Get().Lock());
    auto it = Timers().find({RawHandle(window), id});
    if (it != Timers().end()) callback = it->second.callback;
  }
  if (!callback) return false;
  // Called after the lock is released, so a slow callback doesn't hold up other threads.
  callback(window, kWmTimer, id, time);
  return true;
}

void KillWindowTimers(WindowHandle window) {
  std::lock_guard lock(WindowTable::Get().Lock());
  for (auto it = Timers().begin(); it != Timers().end();) {
    if (it->first.first == RawHandle(window)) {
      KillQueueTimer(window, it->first.second);
      it = Timers().erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace windows

using namespace windows;

uintptr_t SetTimer(WindowHandle window, uintptr_t id, uint32_t elapse, TimerCallback callback) {
  if (window != nullptr && !IsWindow(window)) {
    SetLastError(kErrorInvalidHandle);
    return 0;
  }
  std::lock_guard lock(WindowTable::Get().Lock());
  if (window == nullptr && id == 0) {
    static uintptr_t nextThreadTimer = 0x7FFF0000;
    id = ++nextThreadTimer;
  }
  if (!SetQueueTimer(window, id, elapse)) return 0;
  Timers()[{RawHandle(window), id}] = TimerEntry{callback};
  // A window timer with id 0 is reported as 1, since 0 means failure, but it is stored under 0 and
  // KillTimer needs that 0.
  return window == nullptr ? id : (id == 0 ? 1 : id);
}

bool KillTimer(WindowHandle window, uintptr_t id) {
  std::lock_guard lock(WindowTable::Get().Lock());
  Timers().erase({RawHandle(window), id});
  return KillQueueTimer(window, id);
}

}  // namespace handset
