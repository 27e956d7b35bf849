// Rendering of the foreground screen as lines of text: one line per control, rows and
// items indented below their control, the focused one marked with ">".
#include "ScreenText.h"

#include "BubbleHtml.h"
#include "HomeScreen.h"

#include <string>

#include "handset/Text.h"

namespace handset::shell {

namespace {

std::string Pad(int depth) { return std::string(static_cast<size_t>(depth) * 2, ' '); }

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

void Control(const JsonValue& c, int depth, std::string& out) {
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
    long long lo = c["min"].AsInt(), hi = c["max"].AsInt(), pos = c["position"].AsInt();
    int filled = hi > lo ? static_cast<int>((pos - lo) * 20 / (hi - lo)) : 0;
    line = "[";
    line.append(static_cast<size_t>(filled), '#').append(static_cast<size_t>(20 - filled), '.');
    line.append("] ").append(std::to_string(hi > lo ? (pos - lo) * 100 / (hi - lo) : 0)).append("%");
  } else if (kind == "listview") {
    line = "list";
    if (c["header"].AsBool() && c["columns"].Size() > 0) {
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
  if (!line.empty() || kind == "listview" || kind == "tree") out += Pad(depth) + mark + line + "\n";
  if (kind != "button") Painted(c["drawing"], Pad(depth) + "  ", out);
  if (kind == "listbox") {
    for (size_t i = 0; i < c["items"].Size(); ++i) {
      bool selected = static_cast<long long>(i) == c["selected"].AsInt(-1);
      out += Pad(depth + 1) + (selected ? "> " : "  ") + c["items"][i].AsString() + "\n";
    }
  }
  if (kind == "listview") {
    const bool checks = c["checkboxes"].AsBool();
    for (const JsonValue& row : c["rows"].Items()) {
      std::string r = row["focused"].AsBool() || row["selected"].AsBool() ? "> " : "  ";
      if (checks) r += row["checked"].AsBool() ? "[x] " : "[ ] ";
      std::string cells;
      if (row.Has("drawn") && row["drawn"]["texts"].Size() > 0) {
        for (const JsonValue& t : row["drawn"]["texts"].Items()) cells += (cells.empty() ? "" : " ") + t["text"].AsString();
      } else {
        for (size_t i = 0; i < row["cells"].Size(); ++i) cells += (i ? " | " : "") + row["cells"][i].AsString();
      }
      out += Pad(depth + 1) + r + cells + "\n";
    }
    if (c["rowCount"].AsInt() > static_cast<long long>(c["rows"].Size()))
      out += Pad(depth + 1) + "  ... " + std::to_string(c["rowCount"].AsInt()) + " rows\n";
  } else if (kind == "tree") {
    for (const JsonValue& item : c["items"].Items()) {
      std::string r = item["selected"].AsBool() ? "> " : "  ";
      r += std::string(static_cast<size_t>(item["depth"].AsInt()) * 2, ' ');
      r += item["children"].AsBool() ? (item["expanded"].AsBool() ? "- " : "+ ") : "  ";
      switch (item["state"].AsInt()) {
        case 1: r += "[x] "; break;
        case 2: r += "[~] "; break;
        case 3: r += "[ ] "; break;
      }
      out += Pad(depth + 1) + r + item["text"].AsString() + "\n";
    }
  }
  for (const JsonValue& child : c["children"].Items()) Control(child, depth + 1, out);
}

}  // namespace

std::string ScreenText(const JsonValue& state) {
  std::string out;
  const JsonValue& w = state["window"];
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
      for (const JsonValue& c : w["controls"].Items())
        out += (icon.empty() ? "" : "(" + icon + ") ") + c["text"].AsString() + "\n";
    } else {
      Painted(w["drawing"], "  ", out);
      for (const JsonValue& c : w["controls"].Items()) Control(c, 0, out);
    }
  }
  out += StartMenuText(state["start"]);
  const JsonValue& menu = state["menu"];
  for (size_t level = 0; level < menu.Size(); ++level) {
    out += "-- menu --\n";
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
      out += line + "\n";
    }
  }
  for (const JsonValue& b : state["bubbles"].Items()) {
    out += "-- notification: " + b["title"].AsString() + " --\n";
    const std::string text = BubbleText(b["html"].AsString());
    if (!text.empty()) out += text + "\n";
    for (const JsonValue& button : b["buttons"].Items()) out += "[" + button["text"].AsString() + "]\n";
  }
  std::string keys;
  if (w["kind"].AsString() == "messagebox") {
    for (const JsonValue& b : w["buttons"].Items()) keys += "[" + b.AsString() + "] ";
  } else {
    for (const JsonValue& k : w["softkeys"].Items()) keys += "[" + k["text"].AsString() + "] ";
  }
  if (!keys.empty()) {
    keys.pop_back();
    out += "-- " + keys + " --\n";
  }
  return out;
}

}  // namespace handset::shell
