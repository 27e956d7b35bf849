// Watching the store with inotify and turning what the host reports into the handset's
// file-change events.
#include "StoreWatcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <system_error>

#include "handset/Device.h"
#include "handset/FaultInjection.h"
#include "handset/FileStore.h"
#include "handset/internal/HostPaths.h"
#include "handset/Shell.h"
#include "handset/internal/HostAttributes.h"
#include "handset/internal/HostCalls.h"

namespace handset::shell {

namespace {

constexpr uint32_t kMask = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_ONLYDIR |
                           IN_DONT_FOLLOW | IN_EXCL_UNLINK;

bool IsHex(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

bool StoreWatcher::IsAtomicWriteTemporary(std::string_view name) {
  // The file store writes a whole file under "." + a form of its name + ".tmp" + hex
  // digits beside it and renames it into place.
  if (name.size() < 6 || name[0] != '.') return false;
  size_t tmp = name.rfind(".tmp");
  return tmp != std::string_view::npos && tmp > 0 && IsHex(name.substr(tmp + 4));
}

uint32_t StoreWatcher::AttributesOf(const std::filesystem::path& host) {
  struct stat st;
  return ::lstat(host.c_str(), &st) == 0 ? filestore::AttributesOf(st) : 0;
}

StoreWatcher::~StoreWatcher() {
  if (fd_ >= 0) host::Close(fd_);
}

bool StoreWatcher::Start(const std::filesystem::path& store) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return false;
  store_ = store;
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

void StoreWatcher::ReportContents(const std::filesystem::path& folder, bool mayBeOpen, std::vector<FileChange>& changes) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_symlink(ec)) continue;
    if (it->is_directory(ec)) {
      changes.push_back({kShcneMkdir, DevicePath(it->path()), {}, kAttrDirectory});
      ReportContents(it->path(), mayBeOpen, changes);
    } else if (it->is_regular_file(ec) && !IsAtomicWriteTemporary(it->path().filename().string())) {
      changes.push_back({kShcneCreate, DevicePath(it->path()), {}, AttributesOf(it->path())});
      if (mayBeOpen) created_.insert(it->path());
    }
  }
}

std::u16string StoreWatcher::DevicePath(const std::filesystem::path& host) const {
  return DevicePathOf(host).value_or(std::u16string());
}

std::vector<FileChange> StoreWatcher::Read() {
  std::vector<FileChange> changes;
  struct MovedFrom {
    std::u16string path;
    bool temporary;
  };
  std::map<uint32_t, MovedFrom> movedFrom;
  bool lost = false;
  alignas(inotify_event) char buffer[64 * 1024];
  for (int waits = 0;;) {
    ssize_t n = host::Read(fd_, buffer, sizeof buffer);
    if (n <= 0) {
      // The two halves of a move are queued one after the other; a read may fall between
      // them. A half without its other is given a moment before it counts as unmatched.
      pollfd p{fd_, POLLIN, 0};
      if (movedFrom.empty() || waits++ >= 2 || ::poll(&p, 1, 5) <= 0) break;
      continue;
    }
    // A test can have the queue overflow: what this read returned never reaches the shell.
    if (faults::ShouldFail(faults::HostCall::kChangeQueue)) {
      lost = true;
      continue;
    }
    for (char* p = buffer; p < buffer + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      p += sizeof(inotify_event) + e->len;
      if (e->mask & IN_Q_OVERFLOW) {
        lost = true;
        continue;
      }
      if (e->mask & IN_IGNORED) {
        watches_.erase(e->wd);
        continue;
      }
      auto folder = watches_.find(e->wd);
      if (folder == watches_.end() || e->len == 0) continue;
      std::filesystem::path host = folder->second / e->name;
      const bool isDir = (e->mask & IN_ISDIR) != 0;
      // The file store's own temporary files are not the store's content: the file shows
      // when the finished temporary file is renamed to its name.
      const bool temporary = !isDir && IsAtomicWriteTemporary(e->name);
      if (e->mask & IN_CREATE) {
        if (isDir) {
          AddTree(host);
          changes.push_back({kShcneMkdir, DevicePath(host), {}, kAttrDirectory});
          // What was put into the folder before it was watched is reported now; a file
          // still being written is reported again once it is closed.
          ReportContents(host, true, changes);
        } else if (!temporary) {
          created_.insert(host);
        }
      } else if (e->mask & IN_CLOSE_WRITE) {
        // A new file counts as created once its writer has closed it, so that whoever
        // looks at it sees its content. Every later close of a writer says the file was
        // written again: a file made empty and filled afterwards, or rewritten in place,
        // shows its new content there.
        if (created_.erase(host)) {
          changes.push_back({kShcneCreate, DevicePath(host), {}, AttributesOf(host)});
        } else if (!isDir && !temporary) {
          changes.push_back({kShcneUpdateItem, DevicePath(host), {}, AttributesOf(host)});
        }
      } else if (e->mask & IN_MOVED_FROM) {
        created_.erase(host);
        movedFrom[e->cookie] = {DevicePath(host), temporary};
      } else if (e->mask & IN_MOVED_TO) {
        if (isDir) AddTree(host);
        auto from = movedFrom.find(e->cookie);
        uint32_t attributes = AttributesOf(host);
        if (from != movedFrom.end() && !from->second.temporary) {
          changes.push_back({kShcneRenameItem, from->second.path, DevicePath(host), attributes});
        } else if (!temporary) {
          // Moved in from outside the store, or a finished write put in place.
          changes.push_back({isDir ? kShcneMkdir : kShcneCreate, DevicePath(host), {}, attributes});
          if (isDir) ReportContents(host, false, changes);
        }
        if (from != movedFrom.end()) movedFrom.erase(from);
      } else if (e->mask & IN_DELETE) {
        created_.erase(host);
        if (!temporary) changes.push_back({isDir ? kShcneRmdir : kShcneDelete, DevicePath(host), {}, 0});
      }
    }
    waits = 0;
  }
  // What was moved out of the store is gone from it.
  for (auto& [cookie, from] : movedFrom) {
    if (!from.temporary) changes.push_back({kShcneDelete, from.path, {}, 0});
  }
  if (lost) {
    // The folders made or moved in while changes were lost are not watched yet, and a
    // renamed one is known under its old name: every folder is added again (a folder
    // watched already keeps its watch and takes its present name). The files whose first
    // close was lost are reported as written again when they are closed.
    created_.clear();
    AddTree(store_);
    changes.push_back({kShcneUpdateDir, u"\\", {}, kAttrDirectory});
  }
  return changes;
}

std::vector<FileChange> StoreWatcher::CheckCard() {
  std::vector<FileChange> changes;
  Device* device = Device::Current();
  if (device == nullptr) return changes;
  std::string card = device->Settings().cardFolder;
  if (cardKnown_ && card != card_) {
    if (!card_.empty()) changes.push_back({kShcneDriveRemoved, u"\\Storage Card", {}, 0});
    if (!card.empty()) changes.push_back({kShcneDriveAdd, u"\\Storage Card", {}, kAttrDirectory});
  }
  cardKnown_ = true;
  card_ = card;
  return changes;
}

}  // namespace handset::shell
