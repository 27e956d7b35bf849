// Which subscriptions a change of the store reaches.
#include "FileWatchList.h"

#include <algorithm>

#include "handset/Shell.h"
#include "handset/Text.h"

namespace handset::shell {

namespace {

// Keeps the folder subscriptions and picks those a change of the store reaches. Add stores each
// folder in upper case without trailing backslashes, and Inside relies on that form, raising only
// the path's case. An empty folder covers the whole store.
bool Inside(const FileWatchList::Watch& w, const std::u16string& path) {
  if (w.dir.empty()) return true;
  std::u16string p = ToUpper(path);
  // The backslash after the prefix matters: \TEMP covers \Temp\a.txt, but neither \Temp2\a.txt nor
  // \Temp itself.
  if (p.size() <= w.dir.size() || p.compare(0, w.dir.size(), w.dir) != 0 || p[w.dir.size()] != u'\\') return false;
  return w.recursive || p.find(u'\\', w.dir.size() + 1) == std::u16string::npos;
}

}  // namespace

void FileWatchList::Add(ProcessId pid, const std::string& handle, uint32_t mask, std::u16string_view dir, bool recursive) {
  // Adding a handle again replaces its watch.
  Remove(handle);
  std::u16string folder = ToUpper(dir);
  while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  watches_.push_back({pid, handle, mask, std::move(folder), recursive});
}

bool FileWatchList::Remove(const std::string& handle) {
  size_t before = watches_.size();
  watches_.erase(std::remove_if(watches_.begin(), watches_.end(), [&](const Watch& w) { return w.handle == handle; }),
                 watches_.end());
  return watches_.size() != before;
}

void FileWatchList::RemoveProgram(ProcessId pid) {
  watches_.erase(std::remove_if(watches_.begin(), watches_.end(), [&](const Watch& w) { return w.pid == pid; }),
                 watches_.end());
}

std::vector<FileWatchList::Watch> FileWatchList::Reached(const FileChange& change) const {
  std::vector<Watch> reached;
  for (const Watch& w : watches_) {
    // What was lost may have been anything anywhere.
    if (change.event == kShcneUpdateDir) {
      reached.push_back(w);
      continue;
    }
    if (!(w.mask & change.event)) continue;
    // One path inside is enough, so a change with two paths reaches the watchers of either folder,
    // and each watch at most once.
    if (!Inside(w, change.item1) && (change.item2.empty() || !Inside(w, change.item2))) continue;
    reached.push_back(w);
  }
  return reached;
}

}  // namespace handset::shell
