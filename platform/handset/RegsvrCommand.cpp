// handset regsvr: loads a library of the device's store and calls its DllRegisterServer
// (or with -u its DllUnregisterServer), as the handset's registration tool does.
#include <cstdio>
#include <optional>
#include <string>

#include "Command.h"
#include "RequireDevice.h"
#include "handset/Component.h"
#include "handset/Library.h"
#include "handset/Text.h"

namespace handset::cli {

namespace {

int Usage() { return ShowUsage("regsvr"); }

int Regsvr(const Invocation& inv) {
  bool unregister = false;
  std::optional<std::string> path;
  for (const std::string& a : inv.args) {
    // -u counts only before the path; anything after the path leads to the usage text.
    if (a == "-u" && !path) unregister = true;
    else if (!path && !a.empty() && a[0] != '-') path = a;
    else return Usage();
  }
  if (!path) return Usage();
  std::u16string devicePath = Utf8ToUtf16(*path);
  // A bare file name is refused: the path must hold at least one backslash.
  if (devicePath.find(u'\\') == std::u16string::npos) {
    std::fprintf(stderr, "handset regsvr: give the library's path on the device, such as \\Windows\\SmsTrap.dll\n");
    return 2;
  }
  if (!RequireDevice("regsvr")) return 2;
  std::unique_ptr<Library> library = Library::Load(devicePath);
  if (!library) {
    std::fprintf(stderr, "handset regsvr: %s cannot be loaded\n", path->c_str());
    return 1;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  // The pointer leads into the loaded library, so library has to stay alive until the call is
  // over.
  auto function = library->Export<com::DllRegisterServerFunction>(entry);
  if (function == nullptr) {
    std::fprintf(stderr, "handset regsvr: %s has no %s\n", path->c_str(), entry);
    return 1;
  }
  com::HResult hr = function();
  if (com::Failed(hr)) {
    // The cast prints the code as eight hex digits, such as 0x80004005.
    std::fprintf(stderr, "handset regsvr: %s failed (0x%08X)\n", entry, static_cast<uint32_t>(hr));
    return 1;
  }
  std::printf("%s succeeded\n", entry);
  return 0;
}

const Command regsvrCommand("regsvr", "[-u] DEVICEPATH",
                            "Registers the component library at DEVICEPATH; -u unregisters it.", Regsvr);

}  // namespace
}  // namespace handset::cli
