// The registered services of the device: loaded from the registry, started, found, stopped.
#include "ServiceHost.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "handset/Debug.h"
#include "handset/Errors.h"
#include "handset/Registry.h"
#include "handset/Text.h"
#include "handset/Thread.h"
#include "handset/internal/MessageCodec.h"
#include "handset/internal/protocol/ServiceHostProtocol.h"

namespace handset::services {

namespace {

// A prefix is exactly three letters, so that the entry names it makes are plain names.
bool ValidPrefix(std::u16string_view prefix) {
  return prefix.size() == 3 && std::all_of(prefix.begin(), prefix.end(), [](char16_t c) {
           return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
         });
}

// What Activate shares with the thread that runs Init: the entry and its argument go in, `result`
// comes back.
struct InitCall {
  ServiceHost::InitEntry init;
  uint32_t context;
  uint32_t result = 0;
};

}  // namespace

ServiceHost::~ServiceHost() = default;

// A missing services key counts as nothing to start. A service that fails is logged and skipped,
// so it does not keep the later ones from starting.
int ServiceHost::StartRegistered() {
  RegistryKey key;
  if (RegistryKey::Open(RegistryRoot::kLocalMachine, kServicesKey, key) != kErrorSuccess) return 0;
  std::vector<std::u16string> names;
  std::u16string name;
  // The names are gathered before the first Activate, because an Init that adds or removes a
  // subkey would shift the indexes of a running enumeration.
  for (uint32_t i = 0; key.EnumSubKey(i, name) == kErrorSuccess; ++i) names.push_back(name);
  int started = 0;
  for (const std::u16string& n : names) {
    if (Activate(n, 0) != 0) {
      ++started;
    } else {
      DebugOutput(u"services.exe: cannot start service " + n + u" (error " +
                        Utf8ToUtf16(std::to_string(GetLastError())) + u")\n");
    }
  }
  return started;
}

// Works from cheap checks to lasting effects: registry values, clashes with running services,
// library, entries, Init. Only a service that passes them all enters running_.
uintptr_t ServiceHost::Activate(std::u16string_view name, uint32_t context) {
  RegistryKey key;
  std::u16string path = std::u16string(kServicesKey) + u"\\" + std::u16string(name);
  // With a backslash in it, a name would open a key further down than a direct subkey of the
  // services key.
  if (name.empty() || name.find(u'\\') != std::u16string_view::npos ||
      RegistryKey::Open(RegistryRoot::kLocalMachine, path, key) != kErrorSuccess) {
    SetLastError(kErrorServiceDoesNotExist);
    return 0;
  }
  Service service;
  service.name = std::u16string(name);
  std::u16string prefix;
  uint32_t index = 0;
  // All three values are required. The index must be a single digit, so a handle name has five
  // characters with its colon.
  if (key.GetString(u"Dll", service.dll) != kErrorSuccess || service.dll.empty() ||
      key.GetString(u"Prefix", prefix) != kErrorSuccess || !ValidPrefix(prefix) ||
      key.GetDword(u"Index", index) != kErrorSuccess || index > 9) {
    SetLastError(kErrorServiceDoesNotExist);
    return 0;
  }
  // Prefix TST and index 1 give the handle name "TST1:", while the entry names use the prefix
  // alone, as in TST_Init. So two services can name the same Dll and differ only in index.
  service.handleName = prefix + Utf8ToUtf16(std::to_string(index)) + u":";
  // Tested before the library is loaded, since loading it already runs its static initialisers.
  // Either match is a clash: handle names must be unique for Find to be unambiguous.
  for (const Service& s : running_) {
    if (EqualsNoCase(s.name, service.name) || EqualsNoCase(s.handleName, service.handleName)) {
      SetLastError(kErrorServiceAlreadyRunning);
      return 0;
    }
  }
  std::unique_ptr<Library> library = Library::Load(service.dll);
  if (!library) return 0;  // last error kErrorModNotFound
  std::string entry = Utf16ToUtf8(prefix);
  service.init = library->Export<InitEntry>(entry + "_Init");
  service.deinit = library->Export<DeinitEntry>(entry + "_Deinit");
  service.ioControl = library->Export<IoControlEntry>(entry + "_IOControl");
  if (service.init == nullptr || service.deinit == nullptr || service.ioControl == nullptr) {
    retired_.push_back(std::move(library));  // its static objects may have started things
    SetLastError(kErrorProcNotFound);
    return 0;
  }
  service.library = std::move(library);
  // Init runs on a thread of its own, so that what it creates does not live on (and
  // block) the thread that serves the host's requests.
  InitCall call{service.init, context};
  auto thread = Thread::Create(
      [](void* arg) -> uint32_t {
        auto* c = static_cast<InitCall*>(arg);
        c->result = c->init(c->context);
        return 0;
      },
      &call);
  if (!thread) return 0;
  // The thread writes into `call` on this stack frame, so the function must not go on before the
  // thread has ended.
  thread->Wait(kInfinite);
  // Zero from Init means failure. The library is kept loaded all the same, as Init may have left
  // threads running in it.
  if (call.result == 0) {
    retired_.push_back(std::move(service.library));
    SetLastError(kErrorGeneric);
    return 0;
  }
  // Deinit later gets this value, not the caller's context: after an Init(3) that returns 7 comes
  // Deinit(7).
  service.context = call.result;
  // Handles count up from 0x5000, so 0 stays free to mean failure, and a handle that was
  // deregistered does not come to name a later service.
  service.handle = nextHandle_++;
  running_.push_back(std::move(service));
  return running_.back().handle;
}

// The pointer leads into running_, so it holds only until the next activation or deregistration
// changes that vector.
const ServiceHost::Service* ServiceHost::Find(std::u16string_view handleName) const {
  for (const Service& s : running_)
    if (EqualsNoCase(s.handleName, handleName)) return &s;
  return nullptr;
}

bool ServiceHost::Deregister(uintptr_t handle) {
  auto it = std::find_if(running_.begin(), running_.end(), [&](const Service& s) { return s.handle == handle; });
  if (it == running_.end()) {
    SetLastError(kErrorServiceNotActive);
    return false;
  }
  // The entry leaves the list before Deinit is called, and the local copy keeps the library loaded
  // during the call. Retiring the library comes last and keeps it loaded afterwards.
  Service service = std::move(*it);
  running_.erase(it);
  service.deinit(service.context);
  retired_.push_back(std::move(service.library));
  return true;
}

// Ends because each Deregister erases the entry whose handle it is given.
void ServiceHost::DeinitAll() {
  while (!running_.empty()) Deregister(running_.back().handle);
}

namespace {

namespace wire = protocol::services;

template <class A>
A Failed(uint32_t error) {
  A answer;
  answer.error = error;
  return answer;
}

}  // namespace

wire::Activate::Answer ServiceHost::OnActivate(const wire::Activate& m) {
  uintptr_t handle = Activate(m.name, m.context);
  if (handle == 0) return Failed<wire::Activate::Answer>(GetLastError());
  // Activate appends the new service, so the last entry is the one just started.
  return {true, std::nullopt, handle, running_.back().handleName};
}

wire::FindHandle::Answer ServiceHost::OnFindHandle(const wire::FindHandle& m) {
  const Service* s = Find(m.handleName);
  // Find sets no last error, so the code is given here; the activate and deregister answers take
  // theirs from GetLastError.
  if (s == nullptr) return Failed<wire::FindHandle::Answer>(kErrorServiceNotActive);
  return {true, std::nullopt, s->handle, s->dll};
}

wire::Deregister::Answer ServiceHost::OnDeregister(const wire::Deregister& m) {
  if (!Deregister(static_cast<uintptr_t>(m.handle))) return Failed<wire::Deregister::Answer>(GetLastError());
  return {true, std::nullopt};
}

wire::List::Answer ServiceHost::OnList(const wire::List&) {
  JsonValue list = JsonValue::Array();
  for (const Service& s : running_) {
    JsonValue item = JsonValue::Object();
    item["name"] = s.name;
    item["handleName"] = s.handleName;
    item["dll"] = s.dll;
    item["handle"] = static_cast<unsigned long long>(s.handle);
    list.Push(std::move(item));
  }
  return {true, std::nullopt, std::move(list)};
}

wire::Stop::Answer ServiceHost::OnStop(const wire::Stop& m) {
  DeinitAll();
  // Deinit only asks a service to stop; its threads end by themselves. The host waits
  // for them (bounded) so that their clean-up runs before the process goes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::min<uint32_t>(m.wait, 60));
  // Looks again every 10 ms. A wait of 90 is cut to 60 seconds, and running out of time still
  // gives an ok answer.
  while (RunningThreadCount() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  stopping_ = true;
  return {true, std::nullopt};
}

// One row per message of ServiceHostProtocol.h.
template <class M, typename M::Answer (ServiceHost::*Method)(const M&)>
ServiceHost::Handler ServiceHost::On() {
  // The method is a template argument, so the lambda captures nothing and converts to the plain
  // function pointer in Handler. The request's "seq" is echoed in the answer.
  return {M::kName, [](ServiceHost& host, const JsonValue& request) {
            return protocol::EncodeAnswer((host.*Method)(protocol::Decode<M>(request)), request["seq"]);
          }};
}

// The table is built once, on the first call. A message without a row here is answered as not
// supported.
const std::vector<ServiceHost::Handler>& ServiceHost::Handlers() {
  static const std::vector<Handler> handlers = {
      On<wire::Activate, &ServiceHost::OnActivate>(),
      On<wire::FindHandle, &ServiceHost::OnFindHandle>(),
      On<wire::Deregister, &ServiceHost::OnDeregister>(),
      On<wire::List, &ServiceHost::OnList>(),
      On<wire::Stop, &ServiceHost::OnStop>(),
  };
  return handlers;
}

JsonValue ServiceHost::Handle(const JsonValue& request) {
  const std::string& op = protocol::NameOf(request);
  for (const Handler& handler : Handlers())
    if (handler.name == op) return handler.handle(*this, request);
  // An unknown op still gets an answer, so the caller need not wait for its timeout.
  return protocol::EncodeAnswer(Failed<wire::Status>(kErrorNotSupported), request["seq"]);
}

}  // namespace handset::services
