// Threads, sleeping, critical sections and named mutexes.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "handset/Process.h"

#pragma GCC visibility push(default)

namespace handset {

// A thread created through the platform. It has a message queue from its first
// instruction, so a message posted right after creation is never lost.
class Thread {
 public:
  using Routine = uint32_t (*)(void* argument);
  // nullptr when the thread cannot be created. stackSize 0 uses the default.
  static std::unique_ptr<Thread> Create(Routine routine, void* argument, size_t stackSize = 0);
  ~Thread();  // detaches a thread that is still running
  ThreadId Id() const;
  // kWaitObject0 when the thread has returned, kWaitTimeout otherwise.
  uint32_t Wait(uint32_t milliseconds);
  // The same, while running the calls other threads send to the calling thread, so a
  // window thread can wait for a worker that sends messages to its windows.
  uint32_t WaitServingSentMessages(uint32_t milliseconds);
  uint32_t ExitCode() const;  // kStillActive while running

  struct State;

 private:
  explicit Thread(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

void Sleep(uint32_t milliseconds);

// Threads of this process created through Thread::Create whose routine has not returned
// yet (the service host waits for its services' threads before it ends).
size_t RunningThreadCount();

// The processors this process may run on, at least 1.
unsigned ProcessorCount();

// A process-local recursive lock.
class CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void Enter();
  bool TryEnter();
  void Leave();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
  ~CriticalSectionLock() { cs_.Leave(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CriticalSection& cs_;
};

// A named mutex of the device. It exists while any process holds a handle to it and
// vanishes with the last holder, also when that holder dies.
class NamedMutex {
 public:
  // nullptr when it cannot be created. alreadyExisted tells whether another handle (of
  // this or another process) already held the name; the handset reports that as
  // kErrorAlreadyExists while still giving a handle.
  static std::unique_ptr<NamedMutex> Create(std::u16string_view name, bool* alreadyExisted);
  ~NamedMutex();

  struct Impl;

 private:
  explicit NamedMutex(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace handset

#pragma GCC visibility pop
