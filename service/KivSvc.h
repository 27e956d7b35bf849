// The exports of the protection service "KivSVC.dll", called by the handset's service host.
#pragma once
#include <cstdint>

#define KVS_EXPORT extern "C" __attribute__((visibility("default")))

// Loads the language file, detects the platform type and creates the service thread; 1.
KVS_EXPORT uint32_t KVS_Init(uint32_t context);
// Asks the service thread to stop and returns at once; 0.
KVS_EXPORT uint32_t KVS_Deinit(uint32_t context);
// Handles no control code and returns no data; 1.
KVS_EXPORT uint32_t KVS_IOControl(uint32_t context, uint32_t code, const uint8_t* in, uint32_t inSize, uint8_t* out,
                                  uint32_t outSize, uint32_t* returned);

// The service's start-up and stop, shared by the exports and the tests.
uint32_t ServiceInit();
uint32_t ServiceDeinit();
// What the library does when it is loaded into a process: the instance handle and the
// trace file (ProductFolder + "KivSvc.log", opened for appending).
void ServiceAttach(void* instance);
