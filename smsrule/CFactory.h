// The class factory of SmsTrap: makes CMailRuleClient objects and counts server locks.
#pragma once
#include <atomic>

#include "handset/Component.h"

class CFactory final : public handset::com::IClassFactory {
 public:
  CFactory() = default;
  handset::com::HResult QueryInterface(const handset::com::Guid& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  handset::com::HResult CreateInstance(handset::com::IUnknown* outer, const handset::com::Guid& iid, void** out) override;
  handset::com::HResult LockServer(bool lock) override;

  // The module's lock count, changed only by LockServer.
  static int32_t LockCount();

 private:
  ~CFactory() = default;
  std::atomic<int32_t> m_refs{1};
};
