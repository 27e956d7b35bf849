// The browser's window: a page's title and text on the screen, closed by its soft key.
#pragma once
#include <string>
#include <string_view>

#include "handset/Program.h"
#include "handset/Window.h"

namespace handset::browser {

inline constexpr std::u16string_view kBrowserClass = u"IExplore";
constexpr int kCloseCommand = 100;
constexpr int kTextControl = 101;

// What the browser shows for its argument: a local HTML file (a device path), shown as
// its markup in the screen's sandbox and as its text on the text screen; or an address,
// which is named but not fetched.
struct Page {
  std::u16string title;
  std::u16string text;  // the page's plain text
  std::u16string html;  // the page's markup; empty for the browser's own messages
};
Page LoadPage(std::u16string_view argument);

bool RegisterBrowserClass(ModuleHandle instance);
WindowHandle CreateBrowserWindow(ModuleHandle instance, const Page& page);

}  // namespace handset::browser
