// The tray's and the bubbles' rules.
#include "TrayAndBubbles.h"

#include <algorithm>
#include <cstdlib>

#include "handset/Dialog.h"
#include "handset/Text.h"
#include "handset/Window.h"
#include "handset/internal/WindowInspection.h"

namespace handset::shell {

// Keeps the programs' tray icons in the order they were added and their bubbles from oldest to
// newest, and turns taps on them into commands. Requests from programs change the two lists; Tap
// and TapAt only return the window message a tap stands for, and the caller has to post it.
// Positions are not stored: they are worked out from the screen width, an icon's index and the
// icon count, and the same functions serve the hit tests and the reported state, so both agree on
// where things lie. Deadlines take effect only when Expire is called.
bool TrayAndBubbles::Tray(ProcessId pid, const protocol::shell::Tray& m) {
  auto it = std::find_if(tray_.begin(), tray_.end(), [&](const TrayIcon& t) { return t.handle == m.handle && t.id == m.id; });
  // An "add" for an existing window and number, a "modify" or "delete" for a missing one, and an
  // unknown action all fall through to the final false and change nothing.
  if (m.action == "add" && it == tray_.end()) {
    TrayIcon icon;
    icon.pid = pid;
    icon.handle = m.handle;
    icon.id = m.id;
    if (m.callback) icon.callback = *m.callback;
    if (m.icon) icon.icon = *m.icon;
    if (m.tip) icon.tip = Utf16ToUtf8(*m.tip);
    tray_.push_back(std::move(icon));
    return true;
  }
  if (m.action == "modify" && it != tray_.end()) {
    // A field the request leaves out keeps its earlier value, so a program can change the tip
    // alone.
    if (m.callback) it->callback = *m.callback;
    if (m.icon) it->icon = *m.icon;
    if (m.tip) it->tip = Utf16ToUtf8(*m.tip);
    return true;
  }
  if (m.action == "delete" && it != tray_.end()) {
    tray_.erase(it);
    return true;
  }
  return false;
}

void TrayAndBubbles::Notify(ProcessId pid, const protocol::shell::Notify& m, Clock::time_point now) {
  Bubble b;
  b.pid = pid;
  b.clsid = m.clsid;
  b.id = m.id;
  b.sink = m.sink.value_or(std::string());
  b.title = Utf16ToUtf8(m.title);
  b.html = Utf16ToUtf8(m.html);
  // The buttons are taken from the markup once, here; both kinds of tap and the layout then work
  // from this list.
  b.buttons = BubbleButtons(b.html);
  // A duration of 0 leaves the deadline unset, and Expire then never removes the bubble. With 5,
  // it goes at the first Expire call 5 seconds or more after `now`.
  if (m.duration != 0) b.expires = now + std::chrono::seconds(m.duration);
  // The old bubble is erased instead of overwritten in place, so a replacement goes to the end of
  // the list and counts as the newest.
  bubbles_.erase(std::remove_if(bubbles_.begin(), bubbles_.end(),
                                [&](const Bubble& o) { return o.pid == b.pid && o.clsid == b.clsid && o.id == b.id; }),
                 bubbles_.end());
  bubbles_.push_back(std::move(b));
}

bool TrayAndBubbles::Unnotify(ProcessId pid, const std::string& clsid, uint32_t id) {
  size_t before = bubbles_.size();
  bubbles_.erase(std::remove_if(bubbles_.begin(), bubbles_.end(),
                                [&](const Bubble& o) { return o.pid == pid && o.clsid == clsid && o.id == id; }),
                 bubbles_.end());
  // Notify keeps at most one bubble per program, class and number, so a changed size means that
  // exactly that one was removed.
  return bubbles_.size() != before;
}

void TrayAndBubbles::RemoveProgram(ProcessId pid) {
  tray_.erase(std::remove_if(tray_.begin(), tray_.end(), [&](const TrayIcon& t) { return t.pid == pid; }), tray_.end());
  bubbles_.erase(std::remove_if(bubbles_.begin(), bubbles_.end(), [&](const Bubble& b) { return b.pid == pid; }),
                 bubbles_.end());
}

void TrayAndBubbles::Expire(Clock::time_point now) {
  bubbles_.erase(
      std::remove_if(bubbles_.begin(), bubbles_.end(), [&](const Bubble& b) { return b.expires && now >= *b.expires; }),
      bubbles_.end());
}

std::optional<TrayAndBubbles::Command> TrayAndBubbles::Tap(const std::string& t) {
  // Text with this prefix is matched against icons only; when no icon has the number, bubble
  // labels are not tried.
  if (t.rfind("tray:", 0) == 0) {
    uint32_t id = static_cast<uint32_t>(std::strtoul(t.c_str() + 5, nullptr, 10));
    for (const TrayIcon& icon : tray_) {
      // Numbers are unique only within a window, so of two icons with the same number the one
      // added first answers.
      if (icon.id == id) return Command{icon.handle, icon.callback, icon.id, kWmLButtonDown};
    }
    return std::nullopt;
  }
  // Walking backwards lets the newest bubble win when several have a button with the same label or
  // command.
  for (auto it = bubbles_.rbegin(); it != bubbles_.rend(); ++it) {
    for (const BubbleButton& button : it->buttons) {
      if (button.label != t && ("cmd:" + std::to_string(button.command)) != t) continue;
      // The command copies the sink before the erase below destroys the bubble that holds it.
      Command command{it->sink, kWmCommand, button.command, 0};
      // A reverse iterator's base() lies one element past the one it refers to, so it is advanced
      // first: for the last of three bubbles, base() is the end, while next(it).base() is index 2.
      bubbles_.erase(std::next(it).base());
      return command;
    }
  }
  return std::nullopt;
}

namespace {

constexpr int kClockWidth = 40;
constexpr int kTrayIconWidth = 20;
constexpr int kBubbleMargin = 6;
constexpr int kBubbleTop = kTitleBarHeight + 4;
constexpr int kBubbleCaptionHeight = 18;
constexpr int kBubbleBodyHeight = 120;
constexpr int kBubbleButtonRow = 30;

}  // namespace

Rect TrayAndBubbles::ClockRect(int width) { return Rect{width - kClockWidth, 0, width, kTitleBarHeight}; }

Rect TrayAndBubbles::TrayIconRect(size_t index, size_t count, int width) {
  // The last icon stands next to the clock and earlier ones to its left. At width 240 with two
  // icons, index 1 spans 180 to 200 and index 0 spans 160 to 180. `index` must be below `count`,
  // or the unsigned subtraction wraps.
  const int right = width - kClockWidth - static_cast<int>(count - 1 - index) * kTrayIconWidth;
  return Rect{right - kTrayIconWidth, 2, right, kTitleBarHeight - 2};
}

Rect TrayAndBubbles::DoneRect(size_t trayCount, int width) {
  // With two icons at width 240 the button spans 124 to 156, four pixels short of the leftmost
  // icon.
  const int right = width - kClockWidth - static_cast<int>(trayCount) * kTrayIconWidth - 4;
  return Rect{right - 32, 3, right, kTitleBarHeight - 3};
}

// The box depends on the width alone, not on the bubble's content, so all bubbles lie exactly on
// top of each other.
TrayAndBubbles::BubbleLayout TrayAndBubbles::LayOut(const Bubble& b, int width) {
  BubbleLayout l;
  l.box = Rect{kBubbleMargin, kBubbleTop, width - kBubbleMargin,
               kBubbleTop + kBubbleCaptionHeight + kBubbleBodyHeight + kBubbleButtonRow};
  // The buttons stand in a row at the bottom, the last one at the right.
  int right = l.box.right - 6;
  l.buttons.resize(b.buttons.size());
  // The test decrements after comparing, so the unsigned index runs from the last button down to 0
  // and a bubble without buttons skips the loop.
  for (size_t i = b.buttons.size(); i-- > 0;) {
    // A label 40 pixels wide gives a button of 60; one of 20 would give 40 and is raised to 48.
    const int w = std::max(48, windows::ScreenTextWidth(Utf8ToUtf16(b.buttons[i].label)) + 20);
    l.buttons[i] = Rect{right - w, l.box.bottom - kBubbleButtonRow + 3, right, l.box.bottom - 3};
    right -= w + 6;
  }
  return l;
}

std::optional<TrayAndBubbles::Command> TrayAndBubbles::TapAt(Point at, int width, bool* taken) {
  *taken = false;
  // Since the boxes coincide, only the newest bubble receives taps; the one beneath can be reached
  // once it has closed.
  for (auto it = bubbles_.rbegin(); it != bubbles_.rend(); ++it) {
    const BubbleLayout l = LayOut(*it, width);
    if (!windows::Contains(l.box, at)) continue;
    *taken = true;
    for (size_t i = 0; i < l.buttons.size(); ++i) {
      if (!windows::Contains(l.buttons[i], at)) continue;
      Command command{it->sink, kWmCommand, it->buttons[i].command, 0};
      bubbles_.erase(std::next(it).base());
      return command;
    }
    // `taken` is already true here, which keeps the caller from passing the tap on to the home
    // screen or title bar.
    return std::nullopt;
  }
  for (size_t i = 0; i < tray_.size(); ++i) {
    if (!windows::Contains(TrayIconRect(i, tray_.size(), width), at)) continue;
    *taken = true;
    return Command{tray_[i].handle, tray_[i].callback, tray_[i].id, kWmLButtonDown};
  }
  return std::nullopt;
}

// Tests the same areas as TapAt but changes nothing, so a press can be claimed without closing a
// bubble.
bool TrayAndBubbles::Covers(Point at, int width) const {
  for (const Bubble& b : bubbles_)
    if (windows::Contains(LayOut(b, width).box, at)) return true;
  for (size_t i = 0; i < tray_.size(); ++i)
    if (windows::Contains(TrayIconRect(i, tray_.size(), width), at)) return true;
  return false;
}

JsonValue TrayAndBubbles::TrayState(int width) const {
  JsonValue tray = JsonValue::Array();
  for (size_t i = 0; i < tray_.size(); ++i) {
    const TrayIcon& icon = tray_[i];
    JsonValue t = JsonValue::Object();
    t["id"] = icon.id;
    t["pid"] = static_cast<unsigned long long>(icon.pid);
    t["tip"] = icon.tip;
    t["icon"] = icon.icon;
    t["rect"] = windows::RectValue(TrayIconRect(i, tray_.size(), width));
    tray.Push(std::move(t));
  }
  return tray;
}

JsonValue TrayAndBubbles::BubbleState(int width) const {
  JsonValue bubbles = JsonValue::Array();
  // Bubbles are listed oldest first, so the last entry is the one that taps reach.
  for (const Bubble& b : bubbles_) {
    const BubbleLayout l = LayOut(b, width);
    JsonValue v = JsonValue::Object();
    v["title"] = b.title;
    v["html"] = b.html;
    v["body"] = BubbleBody(b.html);
    v["rect"] = windows::RectValue(l.box);
    JsonValue buttons = JsonValue::Array();
    for (size_t i = 0; i < b.buttons.size(); ++i) {
      const BubbleButton& button = b.buttons[i];
      JsonValue item = JsonValue::Object();
      item["command"] = button.command;
      item["text"] = button.label;
      item["rect"] = windows::RectValue(l.buttons[i]);
      buttons.Push(std::move(item));
    }
    v["buttons"] = std::move(buttons);
    bubbles.Push(std::move(v));
  }
  return bubbles;
}

}  // namespace handset::shell
