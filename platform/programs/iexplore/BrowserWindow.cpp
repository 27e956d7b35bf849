// The browser's page loading and its window.
#include "BrowserWindow.h"

#include <vector>

#include "HtmlText.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/FileStore.h"
#include "handset/Menu.h"
#include "handset/Resources.h"
#include "handset/Text.h"

namespace handset::browser {

namespace {

// Turns the command line into a Page and shows that page in a top-level window with a Close key.
// LoadPage settles what is shown: the rendered file, or a message of the browser's own, which
// leaves html empty. CreateBrowserWindow reads that emptiness to choose between a plain text
// control and the HTML view. Both get the same control id, so BrowserProc can focus either one.
// The class must be registered before the window is created, as ProgramMain does.
constexpr size_t kMaxPageBytes = 4 * 1024 * 1024;  // a larger file is not a help page
constexpr int kBarId = 1;

constexpr SoftKeyButtonTemplate kKeys[] = {{kCloseCommand, u"Close"}};
constexpr SoftKeyBarTemplate kBars[] = {{kBarId, 0, kKeys}};
constexpr ResourceTable kResources = {{}, {}, kBars, {}, {}};
const ResourceRegistration g_resources(nullptr, &kResources);

bool IsAddress(std::u16string_view argument) {
  for (std::u16string_view scheme : {u"http://", u"https://", u"ftp://"}) {
    if (argument.size() >= scheme.size() && EqualsNoCase(argument.substr(0, scheme.size()), scheme)) return true;
  }
  return false;
}

// The argument without surrounding blanks or quotes.
std::u16string Unquote(std::u16string_view argument) {
  while (!argument.empty() && argument.front() == u' ') argument.remove_prefix(1);
  while (!argument.empty() && argument.back() == u' ') argument.remove_suffix(1);
  // Blanks are trimmed first, so quotes are found even in `  "a b" `, which gives `a b`. Blanks
  // inside the quotes stay, and a lone quote is kept because one character cannot be a pair.
  if (argument.size() >= 2 && argument.front() == u'"' && argument.back() == u'"') {
    argument = argument.substr(1, argument.size() - 2);
  }
  return std::u16string(argument);
}

intptr_t BrowserProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case kWmCommand:
      // Closing only destroys the window; the kWmDestroy case then posts the quit message that
      // ends ProgramMain's message loop.
      if (LowWord(wParam) == kCloseCommand || LowWord(wParam) == kIdOk) DestroyWindow(window);
      return 0;
    case kWmActivate:
      if (LowWord(wParam) != kWaInactive) SetFocus(GetDlgItem(window, kTextControl));
      return 0;
    case kWmDestroy:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

Page LoadPage(std::u16string_view rawArgument) {
  std::u16string argument = Unquote(rawArgument);
  Page page;
  if (argument.empty()) {
    page.title = u"Browser";
    page.text = u"No page was given.";
    return page;
  }
  if (IsAddress(argument)) {
    // Pages from elsewhere are not fetched: the handset shows only what it holds.
    page.title = argument;
    page.text = u"This page is on the Internet:\n" + argument + u"\n\nIt cannot be shown on the handset.";
    return page;
  }
  // From here the argument is taken as a path. Reading stops once 4 MiB are held, so a longer file
  // is rendered from its beginning only.
  std::unique_ptr<Stream> file = Stream::Open(argument, u"rb");
  std::string html;
  if (file) {
    char buffer[8192];
    size_t got;
    while ((got = file->Read(buffer, 1, sizeof buffer)) > 0 && html.size() < kMaxPageBytes) html.append(buffer, got);
    file->Close();
  }
  if (!file) {
    page.title = u"Browser";
    page.text = u"The page cannot be opened:\n" + argument;
    return page;
  }
  PageText text = RenderHtml(html);
  // A page without a title is headed by its path, so the window always has a caption here.
  page.title = text.title.empty() ? argument : text.title;
  page.text = text.text;
  page.html = Utf8ToUtf16(html);
  return page;
}

bool RegisterBrowserClass(ModuleHandle instance) {
  WindowClass c;
  c.procedure = BrowserProc;
  c.instance = instance;
  c.className = kBrowserClass;
  return RegisterClass(c);
}

WindowHandle CreateBrowserWindow(ModuleHandle instance, const Page& page) {
  WindowHandle window = CreateWindow(kBrowserClass, page.title, kWsVisible, kUseDefault, kUseDefault, kUseDefault,
                                     kUseDefault, nullptr, 0, instance);
  if (!window) return nullptr;
  SoftKeyBarInfo bar;
  bar.owner = window;
  bar.barId = kBarId;
  bar.instance = instance;
  CreateSoftKeyBar(&bar);
  Rect client;
  GetClientRect(window, &client);
  // An empty file also lands here: its html is empty, so it shows as an empty text control under
  // its path.
  if (page.html.empty()) {
    CreateWindow(kEditClass, page.text, kWsChild | kWsVisible | kWsVScroll | kEsMultiline | kEsReadOnly, 0, 0,
                 client.Width(), client.Height(), window, kTextControl, instance);
  } else {
    WindowHandle view = CreateWindow(kHtmlViewClass, page.text, kWsChild | kWsVisible, 0, 0, client.Width(),
                                     client.Height(), window, kTextControl, instance);
    // The size is counted in UTF-16 units, not bytes. The pointer leads into the caller's page,
    // which in ProgramMain is a temporary that is gone soon after this function returns.
    SendMessage(view, kHvmSetHtml, page.html.size(), reinterpret_cast<intptr_t>(page.html.c_str()));
  }
  return window;
}

}  // namespace handset::browser
