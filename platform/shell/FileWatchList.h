// The programs' subscriptions to the store's changes, and which of them a change reaches.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "StoreWatcher.h"
#include "handset/Process.h"

namespace handset::shell {

class FileWatchList {
 public:
  struct Watch {
    ProcessId pid = 0;
    std::string handle;  // the subscribed window
    uint32_t mask = 0;
    std::u16string dir;  // upper case, without a trailing backslash; empty for the whole store
    bool recursive = true;
  };

  // Subscribes a window, replacing its earlier subscription.
  void Add(ProcessId pid, const std::string& handle, uint32_t mask, std::u16string_view dir, bool recursive);
  // False when the window had no subscription.
  bool Remove(const std::string& handle);
  void RemoveProgram(ProcessId pid);

  // The subscriptions that `change` reaches: its event is in the mask, and its first item,
  // or its second (a rename's new path), lies in the folder (directly in it unless the
  // subscription is recursive). The folder matches without regard to case. Lost changes
  // (kShcneUpdateDir) reach every subscription.
  std::vector<Watch> Reached(const FileChange& change) const;
  const std::vector<Watch>& All() const { return watches_; }

 private:
  std::vector<Watch> watches_;
};

}  // namespace handset::shell
