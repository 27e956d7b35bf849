// The service functions of coredll.dll: each is one request to the device's service host.
#include <algorithm>

#include "ServiceProtocol.h"
#include "handset/Errors.h"
#include "handset/Services.h"
#include "handset/Text.h"

using handset::JsonValue;
namespace services = handset::services;

namespace {

constexpr int kReplyTimeoutMs = 30000;

// The reply when the host answered "ok"; otherwise nullopt with the host's error as last error.
std::optional<JsonValue> Ask(JsonValue request) {
  auto reply = services::AskHost(request, kReplyTimeoutMs);
  if (!reply) return std::nullopt;
  if (!(*reply)["ok"].AsBool()) {
    handset::SetLastError(static_cast<uint32_t>((*reply)["error"].AsInt(handset::kErrorGeneric)));
    return std::nullopt;
  }
  return reply;
}

}  // namespace

uintptr_t ActivateService(const char16_t* name, uint32_t context) {
  if (name == nullptr || *name == 0) {
    handset::SetLastError(handset::kErrorInvalidParameter);
    return 0;
  }
  JsonValue request = JsonValue::Object();
  request["op"] = services::kActivate.op;
  request["name"] = std::u16string_view(name);
  request["context"] = context;
  auto reply = Ask(std::move(request));
  return reply ? static_cast<uintptr_t>((*reply)["handle"].AsInt()) : 0;
}

uintptr_t GetServiceHandle(const char16_t* handleName, char16_t* dllName, uint32_t* dllUnits) {
  if (handleName == nullptr || (dllName != nullptr && dllUnits == nullptr)) {
    handset::SetLastError(handset::kErrorInvalidParameter);
    return 0;
  }
  JsonValue request = JsonValue::Object();
  request["op"] = services::kFindHandle.op;
  request["handleName"] = std::u16string_view(handleName);
  auto reply = Ask(std::move(request));
  if (!reply) return 0;
  if (dllUnits != nullptr) {
    std::u16string dll = (*reply)["dll"].AsText();
    const uint32_t needed = static_cast<uint32_t>(dll.size() + 1);
    if (dllName != nullptr) {
      if (*dllUnits < needed) {
        *dllUnits = needed;
        handset::SetLastError(handset::kErrorInsufficientBuffer);
        return 0;
      }
      std::copy(dll.begin(), dll.end(), dllName);
      dllName[dll.size()] = 0;
    }
    *dllUnits = needed;
  }
  return static_cast<uintptr_t>((*reply)["handle"].AsInt());
}

int32_t DeregisterService(uintptr_t handle) {
  if (handle == 0) {
    handset::SetLastError(handset::kErrorInvalidHandle);
    return 0;
  }
  JsonValue request = JsonValue::Object();
  request["op"] = services::kDeregister.op;
  request["handle"] = static_cast<unsigned long long>(handle);
  return Ask(std::move(request)) ? 1 : 0;
}

namespace handset {

std::optional<std::vector<RunningServiceInfo>> ListRunningServices() {
  JsonValue request = JsonValue::Object();
  request["op"] = services::kList.op;
  auto reply = Ask(std::move(request));
  if (!reply) return std::nullopt;
  std::vector<RunningServiceInfo> list;
  for (const JsonValue& s : (*reply)["services"].Items())
    list.push_back({s["name"].AsText(), s["handleName"].AsText(), s["dll"].AsText()});
  return list;
}

bool StopServiceHost(int waitSeconds) {
  JsonValue request = JsonValue::Object();
  request["op"] = services::kStop.op;
  request["wait"] = waitSeconds;
  return services::AskHost(request, (waitSeconds + 5) * 1000).has_value();
}

bool ServiceHostRuns() {
  JsonValue request = JsonValue::Object();
  request["op"] = services::kList.op;
  return services::AskHost(request, 2000).has_value();
}

}  // namespace handset
