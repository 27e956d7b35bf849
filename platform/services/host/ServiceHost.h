// The services of one service host: loading the registered ones, their entry points, the
// handle names, stopping them. The program services.exe serves it over the run folder.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "handset/Json.h"
#include "handset/Library.h"
#include "handset/internal/MessageCodec.h"
#include "handset/internal/protocol/ServiceHostProtocol.h"

namespace handset::services {

// HKEY_LOCAL_MACHINE\Services: one subkey per service.
inline constexpr char16_t kServicesKey[] = u"Services";

class ServiceHost {
 public:
  using InitEntry = uint32_t (*)(uint32_t context);
  using DeinitEntry = uint32_t (*)(uint32_t context);
  using IoControlEntry = uint32_t (*)(uint32_t context, uint32_t code, const uint8_t* in, uint32_t inSize,
                                      uint8_t* out, uint32_t outSize, uint32_t* returned);

  struct Service {
    std::u16string name;
    std::u16string handleName;
    std::u16string dll;
    uintptr_t handle = 0;
    uint32_t context = 0;  // what Init returned
    std::shared_ptr<Library> library;
    InitEntry init = nullptr;
    DeinitEntry deinit = nullptr;
    IoControlEntry ioControl = nullptr;
  };

  ServiceHost() = default;
  ~ServiceHost();  // the libraries stay loaded for the life of the process
  ServiceHost(const ServiceHost&) = delete;
  ServiceHost& operator=(const ServiceHost&) = delete;

  // Loads every registered service; the number that started.
  int StartRegistered();
  // Loads the registered service `name`, binds its entries, calls Init on a thread of its
  // own; 0 with last error set when it is not registered, not loadable or running.
  uintptr_t Activate(std::u16string_view name, uint32_t context);
  // The running service with that handle name (compared without regard to case), or null.
  const Service* Find(std::u16string_view handleName) const;
  // Calls Deinit and forgets the service; false when `handle` is no running service.
  bool Deregister(uintptr_t handle);
  // Deinit of every running service, newest first.
  void DeinitAll();
  const std::vector<Service>& Running() const { return running_; }

  // Answers one request of the protocol (ServiceHostProtocol.h).
  JsonValue Handle(const JsonValue& request);
  // Set once a stop request was answered: the host then ends.
  bool Stopping() const { return stopping_; }

 private:
  struct Handler {
    std::string_view name;
    JsonValue (*handle)(ServiceHost& host, const JsonValue& request);
  };
  template <class M, typename M::Answer (ServiceHost::*Method)(const M&)>
  static Handler On();
  static const std::vector<Handler>& Handlers();
  protocol::services::Activate::Answer OnActivate(const protocol::services::Activate& m);
  protocol::services::FindHandle::Answer OnFindHandle(const protocol::services::FindHandle& m);
  protocol::services::Deregister::Answer OnDeregister(const protocol::services::Deregister& m);
  protocol::services::List::Answer OnList(const protocol::services::List& m);
  protocol::services::Stop::Answer OnStop(const protocol::services::Stop& m);

  bool stopping_ = false;
  std::vector<Service> running_;
  // A library that was stopped stays loaded: its threads may still be running its code.
  std::vector<std::shared_ptr<Library>> retired_;
  uintptr_t nextHandle_ = 0x5000;
};

}  // namespace handset::services
