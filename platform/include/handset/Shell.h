// The shell's services for programs: tray icons, notification bubbles and icons.
//
// The shell is a device program (\Windows\shell32.exe). A program reaches it over the
// device's run folder; without a running shell these calls fail and nothing is shown.
#pragma once
#include <cstdint>
#include <string_view>

#include "handset/Program.h"
#include "handset/Window.h"

#pragma GCC visibility push(default)

namespace handset {

// An icon: one picture resource of a module.
struct IconTag;
using IconHandle = IconTag*;
// Null (kErrorInvalidParameter) when the module has no picture with that identifier.
IconHandle LoadIcon(ModuleHandle instance, int iconId);
bool DestroyIcon(IconHandle icon);

// Tray icons. The record is the handset's; its size field says 152.
constexpr uint32_t kNimAdd = 0;
constexpr uint32_t kNimModify = 1;
constexpr uint32_t kNimDelete = 2;
constexpr uint32_t kNifMessage = 0x1;
constexpr uint32_t kNifIcon = 0x2;
constexpr uint32_t kNifTip = 0x4;
constexpr uint32_t kNotifyIconDataSize = 152;
struct NotifyIconData {
  uint32_t size = kNotifyIconDataSize;
  WindowHandle window = nullptr;  // receives the callback message
  uint32_t id = 0;
  uint32_t flags = 0;
  uint32_t callbackMessage = 0;   // sent with wParam the id and lParam kWmLButtonDown on a tap
  IconHandle icon = nullptr;
  char16_t tip[64] = {};
};
// False (last error set) when no shell runs, the record is not valid, or (add) the icon
// exists already / (modify, delete) it does not.
bool ShellNotifyIcon(uint32_t message, const NotifyIconData* data);

// Notification bubbles. Their text is HTML; a button named "cmd:N" sends kWmCommand N to
// the sink window and closes the bubble. The record is the handset's; its size says 56.
struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};
  bool operator==(const Guid&) const = default;
};
constexpr uint32_t kShnpError = 0x1B2;
constexpr uint32_t kShnpInform = 0x1B1;
constexpr uint32_t kShellNotificationSize = 56;
struct ShellNotification {
  uint32_t size = kShellNotificationSize;
  uint32_t id = 0;
  uint32_t priority = kShnpInform;
  uint32_t duration = 0;  // seconds; 0 shows it until it is removed
  IconHandle icon = nullptr;
  uint32_t flags = 0;
  Guid clsid;
  WindowHandle sink = nullptr;
  const char16_t* html = nullptr;
  const char16_t* title = nullptr;
  intptr_t param = 0;
};
constexpr uint32_t kSOk = 0;
constexpr uint32_t kEFail = 0x80004005;
constexpr uint32_t kEInvalidArg = 0x80070057;
// kSOk, or kEFail when no shell runs, kEInvalidArg for a record that is not valid.
uint32_t ShellNotificationAdd(const ShellNotification* notification);
// Removes the bubble of this program with that class and number; kEFail when none.
uint32_t ShellNotificationRemove(const Guid* clsid, uint32_t id);

// File-change notifications: the shell watches the store and sends kWmFileChangeInfo
// to each subscribed window, lParam a FileChangeInfo that the receiver releases with
// ShellChangeNotifyFree once it has handled it.
constexpr uint32_t kWmFileChangeInfo = 0x8101;
constexpr uint32_t kShcneRenameItem = 0x00000001;  // item 1 the old path, item 2 the new one
constexpr uint32_t kShcneCreate = 0x00000002;      // a file was created (and written)
constexpr uint32_t kShcneDelete = 0x00000004;
constexpr uint32_t kShcneMkdir = 0x00000008;
constexpr uint32_t kShcneRmdir = 0x00000010;
constexpr uint32_t kShcneDriveRemoved = 0x00000080;
constexpr uint32_t kShcneDriveAdd = 0x00000100;   // item 1 the root of the new drive
// The contents of a folder (item 1, "\" for the whole store) changed in ways that were not
// reported one by one: the shell lost changes. It reaches every subscription, whatever its
// folder and events, so that each subscriber can look again at what it watches.
constexpr uint32_t kShcneUpdateDir = 0x00001000;
// An existing file was written again (item 1), reported when a writer closes it.
constexpr uint32_t kShcneUpdateItem = 0x00002000;
constexpr uint32_t kShcneAllEvents = 0x7FFFFFFF;
// Not a change: the shell ended the window's subscription because the program left its
// changes unread; the items are null. Register again to go on.
constexpr uint32_t kShcneSubscriptionEnded = 0x80000000;
struct FileChangeInfo {
  uint32_t size = sizeof(FileChangeInfo);
  uint32_t eventId = 0;
  uint32_t flags = 0;
  const char16_t* item1 = nullptr;  // device paths, or null
  const char16_t* item2 = nullptr;
  uint32_t attributes = 0;
};
struct FileChangeNotifyEntry {
  uint32_t eventMask = kShcneAllEvents;
  const char16_t* watchDir = nullptr;  // null: the whole store
  bool recursive = true;
};
// Subscribes `sink` (one subscription per window; a second replaces the first). False
// when no shell runs.
bool ShellChangeNotifyRegister(WindowHandle sink, const FileChangeNotifyEntry* entry);
bool ShellChangeNotifyDeregister(WindowHandle sink);
// Releases a record the receiver got; a pointer that is no live record is left alone.
void ShellChangeNotifyFree(const FileChangeInfo* info);

}  // namespace handset

#pragma GCC visibility pop
