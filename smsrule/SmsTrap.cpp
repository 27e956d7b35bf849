// SmsTrap.dll: the in-process server of the SMS rule client, with its four exports and
// its registration as a rule client of the inbox.

#include "CFactory.h"
#include "CMailRuleClient.h"
#include "handset/Registry.h"

using namespace handset;

namespace {

// The identifier repeats kClsidMailRuleClient and its text form in CMailRuleClient.h; all three
// must change together.
constexpr const char16_t* kClassKey = u"\\CLSID\\{7C3A0F52-9D1E-4b68-A2F7-03C5E8B4D61F}";
constexpr const char16_t* kRulesKey = u"\\Software\\Microsoft\\Inbox\\Svc\\SMS\\Rules";
constexpr const char16_t* kServerFile = u"SmsTrap.dll";

}  // namespace

HANDSET_COMPONENT_EXPORT com::HResult DllGetClassObject(const com::Guid& clsid, const com::Guid& iid, void** out) {
  if (clsid != kClsidMailRuleClient) return com::kClassENotAvailable;
  return com::CreateAndQuery<CFactory>(iid, out);
}

// Only LockServer counts keep the library loaded. A living factory or client object doesn't, so a
// host that holds one across this call needs a lock.
HANDSET_COMPONENT_EXPORT com::HResult DllCanUnloadNow() {
  return CFactory::LockCount() != 0 ? com::kSFalse : com::kSOk;
}

// The class is written before the rule, so the rule doesn't name a class that has yet to be
// registered. The first failure ends the call and leaves the earlier keys in place.
HANDSET_COMPONENT_EXPORT com::HResult DllRegisterServer() {
  RegistryKey classKey, serverKey, rulesKey;
  if (RegistryKey::Create(RegistryRoot::kClassesRoot, kClassKey, classKey) != 0) return com::kEFail;
  if (classKey.CreateSubKey(u"InprocServer32", serverKey) != 0) return com::kEFail;
  if (serverKey.SetString(u"", kServerFile) != 0) return com::kEFail;
  serverKey.Close();
  classKey.Close();
  if (RegistryKey::Create(RegistryRoot::kLocalMachine, kRulesKey, rulesKey) != 0) return com::kEFail;
  if (rulesKey.SetDword(kClsidMailRuleClientText, 1) != 0) return com::kEFail;
  return com::kSOk;
}

// The results of both deletions are ignored, so unregistering twice still succeeds. Only a Rules
// key that can't be opened or created is reported.
HANDSET_COMPONENT_EXPORT com::HResult DllUnregisterServer() {
  DeleteRegistryKey(RegistryRoot::kClassesRoot, kClassKey);
  RegistryKey rulesKey;
  if (RegistryKey::Create(RegistryRoot::kLocalMachine, kRulesKey, rulesKey) != 0) return com::kEFail;
  rulesKey.DeleteValue(kClsidMailRuleClientText);
  return com::kSOk;
}

// The signatures the inbox and the registration tool bind to.
static_assert(std::is_same_v<decltype(&DllGetClassObject), com::DllGetClassObjectFunction>);
static_assert(std::is_same_v<decltype(&DllRegisterServer), com::DllRegisterServerFunction>);
