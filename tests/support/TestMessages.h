// Message-queue helpers for tests that own the calling thread's queue.
#pragma once
#include "handset/Messages.h"

namespace handset::testing {

// Throws away every message waiting in the calling thread's queue.
inline void DrainMessages() {
  Message m;
  while (PeekMessage(&m, nullptr, 0, 0, kPmRemove)) {
  }
}

}  // namespace handset::testing
