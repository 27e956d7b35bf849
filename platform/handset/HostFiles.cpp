// Reading host files for the store and keeping programs runnable there.
#include "HostFiles.h"

#include <fstream>
#include <iterator>

#include "handset/FileStore.h"
#include "handset/internal/HostPaths.h"

namespace handset::cli {

namespace fs = std::filesystem;

bool AllowedDeviceName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name) {
    // Tests single UTF-16 units; both halves of a surrogate pair lie above these ranges and pass.
    if (c < 0x20 || c == 0x7F || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) return false;
  }
  return true;
}

std::optional<std::vector<char>> ReadRegularHostFile(const fs::path& host) {
  std::error_code kind;
  std::ifstream in;
  // Links are followed, so a link to a regular file is read. Otherwise the stream stays unopened
  // and gives nullopt, while an empty file gives an empty vector.
  if (fs::is_regular_file(host, kind)) in.open(host, std::ios::binary);
  if (!in.is_open() || !in) return std::nullopt;
  return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
}

void KeepRunnable(const fs::path& host, std::u16string_view target) {
  std::error_code ec;
  fs::perms perms = fs::status(host, ec).permissions();
  const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  if (ec || (perms & exec) == fs::perms::none) return;
  MakeRunnable(target);
}

void MakeRunnable(std::u16string_view target) {
  std::error_code ec;
  if (std::optional<fs::path> stored = ResolvePath(target)) {
    fs::permissions(*stored, fs::perms::owner_exec, fs::perm_options::add, ec);
  }
}

}  // namespace handset::cli
