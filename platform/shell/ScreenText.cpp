// Rendering of the foreground screen as lines of text: one line per control, rows and
// items indented below their control, the focused one marked with ">".
#include "ScreenText.h"

#include "BubbleHtml.h"
#include "HomeScreen.h"

#include <algorithm>
#include <string>

#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/Text.h"

namespace handset::shell {

namespace {

// Builds the text by appending to one string from top to bottom: title bar, window, Start menu,
// open menus, notifications, soft keys. ScreenText walks the state and hands a window's controls
// to Control, which calls itself for children one level deeper. A Places value goes along with
// them and holds both the window's origin and the switch for rectangles; when that is off its
// functions return an empty string, so the same code serves both forms of output.
std::string Pad(int depth) { return std::string(static_cast<size_t>(depth) * 2, ' '); }

// A number of the screen's geometry, kept within bounds whatever a publication says.
long long Small(const JsonValue& v, long long fallback = 0) { return std::clamp(v.AsInt(fallback), -100000LL, 100000LL); }

// Where a control or a part lies on the screen: offset by its window's origin.
struct Places {
  bool on = false;
  long long x = 0, y = 0;  // the window's origin on the screen
  // With the origin at 0,26 a control at 8,10 of size 100 by 20 gives "  @8,36,100,20".
  std::string At(long long left, long long top, long long width, long long height) const {
    if (!on) return {};
    return "  @" + std::to_string(x + left) + "," + std::to_string(y + top) + "," + std::to_string(width) + "," +
           std::to_string(height);
  }
  std::string At(const JsonValue& rect) const {
    if (!rect.IsArray() || rect.Size() != 4) return {};
    return At(Small(rect[0]), Small(rect[1]), Small(rect[2]), Small(rect[3]));
  }
};

// Takes the first operation that names a picture, and gives an empty string when none does.
std::string FirstPicture(const JsonValue& drawing) {
  for (const JsonValue& op : drawing.Items()) {
    if (op.Has("picture")) return op["picture"].AsString();
    if (op.Has("image")) return op["image"].AsString();
  }
  return {};
}

// What a window painted: its pictures by name, its texts as lines.
void Painted(const JsonValue& drawing, const std::string& indent, std::string& out) {
  for (const JsonValue& op : drawing.Items()) {
    if (op.Has("picture")) out += indent + "(picture " + op["picture"].AsString() + ")\n";
    else if (op.Has("image")) out += indent + "(picture " + op["image"].AsString() + ")\n";
    else if (op.Has("text")) out += indent + op["text"].AsString() + "\n";
  }
}

// An invisible control returns at once, so its children are left out too, even those marked
// visible themselves.
void Control(const JsonValue& c, int depth, const Places& at, std::string& out) {
  if (!c["visible"].AsBool()) return;
  const std::string& kind = c["kind"].AsString();
  const std::string mark = c["focused"].AsBool() ? "> " : "  ";
  const std::string& text = c["text"].AsString();
  std::string line;
  if (kind == "static") {
    if (!text.empty()) line = text;
  } else if (kind == "icon") {
    line = c.Has("picture") ? "(icon " + c["picture"].AsString() + ")" : "(icon)";
  } else if (kind == "edit") {
    line = "[" + text + "]" + (c["number"].AsBool() ? " (123)" : "");
  } else if (kind == "button") {
    // An owner-drawn button without a text is named by the picture it shows.
    line = "[" + (text.empty() ? FirstPicture(c["drawn"]["drawing"]) : text) + "]";
  } else if (kind == "checkbox") {
    line = std::string(c["checked"].AsBool() ? "[x] " : "[ ] ") + text;
  } else if (kind == "radio") {
    line = std::string(c["checked"].AsBool() ? "(*) " : "( ) ") + text;
  } else if (kind == "groupbox") {
    line = "-- " + text + " --";
  } else if (kind == "spinlist") {
    line = "< " + text + " >";
  } else if (kind == "listbox") {
    line = "list";
  } else if (kind == "progress") {
    // With a range of 0 to 50 and position 20, 20 * 20 / 50 fills 8 of the 20 places and the text
    // says 40%. An empty range shows an empty bar and 0%, which avoids dividing by zero.
    long long lo = c["min"].AsInt(), hi = c["max"].AsInt(), pos = c["position"].AsInt();
    int filled = hi > lo ? static_cast<int>((pos - lo) * 20 / (hi - lo)) : 0;
    line = "[";
    line.append(static_cast<size_t>(filled), '#').append(static_cast<size_t>(20 - filled), '.');
    line.append("] ").append(std::to_string(hi > lo ? (pos - lo) * 100 / (hi - lo) : 0)).append("%");
  } else if (kind == "listview") {
    line = "list";
    if (c["header"].AsBool() && c["columns"].Size() > 0) {
      // Column titles replace the word "list" when the header shows.
      line.clear();
      for (size_t i = 0; i < c["columns"].Size(); ++i) line += (i ? " | " : "") + c["columns"][i]["text"].AsString();
    }
  } else if (kind == "tree") {
    line = "tree";
  } else if (kind == "spinner") {
    return;
  } else if (!text.empty()) {
    line = text;
  }
  // A list view or tree keeps its line even when that is empty, so its rows have a line to stand
  // under. Other kinds without a text add none, but their painting and children still follow.
  if (!line.empty() || kind == "listview" || kind == "tree") out += Pad(depth) + mark + line + at.At(c["rect"]) + "\n";
  // A row or item that shows lies in its list; one scrolled out of it has no place.
  const JsonValue& rect = c["rect"];
  // top is the number of the first row in view. With rows of 20, a header of 18, top 3 and a list
  // 100 high, row 4 starts at 38 and is placed; row 2 would start at -2, and row 7 would end at
  // 118, so neither gets a place. A row cut off at the bottom edge therefore has none.
  auto rowAt = [&](long long index, long long rowHeight, long long header, long long top) -> std::string {
    const long long y = header + (index - top) * rowHeight;
    if (!at.on || !rect.IsArray() || y < header || y + rowHeight > Small(rect[3])) return {};
    return at.At(Small(rect[0]), Small(rect[1]) + y, Small(c["shownWidth"], Small(rect[2])), rowHeight);
  };
  if (kind != "button") Painted(c["drawing"], Pad(depth) + "  ", out);
  if (kind == "listbox") {
    for (size_t i = 0; i < c["items"].Size(); ++i) {
      // The fallback of -1 matches no index, so a list without a selection marks nothing.
      bool selected = static_cast<long long>(i) == c["selected"].AsInt(-1);
      out += Pad(depth + 1) + (selected ? "> " : "  ") + c["items"][i].AsString() +
             rowAt(static_cast<long long>(i), Small(c["rowHeight"], 20), 0, Small(c["top"])) + "\n";
    }
  }
  if (kind == "listview") {
    const bool checks = c["checkboxes"].AsBool();
    // The rows may be just a part of the list, so counting starts at the first one's number in the
    // whole list; rowAt compares it with top, which counts the same way.
    long long index = Small(c["firstRow"]);
    for (const JsonValue& row : c["rows"].Items()) {
      std::string r = row["focused"].AsBool() || row["selected"].AsBool() ? "> " : "  ";
      if (checks) r += row["checked"].AsBool() ? "[x] " : "[ ] ";
      std::string cells;
      // Texts an owner-drawn row painted stand in for its cells.
      if (row.Has("drawn") && row["drawn"]["texts"].Size() > 0) {
        for (const JsonValue& t : row["drawn"]["texts"].Items()) cells += (cells.empty() ? "" : " ") + t["text"].AsString();
      } else {
        for (size_t i = 0; i < row["cells"].Size(); ++i) cells += (i ? " | " : "") + row["cells"][i].AsString();
      }
      out += Pad(depth + 1) + r + cells +
             rowAt(index++, Small(c["rowHeight"], 20), Small(c["headerHeight"]), Small(c["top"])) + "\n";
    }
    // The number printed is the total, not how many rows are left out.
    if (c["rowCount"].AsInt() > static_cast<long long>(c["rows"].Size()))
      out += Pad(depth + 1) + "  ... " + std::to_string(c["rowCount"].AsInt()) + " rows\n";
  } else if (kind == "tree") {
    // The items come as one flat list in which each takes a row; the depth of an item only indents
    // its text and does not change its place.
    long long index = 0;
    for (const JsonValue& item : c["items"].Items()) {
      std::string r = item["selected"].AsBool() ? "> " : "  ";
      r += std::string(static_cast<size_t>(item["depth"].AsInt()) * 2, ' ');
      // An item without children gets two spaces, which keeps its text in line with its
      // neighbours.
      r += item["children"].AsBool() ? (item["expanded"].AsBool() ? "- " : "+ ") : "  ";
      // Other values, 0 among them, print no box.
      switch (item["state"].AsInt()) {
        case 1: r += "[x] "; break;
        case 2: r += "[~] "; break;
        case 3: r += "[ ] "; break;
      }
      out += Pad(depth + 1) + r + item["text"].AsString() +
             rowAt(index++, Small(c["rowHeight"], kTreeRowHeight), 0, Small(c["top"])) + "\n";
    }
  }
  // Children get the same origin, so their rectangles count from the window and not from the
  // parent control.
  for (const JsonValue& child : c["children"].Items()) Control(child, depth + 1, at, out);
}

}  // namespace

std::string ScreenText(const JsonValue& state, bool rects) {
  std::string out;
  const JsonValue& w = state["window"];
  Places at;
  at.on = rects;
  if (w["rect"].IsArray()) {
    at.x = Small(w["rect"][0]);
    at.y = Small(w["rect"][1]);
  }
  // Menu items, bubble buttons and soft keys already carry screen coordinates, so this origin
  // stays at 0,0; adding the window's would shift them.
  Places screen;
  screen.on = rects;
  std::string bar = "== " + (w.IsObject() ? w["title"].AsString() : std::string()) + " ==";
  if (w["done"].AsBool()) bar += " [OK]";
  for (const JsonValue& icon : state["tray"].Items()) bar += " (tray " + std::to_string(icon["id"].AsInt()) + ")";
  bar += " " + state["clock"].AsString();
  // A Pocket PC's title bar begins with its Start.
  if (state.Has("start")) bar = "[" + Utf16ToUtf8(HomeScreen::kStart) + "] " + bar;
  out += bar + "\n";
  if (w.IsObject()) {
    if (w["kind"].AsString() == "home") {
      out += HomeScreenText(w);
    } else if (w["kind"].AsString() == "messagebox") {
      std::string icon = w["icon"].AsString();
      // The buttons of a message box are not printed here but on the last line, in place of the
      // soft keys.
      for (const JsonValue& c : w["controls"].Items())
        out += (icon.empty() ? "" : "(" + icon + ") ") + c["text"].AsString() + at.At(c["rect"]) + "\n";
    } else {
      Painted(w["drawing"], "  ", out);
      for (const JsonValue& c : w["controls"].Items()) Control(c, 0, at, out);
    }
  }
  out += StartMenuText(state["start"]);
  const JsonValue& menu = state["menu"];
  for (size_t level = 0; level < menu.Size(); ++level) {
    out += "-- menu --\n";
    // Numbering starts again in each menu level and skips separators: Open, a separator and Exit
    // are numbered 1 and 2.
    int n = 0;
    for (const JsonValue& item : menu[level]["items"].Items()) {
      if (item["separator"].AsBool()) {
        out += "  ----\n";
        continue;
      }
      ++n;
      std::string line = item["highlighted"].AsBool() ? "> " : "  ";
      line += std::to_string(n) + " " + item["text"].AsString();
      if (item["checked"].AsBool()) line += " (checked)";
      if (item["grayed"].AsBool()) line += " (grayed)";
      if (item["popup"].AsBool()) line += " >>";
      out += line + screen.At(item["rect"]) + "\n";
    }
  }
  for (const JsonValue& b : state["bubbles"].Items()) {
    out += "-- notification: " + b["title"].AsString() + " --\n";
    const std::string text = BubbleText(b["html"].AsString());
    if (!text.empty()) out += text + "\n";
    for (const JsonValue& button : b["buttons"].Items())
      out += "[" + button["text"].AsString() + "]" + screen.At(button["rect"]) + "\n";
  }
  std::string keys;
  // The soft keys are the two halves of the bar at the bottom of the screen.
  const long long width = Small(state["width"]), height = Small(state["height"]);
  int key = 0;
  // Each call places the next key, so it must run once per key and in order. The second half takes
  // the odd pixel: a width of 241 gives 0 to 120 and then 121 more from 120. A third key is still
  // printed, but without a place.
  auto keyAt = [&] {
    const long long left = key++ == 0 ? 0 : width / 2;
    if (key > 2) return std::string();
    return screen.At(left, height - kSoftKeyBarHeight, key == 1 ? width / 2 : width - width / 2, kSoftKeyBarHeight);
  };
  if (w["kind"].AsString() == "messagebox") {
    for (const JsonValue& b : w["buttons"].Items()) keys += "[" + b.AsString() + "]" + keyAt() + " ";
  } else {
    for (const JsonValue& k : w["softkeys"].Items()) keys += "[" + k["text"].AsString() + "]" + keyAt() + " ";
  }
  // Each key added a space after itself; the last one is removed here, and the check keeps
  // pop_back off an empty string.
  if (!keys.empty()) {
    keys.pop_back();
    out += "-- " + keys + " --\n";
  }
  return out;
}

}  // namespace handset::shell
