// Loading libraries by name (program folder, then "\Windows") and finding their exports.
#include "handset/Library.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/internal/HostPaths.h"
#include "handset/Process.h"
#include "handset/Text.h"

namespace handset {

namespace {

bool IsFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

// The host file a library name stands for. The current directory is never searched:
// a bare name is looked up only in the program's folder and in "\Windows".
std::optional<std::filesystem::path> Locate(std::u16string name) {
  if (name.find(u'\\') != std::u16string::npos) {
    std::optional<std::filesystem::path> host = ResolvePath(name);
    if (host && IsFile(*host)) return host;
    return std::nullopt;
  }
  // "/" separates nothing on the handset; a bare name with one could climb out.
  if (name.find(u'/') != std::u16string::npos || name == u"." || name == u"..") return std::nullopt;
  if (name.find(u'.') == std::u16string::npos) name += u".dll";

  std::u16string folder = GetProgramFolder();
  if (!folder.empty() && folder.front() == u'\\') {
    // A program of the store: its folder is a device path.
    if (auto host = ResolvePath(folder + name); host && IsFile(*host)) return host;
  } else if (!folder.empty()) {
    std::filesystem::path host = std::filesystem::path(Utf16ToUtf8(folder)) / Utf16ToUtf8(name);
    if (IsFile(host)) return host;
  }
  if (Device::Current() != nullptr) {
    if (auto host = ResolvePath(u"\\Windows\\" + name); host && IsFile(*host)) return host;
  }
  return std::nullopt;
}

// The core library this process runs on: every program and library is linked to it, so
// "coredll.dll" by name is that one, never a second copy with state of its own.
void* RunningCoreLibrary() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&RunningCoreLibrary), &info) == 0 || info.dli_fname == nullptr) return nullptr;
  return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

}  // namespace

std::unique_ptr<Library> Library::Load(std::u16string_view name) {
  if (name.empty()) {
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  const size_t slash = name.find_last_of(u'\\');
  const std::u16string_view base = slash == std::u16string_view::npos ? name : name.substr(slash + 1);
  if (EqualsNoCase(base, u"coredll.dll") || EqualsNoCase(base, u"coredll")) {
    if (void* core = RunningCoreLibrary()) return std::make_unique<Library>(core);
  }
  std::optional<std::filesystem::path> host = Locate(std::u16string(name));
  if (!host) {
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  // An absolute path, so that the host's own library search never takes part.
  std::filesystem::path file = std::filesystem::absolute(*host);
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    SetLastError(kErrorModNotFound);
    return nullptr;
  }
  return std::make_unique<Library>(module);
}

Library::~Library() {
  if (module_ != nullptr) dlclose(module_);
}

void* Library::GetExport(std::string_view name) const {
  std::string symbol(name);
  if (module_ == nullptr || symbol.empty() || symbol.find('\0') != std::string::npos) {
    SetLastError(kErrorProcNotFound);
    return nullptr;
  }
  dlerror();
  void* address = dlsym(module_, symbol.c_str());
  // dlsym also searches the libraries this one depends on; an export is only the
  // library's own.
  Dl_info where{};
  link_map* map = nullptr;
  if (address != nullptr && dladdr(address, &where) != 0 && dlinfo(module_, RTLD_DI_LINKMAP, &map) == 0 &&
      map != nullptr && where.dli_fname != nullptr && map->l_name != nullptr &&
      std::string_view(where.dli_fname) == map->l_name) {
    return address;
  }
  SetLastError(kErrorProcNotFound);
  return nullptr;
}

}  // namespace handset
