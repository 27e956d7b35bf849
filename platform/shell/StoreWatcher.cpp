// Watching the store with inotify and turning what the host reports into the handset's
// file-change events.
#include "StoreWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <system_error>

#include "handset/Device.h"
#include "handset/FileStore.h"
#include "handset/Shell.h"

namespace handset::shell {

namespace {
constexpr uint32_t kMask = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_ONLYDIR |
                           IN_DONT_FOLLOW | IN_EXCL_UNLINK;
}

StoreWatcher::~StoreWatcher() {
  if (fd_ >= 0) ::close(fd_);
}

bool StoreWatcher::Start(const std::filesystem::path& store) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return false;
  AddTree(store);
  CheckCard();
  return !watches_.empty();
}

void StoreWatcher::AddTree(const std::filesystem::path& folder) {
  int wd = ::inotify_add_watch(fd_, folder.c_str(), kMask);
  if (wd < 0) return;
  watches_[wd] = folder;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_symlink(ec)) continue;
    if (it->is_directory(ec)) AddTree(it->path());
  }
}

std::u16string StoreWatcher::DevicePath(const std::filesystem::path& host) const {
  return DevicePathOf(host).value_or(std::u16string());
}

std::vector<FileChange> StoreWatcher::Read() {
  std::vector<FileChange> changes;
  std::map<uint32_t, std::u16string> movedFrom;
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (char* p = buffer; p < buffer + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      p += sizeof(inotify_event) + e->len;
      if (e->mask & IN_IGNORED) {
        watches_.erase(e->wd);
        continue;
      }
      auto folder = watches_.find(e->wd);
      if (folder == watches_.end() || e->len == 0) continue;
      std::filesystem::path host = folder->second / e->name;
      const bool isDir = (e->mask & IN_ISDIR) != 0;
      if (e->mask & IN_CREATE) {
        if (isDir) {
          AddTree(host);
          changes.push_back({kShcneMkdir, DevicePath(host), {}});
        } else {
          created_.insert(host);
        }
      } else if (e->mask & IN_CLOSE_WRITE) {
        // A new file counts as created once its writer has closed it, so that whoever
        // looks at it sees its content.
        if (created_.erase(host)) changes.push_back({kShcneCreate, DevicePath(host), {}});
      } else if (e->mask & IN_MOVED_FROM) {
        created_.erase(host);
        movedFrom[e->cookie] = DevicePath(host);
      } else if (e->mask & IN_MOVED_TO) {
        if (isDir) AddTree(host);
        auto from = movedFrom.find(e->cookie);
        if (from != movedFrom.end()) {
          changes.push_back({kShcneRenameItem, from->second, DevicePath(host)});
          movedFrom.erase(from);
        } else {
          changes.push_back({isDir ? kShcneMkdir : kShcneCreate, DevicePath(host), {}});
        }
      } else if (e->mask & IN_DELETE) {
        created_.erase(host);
        changes.push_back({isDir ? kShcneRmdir : kShcneDelete, DevicePath(host), {}});
      }
    }
    if (n < static_cast<ssize_t>(sizeof buffer) / 2) break;
  }
  // What was moved out of the store is gone from it.
  for (auto& [cookie, path] : movedFrom) changes.push_back({kShcneDelete, path, {}});
  return changes;
}

std::vector<FileChange> StoreWatcher::CheckCard() {
  std::vector<FileChange> changes;
  Device* device = Device::Current();
  if (device == nullptr) return changes;
  std::string card = device->Settings().cardFolder;
  if (cardKnown_ && card != card_) {
    if (!card_.empty()) changes.push_back({kShcneDriveRemoved, u"\\Storage Card", {}});
    if (!card.empty()) changes.push_back({kShcneDriveAdd, u"\\Storage Card", {}});
  }
  cardKnown_ = true;
  card_ = card;
  return changes;
}

}  // namespace handset::shell
