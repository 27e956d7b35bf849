// Changes of the device's file store as the shell reports them: files created (once
// written and closed), files written again (at every close of a writer), items renamed
// (the old and the new path), folders made and removed, a storage card inserted and
// removed, and that changes were lost (the host's queue of them overflowed).
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace handset::shell {

struct FileChange {
  uint32_t event;       // the kShcne… code
  std::u16string item1;  // device paths; empty when the event has none
  std::u16string item2;
  uint32_t attributes = 0;  // the item's kAttr… bits when it exists
};

class StoreWatcher {
 public:
  StoreWatcher() = default;
  ~StoreWatcher();
  StoreWatcher(const StoreWatcher&) = delete;
  StoreWatcher& operator=(const StoreWatcher&) = delete;

  // Watches every folder below `store` (links are not followed); false when the host
  // refuses to watch.
  bool Start(const std::filesystem::path& store);
  int Fd() const { return fd_; }
  // The changes that happened since the last call (call when Fd() is readable). When the
  // host lost some of them, one kShcneUpdateDir of the whole store ("\") says so, and
  // folders made meanwhile are watched from then on.
  std::vector<FileChange> Read();
  // A storage card that was inserted or removed since the last call.
  std::vector<FileChange> CheckCard();

  // A name the file store gives a file while it writes it whole, before renaming it.
  static bool IsAtomicWriteTemporary(std::string_view name);

 private:
  void AddTree(const std::filesystem::path& folder);
  // Reports what a folder that just appeared already holds; `mayBeOpen`: its files may
  // still be written, so their close is reported too.
  void ReportContents(const std::filesystem::path& folder, bool mayBeOpen, std::vector<FileChange>& changes);
  std::u16string DevicePath(const std::filesystem::path& host) const;
  static uint32_t AttributesOf(const std::filesystem::path& host);

  int fd_ = -1;
  std::filesystem::path store_;
  std::map<int, std::filesystem::path> watches_;
  std::set<std::filesystem::path> created_;  // created, not yet closed after writing
  bool cardKnown_ = false;
  std::string card_;
};

}  // namespace handset::shell
