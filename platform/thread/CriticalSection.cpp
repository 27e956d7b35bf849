// A process-local recursive lock.
#include <mutex>

#include "handset/Thread.h"

namespace handset {

// Wraps a recursive mutex: the owning thread may enter again, and others get in only after one
// Leave per Enter or successful TryEnter.
struct CriticalSection::Impl {
  std::recursive_mutex mutex;
};

CriticalSection::CriticalSection() : impl_(std::make_unique<Impl>()) {}
CriticalSection::~CriticalSection() = default;
void CriticalSection::Enter() { impl_->mutex.lock(); }
bool CriticalSection::TryEnter() { return impl_->mutex.try_lock(); }
void CriticalSection::Leave() { impl_->mutex.unlock(); }

}  // namespace handset
