// Debug output: appended to the device's run/debug.log, or standard error outside a device.
#include "handset/Debug.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "handset/Text.h"
#include "handset/internal/DebugFolder.h"

namespace handset {

namespace {
std::mutex debugLock;
std::atomic<DebugFolderQuery> folderQuery{nullptr};
}  // namespace

void SetDebugFolderQuery(DebugFolderQuery query) { folderQuery = query; }

void DebugOutputAnsi(std::string_view text) {
  std::lock_guard lock(debugLock);
  DebugFolderQuery query = folderQuery.load();
  const std::filesystem::path folder = query != nullptr ? query() : std::filesystem::path();
  if (folder.empty()) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    return;
  }
  // One append per call: lines of several processes interleave whole, never mixed.
  std::string line(text);
  if (FILE* f = std::fopen((folder / "debug.log").c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}

void DebugOutput(std::u16string_view text) { DebugOutputAnsi(Utf16ToUtf8(text)); }

}  // namespace handset
