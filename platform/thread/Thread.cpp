// Threads created through the platform: host threads that have a message queue from the start.
#include "handset/Thread.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "handset/DrivenClock.h"
#include "handset/Errors.h"
#include "handset/Time.h"
#include "handset/internal/MessageQueue.h"

namespace handset {

struct Thread::State {
  Routine routine = nullptr;
  void* argument = nullptr;
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;
  bool finished = false;
  ThreadId tid = 0;
  uint32_t exitCode = kStillActive;
};

namespace {

std::atomic<size_t> runningThreads{0};

void* Trampoline(void* raw) {
  std::shared_ptr<Thread::State> state = std::move(*static_cast<std::shared_ptr<Thread::State>*>(raw));
  delete static_cast<std::shared_ptr<Thread::State>*>(raw);
  EnsureMessageQueue();
  {
    std::lock_guard lock(state->mutex);
    state->tid = CurrentThreadId();
    state->started = true;
  }
  state->changed.notify_all();
  uint32_t code = state->routine(state->argument);
  // The queue goes before the thread counts as ended, so that a waiter that saw the end
  // cannot post into a queue nobody reads.
  MessageQueue::CloseCurrent();
  {
    std::lock_guard lock(state->mutex);
    state->exitCode = code;
    state->finished = true;
  }
  state->changed.notify_all();
  --runningThreads;
  return nullptr;
}

}  // namespace

size_t RunningThreadCount() { return runningThreads.load(); }

unsigned ProcessorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

ThreadId CurrentThreadId() { return static_cast<ThreadId>(gettid()); }

std::unique_ptr<Thread> Thread::Create(Routine routine, void* argument, size_t stackSize) {
  if (routine == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  auto state = std::make_shared<State>();
  state->routine = routine;
  state->argument = argument;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackSize != 0) {
    if (stackSize < static_cast<size_t>(PTHREAD_STACK_MIN)) stackSize = PTHREAD_STACK_MIN;
    pthread_attr_setstacksize(&attr, stackSize);
  }
  auto* handoff = new std::shared_ptr<State>(state);
  pthread_t thread;
  ++runningThreads;
  int rc = pthread_create(&thread, &attr, Trampoline, handoff);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    --runningThreads;
    delete handoff;
    SetLastError(rc == EAGAIN ? kErrorNotEnoughMemory : kErrorGeneric);
    return nullptr;
  }
  // Creation returns once the thread's queue exists, so a message posted right after
  // it is never lost.
  std::unique_lock lock(state->mutex);
  state->changed.wait(lock, [&] { return state->started; });
  lock.unlock();
  return std::unique_ptr<Thread>(new Thread(std::move(state)));
}

Thread::~Thread() = default;

ThreadId Thread::Id() const { return state_->tid; }

uint32_t Thread::Wait(uint32_t milliseconds) {
  std::unique_lock lock(state_->mutex);
  auto finished = [&] { return state_->finished; };
  if (milliseconds == kInfinite) {
    state_->changed.wait(lock, finished);
    return kWaitObject0;
  }
  return state_->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), finished) ? kWaitObject0
                                                                                            : kWaitTimeout;
}

uint32_t Thread::WaitServingSentMessages(uint32_t milliseconds) {
  // The thread's end does not wake the waiter's queue, so the wait looks at it in short
  // slices and serves sent calls in between.
  constexpr uint32_t kSlice = 5;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (Wait(0) == kWaitObject0) return kWaitObject0;
    uint32_t slice = kSlice;
    if (milliseconds != kInfinite) {
      auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      if (spent.count() >= milliseconds) return kWaitTimeout;
      slice = std::min<uint32_t>(kSlice, milliseconds - static_cast<uint32_t>(spent.count()));
    }
    ServeSentMessages(slice);
  }
}

uint32_t Thread::ExitCode() const {
  std::lock_guard lock(state_->mutex);
  return state_->exitCode;
}

void Sleep(uint32_t milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (milliseconds == kInfinite) {
    for (;;) pause();
  }
  if (clock::SleepOnDrivenClock(milliseconds)) return;
  // A sped-up clock (tests) sleeps the matching share of the time, to the microsecond.
  const uint64_t micros = uint64_t{milliseconds} * 1000 / ClockSpeedup();
  timespec rest{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000L};
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

}  // namespace handset
