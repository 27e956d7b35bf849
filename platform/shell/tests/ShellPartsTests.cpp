// The shell's parts that need no running device: the page's HTTP and token, the window
// registry's order and search, the screen as text, key names and bubble buttons.
#include <gtest/gtest.h>

#include "BubbleHtml.h"
#include "KeyNames.h"
#include "ScreenPage.h"
#include "ScreenText.h"
#include "WindowRegistry.h"
#include "handset/Window.h"

namespace handset::shell {
namespace {

// Parse is handed everything received so far. It answers kIncomplete while more may still come,
// and kBad as soon as no further bytes could make the request acceptable.
TEST(ScreenPageTest, RequestsAreParsedOnlyWhenCompleteAndBounded) {
  ScreenPage::Request r;
  // The blank line that ends the headers is missing. The same text with it, next, is complete.
  EXPECT_EQ(ScreenPage::Parse("GET /state?x=1&token=abc%20d HTTP/1.1\r\nHost: x\r\n", &r),
            ScreenPage::ParseResult::kIncomplete);
  ASSERT_EQ(ScreenPage::Parse("GET /state?x=1&token=abc%20d HTTP/1.1\r\nHost: x\r\n\r\n", &r),
            ScreenPage::ParseResult::kComplete);
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.path, "/state");
  // The token is found behind another parameter, and its %20 is decoded to a space.
  EXPECT_EQ(r.token, "abc d");
  // The body here has 12 bytes and 13 are announced, so Parse must wait; the space added below is
  // the thirteenth and belongs to the body.
  const std::string post = "POST /input?token=t HTTP/1.1\r\nContent-Length: 13\r\n\r\n{\"key\":\"F1\"}";
  EXPECT_EQ(ScreenPage::Parse(post, &r), ScreenPage::ParseResult::kIncomplete) << "one byte of the body missing";
  ASSERT_EQ(ScreenPage::Parse(post + " ", &r), ScreenPage::ParseResult::kComplete);
  EXPECT_EQ(r.body, "{\"key\":\"F1\"} ");
  // Refused from the announced length alone, without waiting for the body. The header's name is
  // matched without regard to case.
  EXPECT_EQ(ScreenPage::Parse("POST /input HTTP/1.1\r\ncontent-length: 999999999\r\n\r\n", &r),
            ScreenPage::ParseResult::kBad);
  // No end of the headers in sight, yet one byte over the limit is already refused; answering
  // kIncomplete would let a sender make the shell collect bytes without bound.
  EXPECT_EQ(ScreenPage::Parse(std::string(ScreenPage::kMaxRequest + 1, 'a'), &r), ScreenPage::ParseResult::kBad);
  EXPECT_EQ(ScreenPage::Parse("GARBAGE\r\n\r\n", &r), ScreenPage::ParseResult::kBad);
}

// A token that is only the beginning of the expected one, or goes on past it, must fail as a wrong
// character does. Two empty tokens do not match either, so a shell without a token admits nobody.
TEST(ScreenPageTest, TokenMustMatchWhole) {
  EXPECT_TRUE(ScreenPage::TokenMatches("0123abcd", "0123abcd"));
  EXPECT_FALSE(ScreenPage::TokenMatches("0123abce", "0123abcd"));
  EXPECT_FALSE(ScreenPage::TokenMatches("0123abc", "0123abcd"));
  EXPECT_FALSE(ScreenPage::TokenMatches("0123abcdX", "0123abcd"));
  EXPECT_FALSE(ScreenPage::TokenMatches("", ""));
  std::string response = ScreenPage::Response(403, "text/plain", "forbidden\n");
  // rfind with position 0 tests only the very start of the text, so the status line has to come
  // first.
  EXPECT_EQ(response.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u);
  EXPECT_NE(response.find("Content-Length: 10\r\n"), std::string::npos);
  // The header keeps a browser from passing the page's address on to other sites in a Referer
  // header.
  EXPECT_NE(response.find("Referrer-Policy: no-referrer"), std::string::npos) << "the token is in the address";
}

// Pictures are served by the names programs give them, and nothing in them runs.
TEST(ScreenPageTest, PicturesAreNamedAsProgramsNameThemAndRunNothing) {
  // A null type means the name is refused. Accepted are relative names with single backslashes
  // between their parts and a picture's extension in either case. Steps upward, a leading or
  // doubled backslash, a forward slash, a drive, a control character, another extension and an
  // extension without a name are not.
  const std::pair<const char*, const char*> cases[] = {
      {"tray.png", "image/png"},
      {"pictures\\184.svg", "image/svg+xml"},
      {"Pictures\\Icons\\A.SVG", "image/svg+xml"},
      {"icon.ico", "image/x-icon"},
      {"..\\tray.png", nullptr},
      {"pictures\\..\\..\\x.png", nullptr},
      {"\\Windows\\x.png", nullptr},
      {"pictures\\\\x.png", nullptr},
      {"pictures/x.png", nullptr},
      {"C:x.png", nullptr},
      {"a\nb.png", nullptr},
      {"KivCE.exe", nullptr},
      {".svg", nullptr},
      {"", nullptr},
  };
  for (const auto& [name, type] : cases) {
    const char* got = ScreenPage::PictureType(name);
    // Turned into strings, because comparing the two pointers would compare addresses and not the
    // types they name.
    EXPECT_EQ(got ? std::string(got) : "none", type ? std::string(type) : "none") << name;
  }
  EXPECT_EQ(ScreenPage::PictureType(std::string(130, 'a') + ".svg"), nullptr) << "too long";
  const std::string picture = ScreenPage::Response(200, "image/svg+xml", "<svg/>");
  // An SVG opened by itself can carry scripts. The sandbox directive keeps them from running, and
  // default-src 'none' keeps the picture from loading anything.
  EXPECT_NE(picture.find("Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; sandbox\r\n"),
            std::string::npos);
  EXPECT_NE(picture.find("X-Content-Type-Options: nosniff"), std::string::npos);
  // The page's own HTML must go without the directive, since a sandbox would stop its scripts too.
  EXPECT_EQ(ScreenPage::Response(200, "text/html", "").find("sandbox"), std::string::npos);
}

// Builds a publication in the form WindowRegistry reads: a list of windows and the handle of the
// active one. A null `active` stands for a program with no active window: the field becomes JSON
// null and no window is marked.
JsonValue Screen(std::initializer_list<std::tuple<const char*, const char*, const char*, bool>> windows,
                 const char* active) {
  JsonValue s = JsonValue::Object();
  s["windows"] = JsonValue::Array();
  for (const auto& [handle, cls, title, visible] : windows) {
    JsonValue w = JsonValue::Object();
    w["handle"] = handle;
    w["class"] = cls;
    w["title"] = title;
    w["visible"] = visible;
    // Compared as strings, since == on the two pointers would compare addresses. A null `active`
    // becomes the empty text, which no handle in these tests equals.
    w["active"] = std::string(handle) == (active ? active : "");
    s["windows"].Push(std::move(w));
  }
  s["active"] = active ? JsonValue(active) : JsonValue();
  return s;
}

// Follows two programs through the registry's order. Each step builds on the one before: 20 comes
// to the front by publishing last, loses its place when its window is hidden, and cannot regain it
// by ToFront alone.
TEST(WindowRegistryTest, TheLastActivatedProgramIsInFrontAndFindSearchesAll) {
  WindowRegistry r;
  r.Publish(10, u"KivCE.exe", Screen({{"a1", "KivCEWnd", "Tarvel杀毒", true}}, "a1"));
  r.Publish(20, u"tskvw.exe", Screen({{"b1", "Task Manager", "Task Manager", true}}, "b1"));
  ASSERT_NE(r.ForegroundProgram(), nullptr);
  EXPECT_EQ(r.ForegroundProgram()->pid, 20u);
  // Republishing without a change of the active window keeps the order.
  r.Publish(10, u"", Screen({{"a1", "KivCEWnd", "Tarvel杀毒", true}}, "a1"));
  EXPECT_EQ(r.ForegroundProgram()->pid, 20u);
  // A program that shows nothing goes behind.
  r.Publish(20, u"", Screen({{"b1", "Task Manager", "Task Manager", false}}, nullptr));
  // Nothing was published for 10 in between; it leads because 20 no longer shows a window.
  EXPECT_EQ(r.ForegroundProgram()->pid, 10u);
  EXPECT_EQ((*r.ForegroundWindow())["title"].AsText(), u"Tarvel杀毒");
  auto found = r.Find(u"task manager", u"Task Manager");
  ASSERT_TRUE(found) << "hidden windows are found too, the class without regard to case";
  EXPECT_EQ(found->handle, "b1");
  EXPECT_FALSE(r.Find(u"Task Manager", u"task manager")) << "the title is compared exactly";
  EXPECT_EQ(r.OwnerOf("a1"), 10u);
  // ToFront changes only the order. The search for the foreground passes over 20, whose window is
  // still hidden, and arrives at 10 again.
  r.ToFront(20);
  EXPECT_EQ(r.ForegroundProgram()->pid, 10u) << "a program without a shown window is never the foreground";
  r.Remove(10);
  // 20 is still registered at this point, but with nothing shown there is no foreground program
  // and the result is null.
  EXPECT_EQ(r.ForegroundProgram(), nullptr);
  EXPECT_EQ(r.OwnerOf("a1"), 0u);
}

TEST(WindowRegistryTest, TheShellsOwnWindowsAreFoundButNeverTheForeground) {
  WindowRegistry r;
  // Set before the first publication, so the visible bars do not count as a foreground even for a
  // moment.
  r.SetBackground(1);
  r.Publish(1, u"shell32.exe", Screen({{"s1", "MSStart", "", true}, {"s2", "MS_SIPBUTTON", "", true}}, nullptr));
  EXPECT_EQ(r.ForegroundProgram(), nullptr);
  // The empty title stands for any, so the class alone picks s2 and passes over s1, which comes
  // first.
  ASSERT_TRUE(r.Find(u"MS_SIPBUTTON", u""));
  EXPECT_EQ(r.Find(u"MS_SIPBUTTON", u"")->handle, "s2");
}

// One state holds a control of each kind the text screen draws, along with a menu, a notification
// and soft keys. Each expected piece is looked up by itself, so a failure names the piece, but the
// order of the pieces is not checked.
TEST(ScreenTextTest, ShowsControlsRowsMenusAndSoftKeys) {
  auto state = JsonValue::Parse(R"({
    "clock": "12:34",
    "tray": [{"id": 5000}],
    "window": {"title": "设置", "kind": "dialog", "done": true,
      "softkeys": [{"text": "确定"}, {"text": "取消"}],
      "controls": [
        {"kind": "static", "text": "号码：", "visible": true},
        {"kind": "edit", "text": "42", "number": true, "visible": true, "focused": true},
        {"kind": "static", "text": "hidden", "visible": false},
        {"kind": "spinlist", "text": "拒绝接听", "visible": true},
        {"kind": "listview", "visible": true, "header": true, "checkboxes": true,
         "columns": [{"text": "名称"}, {"text": "号码"}],
         "rows": [{"cells": ["张三", "138"], "checked": true, "selected": true}, {"cells": ["李四", ""], "checked": false}]},
        {"kind": "tree", "visible": true, "items": [{"text": "\\", "depth": 0, "state": 2, "children": true, "expanded": true},
                                                    {"text": "a.exe", "depth": 1, "state": 1, "selected": true}]},
        {"kind": "progress", "visible": true, "min": 0, "max": 100, "position": 50}
      ]},
    "menu": [{"items": [{"text": "扫描", "highlighted": true}, {"separator": true}, {"text": "退出", "checked": true}]}],
    "bubbles": [{"title": "Tarvel", "html": "<b>病毒</b>", "buttons": [{"text": "确定"}]}]
  })");
  ASSERT_TRUE(state);
  std::string text = ScreenText(*state);
  // Some marks are derived: "done" gives [OK], a numeric edit field (123), and tree states 1 and 2
  // give [x] and [~]. Position 50 of 0 to 100 fills 10 of the bar's 20 places. A separator takes
  // no number, so the entry after it is 2.
  for (const char* expected : {
           "== 设置 == [OK] (tray 5000) 12:34\n", "  号码：\n", "> [42] (123)\n", "  < 拒绝接听 >\n",
           "  名称 | 号码\n", "  > [x] 张三 | 138\n", "    [ ] 李四 | \n", "    - [~] \\\n", "  >     [x] a.exe\n",
           "[##########..........] 50%\n", "-- menu --\n> 1 扫描\n  ----\n  2 退出 (checked)\n",
           "-- notification: Tarvel --\n病毒\n[确定]\n", "-- [确定] [取消] --\n"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
  EXPECT_EQ(text.find("hidden"), std::string::npos);
}

// A painted window names its pictures; an owner-drawn button without a text is named by
// its picture, which is also what a tap on it gives.
TEST(ScreenTextTest, NamesThePicturesOfAPaintedWindowAndItsDrawnButtons) {
  // The drawing also has a plain fill, which must leave no line in the text. Of the two buttons
  // only the first lacks a text; the second has both, and its text wins over the picture.
  auto state = JsonValue::Parse(R"({
    "clock": "12:34", "tray": [],
    "window": {"title": "Tarvel杀毒", "kind": "window",
      "drawing": [{"picture": "pictures\\160.svg", "rect": [0, 0, 240, 320]}, {"fill": "#ffffff", "rect": [0, 0, 1, 1]},
                  {"text": "欢迎", "rect": [0, 0, 50, 20]}],
      "controls": [
        {"kind": "button", "text": "", "visible": true, "focused": true,
         "drawn": {"drawing": [{"picture": "pictures\\122.svg", "rect": [0, 0, 28, 19]}]}},
        {"kind": "button", "text": "扫描", "visible": true,
         "drawn": {"drawing": [{"picture": "pictures\\123.svg", "rect": [0, 0, 28, 19]}]}}
      ]}
  })");
  ASSERT_TRUE(state);
  const std::string text = ScreenText(*state);
  // Compared whole, which also shows that an empty tray and missing soft keys add nothing.
  EXPECT_EQ(text,
            "== Tarvel杀毒 == 12:34\n"
            "  (picture pictures\\160.svg)\n"
            "  欢迎\n"
            "> [pictures\\122.svg]\n"
            "  [扫描]\n");
}

// Names are matched without regard to case, and a digit's key code is its character. A name must
// match whole: "10" is not the key 1, and "enterr" is no key.
TEST(KeyNamesTest, NamesOfTheKeypad) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"F1", kVkTSoft1}, {"softright", kVkTSoft2}, {"UP", kVkUp}, {"action", kVkReturn},
      {"back", kVkTBack}, {"7", '7'}, {"0", '0'},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(KeyFromName(name), key) << name;
  for (const char* bad : {"", "F3", "10", "x", "enterr"}) EXPECT_FALSE(KeyFromName(bad)) << bad;
}

