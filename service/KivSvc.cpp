// The protection service "KivSVC.dll": its three exports and its load into a process.
#include "KivSvc.h"

#include "ServiceModule.h"

namespace {

// Runs when the library is loaded into a process and when it is unloaded.
struct LibraryLoad {
  LibraryLoad() { ServiceAttach(KivSvcInstance()); }
};
const LibraryLoad attach;

}  // namespace

uint32_t KVS_Init(uint32_t) { return ServiceInit(); }

uint32_t KVS_Deinit(uint32_t) { return ServiceDeinit(); }

uint32_t KVS_IOControl(uint32_t, uint32_t, const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t*) {
  Trace("KivSVC KVS_IOControl\r\n");
  return 1;
}
