// The home screen's rows, input and state.
#include "HomeScreen.h"

#include <algorithm>
#include <cstdio>

#include "handset/Dialog.h"
#include "handset/FileStore.h"
#include "handset/Shell.h"
#include "handset/Text.h"
#include "handset/Window.h"
#include "handset/internal/WindowInspection.h"

namespace handset::shell {

namespace {

// Whether `path` is `folder` or lies below it, without regard to case.
bool AtOrBelow(std::u16string_view path, std::u16string_view folder) {
  if (path.size() < folder.size() || !EqualsNoCase(path.substr(0, folder.size()), folder)) return false;
  return path.size() == folder.size() || path[folder.size()] == u'\\' || folder.ends_with(u'\\');
}

std::string DateText(const LocalTime& t) {
  static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %u %s %u", kDays[t.dayOfWeek % 7], static_cast<unsigned>(t.day),
                kMonths[(t.month + 11) % 12], static_cast<unsigned>(t.year));
  return buf;
}

std::string TimeText(const LocalTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u:%02u", static_cast<unsigned>(t.hour % 24), static_cast<unsigned>(t.minute % 60));
  return buf;
}

// The rectangle at x, y of w by h pixels as the screen's state holds it.
JsonValue Rect(int x, int y, int w, int h) { return windows::RectValue(handset::Rect{x, y, x + w, y + h}); }

std::string RowsText(const JsonValue& rows, const std::string& indent) {
  std::string out;
  for (const JsonValue& row : rows.Items()) {
    std::string line = indent + (row["selected"].AsBool() ? "> " : "  ");
    if (row.Has("number")) line += std::to_string(row["number"].AsInt()) + " ";
    line += row["name"].AsString();
    if (row["kind"].AsString() == "folder") line += " >>";
    if (row["grayed"].AsBool()) line += " (grayed)";
    out += line + "\n";
  }
  return out;
}

}  // namespace

HomeScreen::HomeScreen(bool pocketPc, std::u16string root) : pocketPc_(pocketPc), root_(std::move(root)) {}

std::u16string HomeScreen::Folder() const {
  std::u16string path = root_;
  for (const std::u16string& name : folders_) path += u"\\" + name;
  return path;
}

void HomeScreen::Reload() {
  std::u16string selectedPath;
  if (selected_ >= 0 && static_cast<size_t>(selected_) < rows_.size()) selectedPath = rows_[selected_].path;
  while (!folders_.empty()) {
    uint32_t attributes = GetFileAttributes(Folder());
    if (attributes != kInvalidAttributes && (attributes & kAttrDirectory) && !(attributes & kAttrReparsePoint)) break;
    selectedPath = Folder();
    folders_.pop_back();
  }
  rows_ = ReadStartMenuFolder(Folder());
  auto same = std::find_if(rows_.begin(), rows_.end(),
                           [&](const StartMenuEntry& e) { return EqualsNoCase(e.path, selectedPath); });
  if (same != rows_.end()) selected_ = static_cast<int>(same - rows_.begin());
  selected_ = std::clamp(selected_, 0, std::max(0, static_cast<int>(rows_.size()) - 1));
}

bool HomeScreen::Affects(const FileChange& change) const {
  if (change.event & (kShcneUpdateDir | kShcneUpdateItem | kShcneDriveAdd | kShcneDriveRemoved)) return true;
  for (const std::u16string* item : {&change.item1, &change.item2}) {
    if (item->empty()) continue;
    if (AtOrBelow(*item, root_) || AtOrBelow(root_, *item)) return true;
    for (const StartMenuEntry& e : rows_) {
      if (e.shortcut && AtOrBelow(e.shortcut->target, *item)) return true;
    }
  }
  return false;
}

const StartMenuEntry* HomeScreen::RowStarting(std::u16string_view program) const {
  for (const StartMenuEntry& e : rows_) {
    if (e.shortcut && EqualsNoCase(e.shortcut->target, program)) return &e;
  }
  return nullptr;
}

