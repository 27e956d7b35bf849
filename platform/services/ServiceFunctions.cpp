// The service functions of coredll.dll: each is one request to the device's service host.
#include "handset/Errors.h"
#include "handset/Services.h"
#include "handset/Text.h"
#include "handset/internal/ConnectionToServiceHost.h"

namespace services = handset::services;
namespace wire = handset::protocol::services;

namespace {

// Upper limit for one request. Activation needs the room, as the host replies after the service's
// own start-up code has returned.
constexpr int kAnswerTimeoutMs = 30000;

// The answer when the host said "ok"; otherwise nullopt with the host's error as last error.
template <class M>
std::optional<typename M::Answer> Ask(const M& message) {
  // Two failures are kept apart: with no answer this returns at once and sets no error itself,
  // while a refusal by the host has its error code copied for the caller.
  auto answer = services::Ask(message, kAnswerTimeoutMs);
  if (!answer) return std::nullopt;
  if (!answer->ok) {
    handset::SetLastError(answer->error.value_or(handset::kErrorGeneric));
    return std::nullopt;
  }
  return answer;
}

}  // namespace

uintptr_t ActivateService(const char16_t* name, uint32_t context) {
  if (name == nullptr || *name == 0) {
    handset::SetLastError(handset::kErrorInvalidParameter);
    return 0;
  }
  auto answer = Ask(wire::Activate{name, context});
  return answer ? static_cast<uintptr_t>(answer->handle) : 0;
}

uintptr_t GetServiceHandle(const char16_t* handleName, char16_t* dllName, uint32_t* dllUnits) {
  // The name buffer is optional, but a buffer without its size is refused, since nothing would
  // bound the copy.
  if (handleName == nullptr || (dllName != nullptr && dllUnits == nullptr)) {
    handset::SetLastError(handset::kErrorInvalidParameter);
    return 0;
  }
  auto answer = Ask(wire::FindHandle{handleName});
  if (!answer) return 0;
  if (dllUnits != nullptr) {
    const std::u16string& dll = answer->dll;
    // Counted in UTF-16 units including the terminator, so a name of 7 characters needs 8. A
    // buffer that is too small gets this count back and no handle.
    const uint32_t needed = static_cast<uint32_t>(dll.size() + 1);
    if (dllName != nullptr) {
      if (*dllUnits < needed) {
        *dllUnits = needed;
        handset::SetLastError(handset::kErrorInsufficientBuffer);
        return 0;
      }
      handset::StrCopy(dllName, *dllUnits, dll);
    }
    *dllUnits = needed;
  }
  return static_cast<uintptr_t>(answer->handle);
}

int32_t DeregisterService(uintptr_t handle) {
  if (handle == 0) {
    handset::SetLastError(handset::kErrorInvalidHandle);
    return 0;
  }
  return Ask(wire::Deregister{handle}) ? 1 : 0;
}

namespace handset {

std::optional<std::vector<RunningServiceInfo>> ListRunningServices() {
  auto answer = Ask(wire::List{});
  if (!answer) return std::nullopt;
  std::vector<RunningServiceInfo> list;
  for (const JsonValue& s : answer->services.Items())
    list.push_back({s["name"].AsText(), s["handleName"].AsText(), s["dll"].AsText()});
  return list;
}

bool StopServiceHost(int waitSeconds) {
  // The host may spend the whole wait on its services' threads before it replies, so the client
  // waits 5 seconds longer: a wait of 10 gives 15000 ms.
  return services::Ask(wire::Stop{static_cast<uint32_t>(waitSeconds)}, (waitSeconds + 5) * 1000).has_value();
}

// Listing changes nothing in the host, which makes it a suitable probe; the short limit keeps the
// question quick.
bool ServiceHostRuns() { return services::Ask(wire::List{}, 2000).has_value(); }

}  // namespace handset
