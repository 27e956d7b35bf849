// handset push / pull: copy files between the host and the device's store.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Command.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace handset::cli {

namespace {

namespace fs = std::filesystem;

// Copies one host file to a device path; a device path ending in "\" is a folder.
bool PushFile(const fs::path& host, std::u16string target) {
  if (!target.empty() && target.back() == u'\\') target += Utf8ToUtf16(host.filename().string());
  std::ifstream in(host, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "handset push: cannot read %s\n", host.c_str());
    return false;
  }
  std::vector<char> data((std::istreambuf_iterator<char>(in)), {});
  // Parent folders are made as needed, so a tree can be pushed in one go.
  size_t cut = target.find_last_of(u'\\');
  for (size_t i = 1; cut != std::u16string::npos && i < cut; ++i) {
    if (target[i] == u'\\') CreateDirectory(target.substr(0, i));
  }
  if (cut != std::u16string::npos && cut > 0) CreateDirectory(target.substr(0, cut));
  if (!WriteFileAtomic(target, data.data(), data.size())) {
    std::fprintf(stderr, "handset push: cannot write %s (error %u)\n", Utf16ToUtf8(target).c_str(), GetLastError());
    return false;
  }
  // A pushed program must stay runnable: the store keeps the host file's execute bits.
  std::error_code ec;
  fs::perms perms = fs::status(host, ec).permissions();
  const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  if (!ec && (perms & exec) != fs::perms::none) {
    if (std::optional<fs::path> stored = ResolvePath(target)) {
      fs::permissions(*stored, perms & exec, fs::perm_options::add, ec);
    }
  }
  return true;
}

int Push(const Invocation& inv) {
  if (inv.args.size() != 2) {
    std::fprintf(stderr, "usage: handset push HOSTPATH DEVICEPATH\n");
    return 2;
  }
  fs::path host = inv.args[0];
  std::u16string target = Utf8ToUtf16(inv.args[1]);
  std::error_code ec;
  if (fs::is_directory(host, ec)) {
    if (target.empty() || target.back() != u'\\') target += u'\\';
    bool ok = true;
    for (auto it = fs::recursive_directory_iterator(host, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      std::u16string rel = Utf8ToUtf16(fs::relative(it->path(), host).string());
      for (auto& c : rel) if (c == u'/') c = u'\\';
      ok = PushFile(it->path(), target + rel) && ok;
    }
    return ok ? 0 : 1;
  }
  return PushFile(host, target) ? 0 : 1;
}

int Pull(const Invocation& inv) {
  if (inv.args.size() != 2) {
    std::fprintf(stderr, "usage: handset pull DEVICEPATH HOSTPATH\n");
    return 2;
  }
  auto in = Stream::Open(Utf8ToUtf16(inv.args[0]), u"rb");
  if (!in) {
    std::fprintf(stderr, "handset pull: cannot read %s (error %u)\n", inv.args[0].c_str(), GetLastError());
    return 1;
  }
  std::ofstream out(inv.args[1], std::ios::binary | std::ios::trunc);
  char buf[65536];
  size_t n;
  while ((n = in->Read(buf, 1, sizeof buf)) > 0) out.write(buf, static_cast<std::streamsize>(n));
  return out.good() ? 0 : 1;
}

const Command pushCommand("push", "HOSTPATH DEVICEPATH   copy a host file or folder into the store", Push);
const Command pullCommand("pull", "DEVICEPATH HOSTPATH   copy a store file to the host", Pull);

}  // namespace
}  // namespace handset::cli