HomeScreen::Outcome HomeScreen::Choose(size_t index) {
  if (index >= rows_.size()) return {true, std::nullopt};
  selected_ = static_cast<int>(index);
  const StartMenuEntry& e = rows_[index];
  if (e.folder) {
    folders_.push_back(e.path.substr(e.path.find_last_of(u'\\') + 1));
    selected_ = 0;
    Reload();
    return {true, std::nullopt};
  }
  // A shortcut to a program that is not there does nothing.
  if (!e.available || !e.shortcut) return {true, std::nullopt};
  Launch launch{e.shortcut->target, e.shortcut->arguments};
  if (menuOpen_) menuOpen_ = false;
  return {true, launch};
}

HomeScreen::Outcome HomeScreen::Up() {
  if (folders_.empty()) {
    // Back at the top closes the Start menu; the home screen itself has nothing above it.
    if (menuOpen_) {
      menuOpen_ = false;
      return {true, std::nullopt};
    }
    return {false, std::nullopt};
  }
  selected_ = 0;
  rows_.clear();
  const std::u16string left = Folder();
  folders_.pop_back();
  rows_ = ReadStartMenuFolder(Folder());
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (EqualsNoCase(rows_[i].path, left)) selected_ = static_cast<int>(i);
  }
  return {true, std::nullopt};
}

HomeScreen::Outcome HomeScreen::Key(uint32_t key, bool shown) {
  if (!ListShown(shown)) return {};
  const int last = static_cast<int>(rows_.size()) - 1;
  switch (key) {
    case kVkUp:
      if (selected_ > 0) --selected_;
      return {true, std::nullopt};
    case kVkDown:
      if (selected_ < last) ++selected_;
      return {true, std::nullopt};
    case kVkReturn:
    case kVkTSoft1:
      return Choose(static_cast<size_t>(selected_));
    case kVkTBack:
    case kVkTSoft2:
      return Up();
  }
  if (key >= '1' && key <= '9') {
    size_t index = key - '1';
    if (index < rows_.size()) return Choose(index);
  }
  // The Start menu keeps the keys it has no use for from the program behind it.
  return {menuOpen_, std::nullopt};
}

HomeScreen::Outcome HomeScreen::Tap(std::u16string_view text, bool shown) {
  if (pocketPc_ && text == kStart) {
    menuOpen_ = !menuOpen_;
    if (menuOpen_) {
      folders_.clear();
      selected_ = 0;
      Reload();
    }
    return {true, std::nullopt};
  }
  if (!ListShown(shown)) return {};
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].name == text) return Choose(i);
  }
  if (!pocketPc_ && text == kOpen) return Choose(static_cast<size_t>(selected_));
  if (!pocketPc_ && text == kBack && !folders_.empty()) return Up();
  // A tap on anything else closes the Start menu and goes on to what it shows.
  menuOpen_ = false;
  return {};
}

HomeScreen::Outcome HomeScreen::TapAt(int x, int y, bool shown, ScreenSize screen) {
  auto inside = [&](const JsonValue& r) {
    const std::optional<handset::Rect> rect = windows::RectFromValue(r);
    return rect && windows::Contains(*rect, Point{x, y});
  };
  if (pocketPc_ && y >= 0 && y < kTitleBarHeight && x >= 0 && x < kStartWidth) return Tap(kStart, shown);
  if (!ListShown(shown)) return {};
  const JsonValue state = pocketPc_ ? StartMenuState(screen) : Window({}, LocalTime{}, screen);
  const JsonValue& rows = state["rows"];
  for (size_t i = 0; i < rows.Size(); ++i)
    if (inside(rows[i]["rect"])) return Choose(i);
  if (pocketPc_) {
    if (inside(state["rect"])) return {true, std::nullopt};
    // Beside the menu: it closes, and the tap goes on to what it shows.
    menuOpen_ = false;
    return {};
  }
  // The soft keys: Open on the left, Back (in a folder) on the right.
  if (y >= screen.height - kSoftKeyBarHeight) {
    if (x < screen.width / 2) return Choose(static_cast<size_t>(selected_));
    if (!folders_.empty()) return Up();
  }
  return {true, std::nullopt};
}