// Only an input named cmd: and a number counts as a button; BubbleButtons lists these and
// BubbleBody takes exactly them out of the HTML.
TEST(BubbleHtmlTest, ButtonsNamedCmdAreFound) {
  const std::string alert =
      "<html><body><form method=\"POST\" action=> 文件路径：<font color=\"#FF0000\"><b>%s</b></font><br>"
      "<p align=right><input type=button name='cmd:10' value='确定'> </p></body></html>";
  auto buttons = BubbleButtons(alert);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].command, 10u);
  EXPECT_EQ(buttons[0].label, "确定");
  // Attribute values may stand in double quotes, single quotes or none. A name without a number
  // after cmd:, or with a letter behind the number, is passed over.
  buttons = BubbleButtons("<input name=\"cmd:11\" value=\"Close\"><input name=cmd:12 value=Next>"
                          "<input name='other' value='x'><input name='cmd:' value='y'><input name='cmd:1x' value='z'>");
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].command, 11u);
  EXPECT_EQ(buttons[0].label, "Close");
  EXPECT_EQ(buttons[1].command, 12u);
  EXPECT_EQ(buttons[1].label, "Next");
  // For a tag cut off in the middle either answer will do, the button or nothing; the test asks
  // only that it does not give more than one.
  EXPECT_TRUE(BubbleButtons("<input name='cmd:3' value='unterminated").size() <= 1u);
  // The body the screen shows keeps everything but those buttons.
  EXPECT_EQ(BubbleBody(alert),
            "<html><body><form method=\"POST\" action=> 文件路径：<font color=\"#FF0000\"><b>%s</b></font><br>"
            "<p align=right> </p></body></html>");
  // The > inside the quoted value must not end the tag, or the rest of the tag would be left in
  // the text. An input with another name stays where it is.
  EXPECT_EQ(BubbleBody("<input value='a>b' name='cmd:4'>x<input name='other'>"), "x<input name='other'>");
}

