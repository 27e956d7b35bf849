// Tray icons, notification bubbles and icons: the program's side, sent to the shell.
#include "handset/Shell.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "handset/internal/protocol/ShellProtocol.h"
#include "handset/internal/ConnectionToShell.h"
#include "WindowSystem.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Resources.h"
#include "handset/internal/MessageQueue.h"

namespace handset {

// Turns calls about tray icons, notifications and file watches into messages to the shell, and
// brings the shell's file changes back to windows. Icon handles are looked up in a process-wide
// map under the window table's lock. Tray icons and watches that were sent successfully are also
// kept with the shell connection, which repeats them to a restarted shell. An incoming file change
// becomes a heap record whose address is posted to the watching window; it lives until
// ShellChangeNotifyFree is called with that address.
struct IconTag {};

namespace windows {
namespace {

struct IconObject {
  std::u16string file;
  int id;
  std::u16string module;  // the library whose folder holds the picture; empty: the program's
};
std::map<uintptr_t, IconObject>& Icons() {
  static auto* icons = new std::map<uintptr_t, IconObject>();
  return *icons;
}
// Handles are plain numbers, not addresses. Counting up from above zero keeps them apart from null
// and from handles already destroyed.
uintptr_t nextIcon = 0x10;

std::string GuidText(const Guid& g) {
  char buf[40];
  // The text takes 36 characters, 32 digits and 4 dashes, plus the terminator, so 40 is enough.
  std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.data1, g.data2, g.data3,
                g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return buf;
}

JsonValue IconValue(IconHandle icon) {
  std::lock_guard lock(WindowTable::Get().Lock());
  auto it = Icons().find(reinterpret_cast<uintptr_t>(icon));
  if (it == Icons().end()) return JsonValue();
  JsonValue v = JsonValue::Object();
  v["id"] = it->second.id;
  v["file"] = it->second.file;
  if (!it->second.module.empty()) v["module"] = it->second.module;
  return v;
}

}  // namespace

// The icons the shell shows for this program, as they are now, so that a shell that
// restarts gets them again.
void RememberTrayIcon(const protocol::shell::Tray& change) {
  static std::mutex lock;
  static auto* icons = new std::map<std::string, protocol::shell::Tray>();
  // Window and id together name an icon: handle 1a with id 3 gives tray:1a:3. The prefix keeps it
  // apart from the watch keys.
  const std::string key = "tray:" + change.handle + ":" + std::to_string(change.id);
  std::lock_guard guard(lock);
  if (change.action == "delete") {
    icons->erase(key);
    ForgetWithShell(key);
    return;
  }
  // A change to an icon that was never added is not kept, or a restarted shell would be told to
  // add it.
  if (change.action != "add" && icons->count(key) == 0) return;
  protocol::shell::Tray& icon = (*icons)[key];
  // An add replaces the whole record, while a modify overwrites only the fields it brings. After
  // an add with tip A and a modify with tip B, the kept request is one add with tip B.
  if (change.action == "add") icon = change;
  if (change.callback) icon.callback = change.callback;
  if (change.icon) icon.icon = change.icon;
  if (change.tip) icon.tip = change.tip;
  icon.action = "add";
  KeepWithShell(key, protocol::Encode(icon));
}

}  // namespace windows

namespace p = protocol::shell;

using namespace windows;

IconHandle LoadIcon(ModuleHandle instance, int iconId) {
  const PictureResource* p = FindPicture(instance, iconId);
  if (p == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  const std::u16string module = ModuleOfResource(p);
  std::lock_guard lock(WindowTable::Get().Lock());
  uintptr_t id = nextIcon++;
  Icons()[id] = IconObject{std::u16string(p->file), iconId, module};
  return reinterpret_cast<IconHandle>(id);
}

bool DestroyIcon(IconHandle icon) {
  std::lock_guard lock(WindowTable::Get().Lock());
  return Icons().erase(reinterpret_cast<uintptr_t>(icon)) > 0;
}

bool ShellNotifyIcon(uint32_t message, const NotifyIconData* data) {
  if (data == nullptr || (data->size != kNotifyIconDataSize && data->size != sizeof(NotifyIconData)) ||
      message > kNimDelete || data->window == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  p::Tray m;
  // Other values were rejected above, so what is neither add nor modify is a delete.
  m.action = message == kNimAdd ? "add" : message == kNimModify ? "modify" : "delete";
  m.handle = HandleText(data->window);
  m.id = data->id;
  // Fields without their flag stay unset, which lets a modify leave them as they were.
  if (data->flags & kNifMessage) m.callback = data->callbackMessage;
  if (data->flags & kNifIcon) m.icon = IconValue(data->icon);
  if (data->flags & kNifTip) m.tip = std::u16string(data->tip, StrLen(data->tip) < 64 ? StrLen(data->tip) : 63);
  if (!ShellSays(m)) {
    SetLastError(kErrorGeneric);
    return false;
  }
  RememberTrayIcon(m);
  return true;
}

uint32_t ShellNotificationAdd(const ShellNotification* n) {
  if (n == nullptr || (n->size != kShellNotificationSize && n->size != sizeof(ShellNotification))) return kEInvalidArg;
  p::Notify m;
  m.id = n->id;
  m.clsid = GuidText(n->clsid);
  m.priority = n->priority;
  m.duration = n->duration;
  if (n->sink) m.sink = HandleText(n->sink);
  if (n->html) m.html = n->html;
  if (n->title) m.title = n->title;
  m.icon = IconValue(n->icon);
  // Unlike a tray icon, a notification is not kept for a restarted shell.
  return ShellSays(m) ? kSOk : kEFail;
}

uint32_t ShellNotificationRemove(const Guid* clsid, uint32_t id) {
  if (clsid == nullptr) return kEInvalidArg;
  return ShellSays(p::Unnotify{GuidText(*clsid), id}) ? kSOk : kEFail;
}

}  // namespace handset

namespace handset {

namespace windows {
namespace {

// A delivered record with the texts it points to.
struct OwnedFileChange {
  FileChangeInfo info;
  std::u16string item1, item2;
  WindowHandle lostFor = nullptr;  // set on the record that tells `lostFor` of lost changes
};
// A window whose full queue could not take a change: whether the record telling it so
// waits for it still, and whether more were lost since that record went in.
struct LostChanges {
  bool told = false;
  bool lostSince = false;
};
std::mutex fileChangeLock;
std::map<const FileChangeInfo*, std::unique_ptr<OwnedFileChange>>& LiveFileChanges() {
  static auto* live = new std::map<const FileChangeInfo*, std::unique_ptr<OwnedFileChange>>();
  return *live;
}
std::map<WindowHandle, LostChanges>& LostChangesOf() {
  static auto* lost = new std::map<WindowHandle, LostChanges>();
  return *lost;
}

// Posts `record` to `sink`, a window of this process; `beyondLimit` also into a full queue.
bool Queue(WindowHandle sink, const FileChangeInfo* record, bool beyondLimit) {
  auto object = Object(sink);
  std::shared_ptr<MessageQueue> queue = object ? MessageQueue::Of(object->thread) : nullptr;
  return queue && queue->Post(Message{sink, kWmFileChangeInfo, 0, reinterpret_cast<intptr_t>(record), 0}, beyondLimit);
}

std::unique_ptr<OwnedFileChange> RecordOf(const protocol::shell::FileChanged& m) {
  auto change = std::make_unique<OwnedFileChange>();
  change->info.eventId = m.event;
  change->info.attributes = m.attributes;
  if (m.item1) {
    change->item1 = *m.item1;
    change->info.item1 = change->item1.c_str();
  }
  if (m.item2) {
    change->item2 = *m.item2;
    change->info.item2 = change->item2.c_str();
  }
  return change;
}

// Tells `sink` that changes it should have had were lost: one record of the store's root
// that the window must look through again, queued beyond its queue's limit, so a window
// that lost thousands gets it once. Under fileChangeLock.
void TellLostChanges(WindowHandle sink) {
  LostChanges& lost = LostChangesOf()[sink];
  if (lost.told) {
    lost.lostSince = true;
    return;
  }
  protocol::shell::FileChanged m;
  m.event = kShcneUpdateDir;
  m.item1 = u"\\";
  m.attributes = kAttrDirectory;
  std::unique_ptr<OwnedFileChange> change = RecordOf(m);
  change->lostFor = sink;
  const FileChangeInfo* record = &change->info;
  LiveFileChanges()[record] = std::move(change);
  if (Queue(sink, record, true)) {
    lost = LostChanges{true, false};
  } else {
    LiveFileChanges().erase(record);  // the window's queue is gone
    LostChangesOf().erase(sink);
  }
}

}  // namespace

void DeliverSubscriptionEnded(const protocol::shell::WatchEnded& m) {
  protocol::shell::FileChanged ended;
  ended.handle = m.handle;
  ended.event = kShcneSubscriptionEnded;
  // Dropped first, so that a restarted shell is not asked for a watch that has ended.
  ForgetWithShell("watch:" + m.handle);
  DeliverFileChange(ended);
}

void DeliverFileChange(const protocol::shell::FileChanged& m) {
  WindowHandle sink = HandleFromText(m.handle);
  if (!IsWindow(sink)) return;
  std::unique_ptr<OwnedFileChange> change = RecordOf(m);
  const FileChangeInfo* record = &change->info;
  std::lock_guard lock(fileChangeLock);
  LiveFileChanges()[record] = std::move(change);
  // The end of a subscription comes once per subscription and must reach the window, which
  // would otherwise never ask again.
  if (Queue(sink, record, m.event == kShcneSubscriptionEnded)) return;
  LiveFileChanges().erase(record);
  TellLostChanges(sink);
}

}  // namespace windows

bool ShellChangeNotifyRegister(WindowHandle sink, const FileChangeNotifyEntry* entry) {
  if (!IsWindow(sink) || entry == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  p::Watch m{HandleText(sink), entry->eventMask, entry->watchDir ? std::u16string(entry->watchDir) : std::u16string(),
             entry->recursive};
  if (!ShellSays(m)) {
    SetLastError(kErrorGeneric);
    return false;
  }
  // The key holds only the window, so a second registration for the same window replaces the first
  // one kept.
  KeepWithShell("watch:" + m.handle, protocol::Encode(m));
  return true;
}

bool ShellChangeNotifyDeregister(WindowHandle sink) {
  // Forgotten even if the message below fails, so the watch is not requested again on a later
  // connection.
  ForgetWithShell("watch:" + HandleText(sink));
  return ShellSays(p::Unwatch{HandleText(sink)});
}

void ShellChangeNotifyFree(const FileChangeInfo* info) {
  std::lock_guard lock(fileChangeLock);
  auto it = windows::LiveFileChanges().find(info);
  if (it == windows::LiveFileChanges().end()) return;
  const WindowHandle lostFor = it->second->lostFor;
  windows::LiveFileChanges().erase(it);
  if (lostFor == nullptr) return;
  // The window has had the news; what it lost while it had them is told anew.
  auto lost = windows::LostChangesOf().find(lostFor);
  if (lost == windows::LostChangesOf().end()) return;
  const bool again = lost->second.lostSince;
  windows::LostChangesOf().erase(lost);
  if (again && IsWindow(lostFor)) windows::TellLostChanges(lostFor);
}

}  // namespace handset