JsonValue HomeScreen::RowsState(int x, int top, int width, int bottom) const {
  JsonValue rows = JsonValue::Array();
  // The rows that fit, from the first that keeps the selection on the screen.
  const int fit = std::max(1, (bottom - top) / kRowHeight);
  const int first = selected_ < fit ? 0 : selected_ - fit + 1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const StartMenuEntry& e = rows_[i];
    JsonValue row = JsonValue::Object();
    row["name"] = e.name;
    row["kind"] = e.folder ? "folder" : "program";
    if (e.shortcut) {
      row["program"] = e.shortcut->target;
      if (!e.shortcut->arguments.empty()) row["arguments"] = e.shortcut->arguments;
    }
    row["grayed"] = !e.available;
    row["selected"] = static_cast<int>(i) == selected_;
    if (i < 9) row["number"] = static_cast<int>(i + 1);
    row["icon"] = e.icon ? JsonValue(e.icon->file) : JsonValue();
    const int at = static_cast<int>(i) - first;
    if (at >= 0 && at < fit) row["rect"] = Rect(x, top + at * kRowHeight, width, kRowHeight);
    rows.Push(std::move(row));
  }
  return rows;
}

JsonValue HomeScreen::Window(const std::string& handle, const LocalTime& now, ScreenSize screen) const {
  const int top = kTitleBarHeight, bottom = screen.height - kSoftKeyBarHeight;
  JsonValue w = JsonValue::Object();
  w["handle"] = handle;
  w["class"] = kClassName;
  w["title"] = folders_.empty() || pocketPc_ ? std::u16string(u"Home") : folders_.back();
  w["kind"] = "home";
  w["visible"] = true;
  w["active"] = true;
  w["rect"] = Rect(0, top, screen.width, bottom - top);
  w["date"] = DateText(now);
  w["controls"] = JsonValue::Array();
  JsonValue keys = JsonValue::Array();
  if (pocketPc_) {
    w["dateRect"] = Rect(4, top + 4, screen.width - 8, 18);
  } else {
    w["time"] = TimeText(now);
    w["timeRect"] = Rect(4, top + 2, screen.width - 8, 22);
    w["dateRect"] = Rect(4, top + 24, screen.width - 8, 16);
    w["rows"] = RowsState(0, top + 44, screen.width, bottom);
    JsonValue open = JsonValue::Object();
    open["text"] = kOpen;
    keys.Push(std::move(open));
    if (!folders_.empty()) {
      JsonValue back = JsonValue::Object();
      back["text"] = kBack;
      keys.Push(std::move(back));
    }
  }
  w["softkeys"] = std::move(keys);
  return w;
}

JsonValue HomeScreen::StartMenuState(ScreenSize screen) const {
  JsonValue s = JsonValue::Object();
  s["open"] = menuOpen_;
  if (!menuOpen_) return s;
  const int width = std::min(kStartMenuWidth, screen.width);
  const int top = kTitleBarHeight, bottom = screen.height - kSoftKeyBarHeight;
  s["title"] = folders_.empty() ? std::u16string() : folders_.back();
  JsonValue rows = RowsState(0, top, width, bottom);
  int shown = 0;
  for (const JsonValue& row : rows.Items()) shown += row.Has("rect") ? 1 : 0;
  s["rect"] = Rect(0, top, width, std::max(1, shown) * kRowHeight);
  s["rows"] = std::move(rows);
  return s;
}

std::string HomeScreenText(const JsonValue& w) {
  std::string out;
  if (w.Has("time")) out += "  " + w["time"].AsString() + "\n";
  out += "  " + w["date"].AsString() + "\n";
  out += RowsText(w["rows"], "");
  return out;
}

std::string StartMenuText(const JsonValue& s) {
  if (!s["open"].AsBool()) return {};
  std::string out = "-- start";
  if (!s["title"].AsString().empty()) out += ": " + s["title"].AsString();
  out += " --\n";
  if (s["rows"].Size() == 0) out += "  (empty)\n";
  return out + RowsText(s["rows"], "");
}

}  // namespace handset::shell