// With its places, the text screen says where each control, row and key lies on the
// screen: a control from its window's corner, a row where its list shows it (none for a
// row scrolled out of it).
TEST(ScreenTextTest, PlacesAreOnTheScreen) {
  // The window's corner is at 0,24, so a label at 4,4 lands on 4,28 and the list at 0,30 on 0,54.
  // Its header takes 20 pixels, so rows begin at 74. With "top" 1 the first row is scrolled out,
  // the second lies at 74 and the third at 94. The fourth would span 114 to 134 but the list ends
  // at 120, so it gets no place.
  auto state = JsonValue::Parse(R"({
    "clock": "12:34", "tray": [], "width": 240, "height": 320,
    "window": {"title": "Log", "kind": "dialog", "rect": [0, 24, 240, 270],
      "softkeys": [{"text": "Done"}, {"text": "Clear"}],
      "controls": [
        {"kind": "static", "text": "Entries", "visible": true, "rect": [4, 4, 100, 18]},
        {"kind": "listview", "visible": true, "header": true, "rect": [0, 30, 240, 66], "rowHeight": 20,
         "headerHeight": 20, "top": 1, "shownWidth": 232, "columns": [{"text": "Date"}],
         "rows": [{"cells": ["1"]}, {"cells": ["2"]}, {"cells": ["3"]}, {"cells": ["4"]}]}
      ]},
    "menu": [{"items": [{"text": "Clear", "rect": [1, 250, 142, 20]}]}]
  })");
  ASSERT_TRUE(state);
  const std::string text = ScreenText(*state, true);
  // The soft keys share what is left below the window: it ends at 24 + 270 = 294, which leaves 26
  // of 320 pixels, and each key has half of the width of 240. The menu's rect is printed as given,
  // without the window's corner added.
  for (const char* expected : {"  Entries  @4,28,100,18\n", "  Date  @0,54,240,66\n", "    1\n", "    2  @0,74,232,20\n",
                               "    3  @0,94,232,20\n", "    4\n", "  1 Clear  @1,250,142,20\n",
                               "-- [Done]  @0,294,120,26 [Clear]  @120,294,120,26 --\n"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin:\n" << text;
  EXPECT_EQ(ScreenText(*state).find('@'), std::string::npos) << "without places the text stays as it was";
}

// A tray icon's menu belongs to the service that opened it, which shows no window: the
// screen shows it over the window in front, and the input goes to the service.
TEST(WindowRegistryTest, AMenuOfAProgramWithoutWindowsOpensOverTheWindowInFront) {
  WindowRegistry r;
  r.Publish(10, u"KivCE.exe", Screen({{"a1", "KivCEWnd", "Tarvel", true}}, "a1"));
  JsonValue service = Screen({{"s1", "Dialog", "", false}}, nullptr);
  // Published without a menu first, so that the menu alone is what brings this program to the
  // input in the next step.
  r.Publish(20, u"services.exe", service);
  service["menu"] = JsonValue::Array();
  // An empty object is enough: what counts for the registry is that a menu is open, not what it
  // holds.
  service["menu"].Push(JsonValue::Object());
  r.Publish(20, u"", service);
  ASSERT_NE(r.ForegroundProgram(), nullptr);
  EXPECT_EQ(r.ForegroundProgram()->pid, 20u) << "the menu takes the input";
  // Input and window now come from different programs: the menu's owner is 20, while the window
  // shown and its program are those of 10.
  ASSERT_NE(r.ForegroundWindow(), nullptr);
  EXPECT_EQ((*r.ForegroundWindow())["handle"].AsString(), "a1");
  EXPECT_EQ(r.WindowProgram()->pid, 10u);
  // Compares pointers, not contents: both calls must lead to the same window object in the
  // registry.
  EXPECT_EQ(r.WindowBehind(20), r.ForegroundWindow());
}

}  // namespace
}  // namespace handset::shell
