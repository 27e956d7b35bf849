// Component objects of the handset: class and interface identifiers, the reference-counted
// base interface, class factories, in-process servers found through the registry, and the
// result codes they answer with.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#pragma GCC visibility push(default)

namespace handset {

class Library;

namespace com {

// A result: negative is a failure, zero or positive a success.
using HResult = int32_t;
constexpr HResult Code(uint32_t bits) { return static_cast<HResult>(bits); }
constexpr HResult kSOk = 0;
constexpr HResult kSFalse = 1;
constexpr HResult kEFail = Code(0x80004005);
constexpr HResult kENoInterface = Code(0x80004002);
constexpr HResult kEPointer = Code(0x80004003);
constexpr HResult kEInvalidArg = Code(0x80070057);
constexpr HResult kEOutOfMemory = Code(0x8007000E);
constexpr HResult kEAccessDenied = Code(0x80070005);
constexpr HResult kClassENoAggregation = Code(0x80040110);
constexpr HResult kClassENotAvailable = Code(0x80040111);
constexpr HResult kRegdbEClassNotReg = Code(0x80040154);
constexpr bool Failed(HResult r) { return r < 0; }
constexpr bool Succeeded(HResult r) { return r >= 0; }

// A 128-bit identifier in its in-memory layout.
struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
  friend bool operator==(const Guid&, const Guid&) = default;
};
static_assert(sizeof(Guid) == 16);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", hexadecimal digits in either case; false for
// anything else.
bool ParseGuid(std::u16string_view text, Guid& out);
// The identifier in that form, upper-case digits.
std::u16string GuidText(const Guid& id);

constexpr Guid kIidUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr Guid kIidClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The base of every component interface. Objects start with one reference; Release of the
// last one destroys the object.
class IUnknown {
 public:
  virtual HResult QueryInterface(const Guid& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

// The reference count and QueryInterface of an object that implements `Interface`: it
// answers for IUnknown and for the interfaces listed, with the object as `Interface`. It
// starts with one reference; the release of the last one deletes it.
template <class Interface, const Guid&... kAlsoAnswers>
class Counted : public Interface {
 public:
  HResult QueryInterface(const Guid& iid, void** out) override {
    if (out == nullptr) return kEInvalidArg;
    *out = nullptr;
    if (iid != kIidUnknown && (... && (iid != kAlsoAnswers))) return kENoInterface;
    AddRef();
    *out = static_cast<Interface*>(this);
    return kSOk;
  }
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~Counted() = default;

 private:
  std::atomic<uint32_t> refs_{1};
};

// Holds one reference to a component object and releases it.
template <class T>
class Ref {
 public:
  Ref() = default;
  ~Ref() { Reset(); }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      Reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T** put() {
    Reset();
    return &p_;
  }
  // Gives up the reference without releasing it.
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset() {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }

 private:
  T* p_ = nullptr;
};

// Makes a T (which starts with one reference) and answers `iid` from it, as a class factory
// and DllGetClassObject do: the caller then holds the only reference, or none when T does
// not answer for `iid`. kEOutOfMemory when no T could be made.
template <class T>
HResult CreateAndQuery(const Guid& iid, void** out) {
  T* object = new (std::nothrow) T;
  if (object == nullptr) return kEOutOfMemory;
  HResult hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

class IClassFactory : public IUnknown {
 public:
  virtual HResult CreateInstance(IUnknown* outer, const Guid& iid, void** out) = 0;
  virtual HResult LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// The exports of an in-process server, looked up by these names.
using DllGetClassObjectFunction = HResult (*)(const Guid& clsid, const Guid& iid, void** out);
using DllCanUnloadNowFunction = HResult (*)();
using DllRegisterServerFunction = HResult (*)();

#define HANDSET_COMPONENT_EXPORT extern "C" __attribute__((visibility("default")))

// An object of a registered class: HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 names
// the library (a bare name is searched as Library::Load does), whose DllGetClassObject
// gives the factory. `library` receives the loaded library, which must outlive the object.
HResult CreateRegisteredInstance(const Guid& clsid, const Guid& iid, void** out, std::unique_ptr<Library>& library);

}  // namespace com
}  // namespace handset

#pragma GCC visibility pop
