// The shell's home screen, shown whenever no program's window is in front: the date and
// time and the start menu's rows, one program or folder each, chosen by a tap, by the
// arrow keys and OK, or by the number keys 1 to 9. On a Pocket PC the home screen shows
// the date, and the same rows are the Start menu, opened by the title bar's Start over
// whatever is in front.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "StartMenu.h"
#include "StoreWatcher.h"
#include "handset/DeviceInfo.h"
#include "handset/Json.h"
#include "handset/Time.h"

namespace handset::shell {

class HomeScreen {
 public:
  // The home window's class, which a program finds it by.
  static constexpr std::u16string_view kClassName = u"DesktopExplorerWindow";
  // The labels of the title bar's Start (Pocket PC) and of the soft keys (Smartphone).
  static constexpr std::u16string_view kStart = u"Start";
  static constexpr std::u16string_view kOpen = u"Open";
  static constexpr std::u16string_view kBack = u"Back";
  // The rows' layout in pixels of the screen.
  static constexpr int kRowHeight = 20;
  static constexpr int kStartMenuWidth = 180;

  explicit HomeScreen(bool pocketPc, std::u16string root = std::u16string(kStartMenuFolder));

  // Reads the folder shown again; when it is gone, its nearest parent that is there. The
  // selection stays on the entry it was on while that is listed.
  void Reload();
  // Whether a change of the store can alter the rows: one in, of or above the start
  // menu's folder, one of (or above) a program that a row starts, or lost changes.
  bool Affects(const FileChange& change) const;

  struct Launch {
    std::u16string program;
    std::u16string arguments;
  };
  // What a key or a tap did: whether the home screen took it (it goes no further), and
  // the program to start.
  struct Outcome {
    bool taken = false;
    std::optional<Launch> launch;
  };
  // A key or a tap while `shown` (no program's window is in front). On a Pocket PC the
  // Start menu, while open, takes every key and tap whatever is in front, and the title
  // bar's Start is there on every screen.
  Outcome Key(uint32_t key, bool shown);
  Outcome Tap(std::u16string_view text, bool shown);
  // A tap at a point of the screen: on the title bar's Start (Pocket PC), on a row where
  // the screen shows it, or on the soft keys (Smartphone); a tap beside the open Start
  // menu closes it and goes on to what it shows.
  Outcome TapAt(int x, int y, bool shown, ScreenSize screen);
  // Where the title bar's Start lies on a Pocket PC.
  static constexpr int kStartWidth = 44;

  bool PocketPc() const { return pocketPc_; }
  bool MenuOpen() const { return menuOpen_; }
  // The rows of the folder shown, and their selection.
  const std::vector<StartMenuEntry>& Rows() const { return rows_; }
  int Selected() const { return selected_; }
  // The row of the folder shown that starts `program` (compared without regard to case).
  const StartMenuEntry* RowStarting(std::u16string_view program) const;

  // The home window as the screen's state shows it, a window of the shell with kind
  // "home": its title, date, time, rows (with their rectangles while they are on the
  // screen) and soft keys. On a Pocket PC it holds no rows; they are in StartMenuState.
  JsonValue Window(const std::string& handle, const LocalTime& now, ScreenSize screen) const;
  // The Pocket PC's Start menu: {"open": false}, or open with its title and rows.
  JsonValue StartMenuState(ScreenSize screen) const;

 private:
  std::u16string Folder() const;
  JsonValue RowsState(int x, int top, int width, int bottom) const;
  Outcome Choose(size_t index);
  Outcome Up();
  bool ListShown(bool shown) const { return pocketPc_ ? menuOpen_ : shown; }

  bool pocketPc_;
  std::u16string root_;
  std::vector<std::u16string> folders_;  // the subfolders opened, below the root
  std::vector<StartMenuEntry> rows_;
  int selected_ = 0;
  bool menuOpen_ = false;
};

// The home window and the Start menu as lines of the text screen: the date and time, one
// line a row ("> " on the selected one, its number key, " >>" after a folder, " (grayed)"
// after a program that is not there).
std::string HomeScreenText(const JsonValue& window);
std::string StartMenuText(const JsonValue& startMenu);

}  // namespace handset::shell
