// The service host's functions: load a registered service, find a running one by its
// handle name, stop one, and (for the handset command) list and stop them all.
//
// The host is the device program \Windows\services.exe. A service is a library registered
// under HKEY_LOCAL_MACHINE\Services\<name> with "Dll" (its device path), "Prefix" (three
// letters) and "Index" (a number); the host binds <Prefix>_Init, <Prefix>_Deinit and
// <Prefix>_IOControl and names the running service prefix + index + ":" ("KVS0:"). These
// calls reach the host over the device's run folder; without a running host they fail.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

#define HANDSET_SERVICE_EXPORT extern "C" __attribute__((visibility("default")))

// The exports of coredll.dll that programs look up by name. A service handle is 0 for none.
//
// Loads the registered service `name` now and calls its Init with `context`; its handle,
// or 0 (last error set) when it is not registered, cannot be loaded, runs already or no
// host answers.
HANDSET_SERVICE_EXPORT uintptr_t ActivateService(const char16_t* name, uint32_t context);
// The handle of the running service with that handle name ("KVS0:"), 0 when none. When
// `dllName` is given, the library's path is copied into it (at most *dllUnits units with
// the terminator; *dllUnits receives the units the path needs).
HANDSET_SERVICE_EXPORT uintptr_t GetServiceHandle(const char16_t* handleName, char16_t* dllName, uint32_t* dllUnits);
// Calls the service's Deinit and removes it from the running services; 1 on success, 0
// (last error set) for a handle that is no running service.
HANDSET_SERVICE_EXPORT int32_t DeregisterService(uintptr_t handle);

namespace handset {

struct RunningServiceInfo {
  std::u16string name;        // the registry key's name, "KivSVC"
  std::u16string handleName;  // "KVS0:"
  std::u16string dll;         // the library's device path
};
// The running services, in the order they were started; nullopt when no host answers.
std::optional<std::vector<RunningServiceInfo>> ListRunningServices();
// Asks the host to call Deinit of every running service, wait (up to `waitSeconds`) for
// the threads the services started, and end. False when no host answers in time.
bool StopServiceHost(int waitSeconds);
// Whether a service host answers on this device.
bool ServiceHostRuns();

}  // namespace handset

#pragma GCC visibility pop
