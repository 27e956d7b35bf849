// Every message between the programs, the handset command and the device's shell, on the
// shell's socket in the run folder (framing and encoding in Message.h).
//
// Where each is handled:
//   program → shell, window messages    platform/shell/ProgramMessages.cpp
//   program → shell, tray and bubbles   platform/shell/TrayMessages.cpp
//   program → shell, file changes       platform/shell/FileWatchMessages.cpp
//   command → shell, screen and input   platform/shell/CommandMessages.cpp
//   shell → program                     platform/window/ConnectionToShell.cpp
// Adding a message: declare it here, give it a row in the handler table of its receiver
// (ShellServer::Handlers in platform/shell/ShellServer.cpp, or ConnectionToShell::Routes).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Message.h"

#pragma GCC visibility push(default)

namespace handset::protocol::shell {

// ---- From a program to the shell -------------------------------------------------------

// The first message of a program's connection: who is connected.
struct Hello {
  static constexpr std::string_view kName = "hello";
  uint64_t pid = 0;
  std::u16string name;  // the program's file name
  static void Fields(auto& m, auto& f) {
    f("pid", m.pid);
    f("name", m.name);
  }
};

// What the program shows now: its windows, their controls, its menu (the description the
// window system makes).
struct Publish {
  static constexpr std::string_view kName = "publish";
  JsonValue screen;
  static void Fields(auto& m, auto& f) { f("screen", m.screen); }
};

// The program has handled an input step (Key, Tap, Touch, TypeText) and published its screen.
struct StepDone {
  static constexpr std::string_view kName = "done";
  uint64_t seq = 0;  // the step's
  bool matched = false;
  static void Fields(auto& m, auto& f) {
    f("seq", m.seq);
    f("matched", m.matched);
  }
};

// A top-level window of any program by class (any case) and title; either may be empty.
struct Find {
  static constexpr std::string_view kName = "find";
  std::u16string className;
  std::u16string title;
  static void Fields(auto& m, auto& f) {
    f("class", m.className);
    f("title", m.title);
  }
  struct Answer {
    std::optional<std::string> handle;  // absent when none
    std::optional<JsonValue> rect;      // [left, top, width, height]
    static void Fields(auto& m, auto& f) {
      f("handle", m.handle);
      f("rect", m.rect);
    }
  };
};

// Brings a window to the front. From a program: the shell puts its owner in front and
// tells the owner. From the shell: the program activates its window.
struct Front {
  static constexpr std::string_view kName = "front";
  std::string handle;
  static void Fields(auto& m, auto& f) { f("handle", m.handle); }
};

// A window message for a window of another program; the shell passes it to the owner.
struct Post {
  static constexpr std::string_view kName = "post";
  std::string handle;
  uint32_t message = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
  static void Fields(auto& m, auto& f) {
    f("handle", m.handle);
    f("message", m.message);
    f("wParam", m.wParam);
    f("lParam", m.lParam);
  }
};

// Adds, changes or removes a tray icon; fields that are absent stay as they were.
struct Tray {
  static constexpr std::string_view kName = "tray";
  std::string action;  // "add", "modify", "delete"
  std::string handle;  // the window that gets the callback message
  uint32_t id = 0;
  std::optional<uint32_t> callback;
  std::optional<JsonValue> icon;  // {"id", "file"} of the picture, null for none
  std::optional<std::u16string> tip;
  static void Fields(auto& m, auto& f) {
    f("action", m.action);
    f("handle", m.handle);
    f("id", m.id);
    f("callback", m.callback);
    f("icon", m.icon);
    f("tip", m.tip);
  }
  using Answer = Ok;  // false: add of an icon that exists, change or removal of one that does not
};

// Shows a notification bubble (or replaces the program's bubble of that class and number).
struct Notify {
  static constexpr std::string_view kName = "notify";
  uint32_t id = 0;
  std::string clsid;  // the class, as the text of its GUID
  uint32_t priority = 0;
  uint32_t duration = 0;  // seconds; 0 until removed
  std::optional<std::string> sink;  // the window that gets the buttons' commands
  std::u16string html;
  std::u16string title;
  JsonValue icon;
  static void Fields(auto& m, auto& f) {
    f("id", m.id);
    f("clsid", m.clsid);
    f("priority", m.priority);
    f("duration", m.duration);
    f("sink", m.sink);
    f("html", m.html);
    f("title", m.title);
    f("icon", m.icon);
  }
  using Answer = Ok;
};

// Removes the program's bubble of that class and number.
struct Unnotify {
  static constexpr std::string_view kName = "unnotify";
  std::string clsid;
  uint32_t id = 0;
  static void Fields(auto& m, auto& f) {
    f("clsid", m.clsid);
    f("id", m.id);
  }
  using Answer = Ok;  // false when there was none
};

// Subscribes a window to the store's changes (one subscription per window).
struct Watch {
  static constexpr std::string_view kName = "watch";
  std::string handle;
  uint32_t mask = 0;    // the kShcne… events wanted
  std::u16string dir;   // the folder watched; empty for the whole store
  bool recursive = true;
  static void Fields(auto& m, auto& f) {
    f("handle", m.handle);
    f("mask", m.mask);
    f("dir", m.dir);
    f("recursive", m.recursive);
  }
  using Answer = Ok;
};

struct Unwatch {
  static constexpr std::string_view kName = "unwatch";
  std::string handle;
  static void Fields(auto& m, auto& f) { f("handle", m.handle); }
  using Answer = Ok;  // false when the window had no subscription
};

// ---- From the handset command to the shell ---------------------------------------------

// The foreground screen.
struct Screen {
  static constexpr std::string_view kName = "screen";
  std::optional<bool> rects;  // the text gives where each control, row and item lies
  static void Fields(auto& m, auto& f) { f("rects", m.rects); }
  struct Answer {
    std::string text;  // as the text screen shows it
    JsonValue state;   // as the page gets it
    static void Fields(auto& m, auto& f) {
      f("text", m.text);
      f("state", m.state);
    }
  };
};

// Input for the foreground program: keys one after the other, then a tap, then a touch of
// the screen at a point, then typed text; answered once every step has been handled.
struct Input {
  static constexpr std::string_view kName = "input";
  std::vector<std::string> keys;  // key names
  std::optional<std::u16string> tap;
  std::optional<std::string> touch;  // "tap", "press", "move" or "release" at x, y
  std::optional<int64_t> x;
  std::optional<int64_t> y;
  std::optional<std::u16string> type;
  static void Fields(auto& m, auto& f) {
    f("keys", m.keys);
    f("tap", m.tap);
    f("touch", m.touch);
    f("x", m.x);
    f("y", m.y);
    f("type", m.type);
  }
  struct Answer {
    bool ok = false;
    std::optional<bool> matched;     // every step found what it was for
    std::optional<std::string> error;
    static void Fields(auto& m, auto& f) {
      f("ok", m.ok);
      f("matched", m.matched);
      f("error", m.error);
    }
  };
};

// Ends the shell.
struct Stop {
  static constexpr std::string_view kName = "stop";
  static void Fields(auto&, auto&) {}
  using Answer = Ok;
};

// ---- From the shell to a program -------------------------------------------------------
// (Front and Post above also go this way.)

// One input step for the program's screen; answered with StepDone of the same seq.
struct Key {
  static constexpr std::string_view kName = "key";
  uint64_t seq = 0;
  uint32_t key = 0;  // the virtual key
  static void Fields(auto& m, auto& f) {
    f("seq", m.seq);
    f("key", m.key);
  }
};
struct Tap {
  static constexpr std::string_view kName = "tap";
  uint64_t seq = 0;
  std::u16string text;  // what the tapped item shows
  static void Fields(auto& m, auto& f) {
    f("seq", m.seq);
    f("text", m.text);
  }
};
// A touch of the screen at a point (screen coordinates), for the window system's hit test.
struct Touch {
  static constexpr std::string_view kName = "touch";
  uint64_t seq = 0;
  std::string action;  // "tap", "press", "move", "release"
  int64_t x = 0;
  int64_t y = 0;
  static void Fields(auto& m, auto& f) {
    f("seq", m.seq);
    f("action", m.action);
    f("x", m.x);
    f("y", m.y);
  }
};
struct TypeText {
  static constexpr std::string_view kName = "type";
  uint64_t seq = 0;
  std::u16string text;
  static void Fields(auto& m, auto& f) {
    f("seq", m.seq);
    f("text", m.text);
  }
};

// A change of the store for a subscribed window.
struct FileChanged {
  static constexpr std::string_view kName = "filechange";
  std::string handle;
  uint32_t event = 0;  // one kShcne… code
  std::optional<std::u16string> item1;
  std::optional<std::u16string> item2;
  uint32_t attributes = 0;
  static void Fields(auto& m, auto& f) {
    f("handle", m.handle);
    f("event", m.event);
    f("item1", m.item1);
    f("item2", m.item2);
    f("attributes", m.attributes);
  }
};

// The window's subscription was ended by the shell: the program did not read its changes.
struct WatchEnded {
  static constexpr std::string_view kName = "watchended";
  std::string handle;
  static void Fields(auto& m, auto& f) { f("handle", m.handle); }
};

}  // namespace handset::protocol::shell

#pragma GCC visibility pop
