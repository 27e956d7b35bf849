// CFactory: interface answers, traced reference counts, instances and server locks.
#include "CFactory.h"

#include "CMailRuleClient.h"
#include "ReferenceTrace.h"
#include "handset/Debug.h"

using namespace handset;

namespace {

// One count for the whole module, shared by every factory object; it is atomic so that calls on
// different threads cannot lose a change.
std::atomic<int32_t> g_locks{0};

}  // namespace

int32_t CFactory::LockCount() { return g_locks.load(); }

com::HResult CFactory::QueryInterface(const com::Guid& iid, void** out) {
  if (out == nullptr) return com::kEInvalidArg;
  if (iid == com::kIidUnknown || iid == com::kIidClassFactory) {
    *out = static_cast<com::IClassFactory*>(this);
    // The pointer handed out carries its own reference, which the caller gives back with Release.
    AddRef();
    return com::kSOk;
  }
  *out = nullptr;
  return com::kENoInterface;
}

uint32_t CFactory::AddRef() {
  TraceReferenceCount("Factory Reference is now %d\r\n", m_refs.load() + 1);
  return static_cast<uint32_t>(++m_refs);
}

uint32_t CFactory::Release() {
  // The new count is kept in a local because the object may be gone when it is returned. A factory
  // starts at 1, so one AddRef makes 2 and the second Release reaches 0 and deletes it.
  int32_t left = --m_refs;
  TraceReferenceCount("Factory Reference is now %d\r\n", left);
  if (left == 0) {
    DebugOutputAnsi("CFactory Deleted!\r\n");
    delete this;
  }
  return static_cast<uint32_t>(left);
}

com::HResult CFactory::CreateInstance(com::IUnknown* outer, const com::Guid& iid, void** out) {
  if (outer != nullptr) return com::kClassENoAggregation;
  return com::CreateAndQuery<CMailRuleClient>(iid, out);
}

com::HResult CFactory::LockServer(bool lock) {
  if (lock) ++g_locks;
  else --g_locks;
  return com::kSOk;
}
