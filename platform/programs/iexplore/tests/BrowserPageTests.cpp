// What the browser shows for its command line: a local page, an address, nothing usable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "BrowserWindow.h"
#include "TestFiles.h"
#include "handset/Process.h"
#include "handset/Text.h"

namespace {

using handset::browser::LoadPage;
namespace fs = std::filesystem;

// Writes a small page into a temporary directory and passes LoadPage each kind of argument in
// turn: a readable file, an address, a missing file and nothing. The directory name holds a space,
// so trimming must leave inner blanks alone.
TEST(BrowserPage, ALocalPageIsRenderedAndAnAddressIsNamedButNotFetched) {
  fs::path dir = handset::testing::MakeTempDir("browser");
  fs::create_directories(dir / "with space");
  fs::path file = dir / "with space" / "page.htm";
  // The unnamed stream closes at the end of this statement, so the text is on disk before LoadPage
  // reads it.
  std::ofstream(file) << "<title>T</title><p>Hello <script>x()</script>there</p>";
  const std::u16string path = handset::Utf8ToUtf16(file.string());

  for (const std::u16string& argument : {path, u"\"" + path + u"\"", u"  " + path + u" "}) {
    auto page = LoadPage(argument);
    EXPECT_EQ(page.title, u"T");
    EXPECT_EQ(page.text, u"Hello there");
    // The script is gone from the text but stays in the markup, which is passed on unchanged.
    EXPECT_EQ(page.html, u"<title>T</title><p>Hello <script>x()</script>there</p>");
  }
  auto address = LoadPage(u"HTTP://www.tarvel.example/");
  EXPECT_EQ(address.title, u"HTTP://www.tarvel.example/");
  EXPECT_NE(address.text.find(u"cannot be shown"), std::u16string::npos);
  EXPECT_TRUE(address.html.empty());
  auto missing = LoadPage(handset::Utf8ToUtf16((dir / "none.htm").string()));
  EXPECT_NE(missing.text.find(u"cannot be opened"), std::u16string::npos);
  EXPECT_NE(LoadPage(u"").text.find(u"No page"), std::u16string::npos);
  handset::testing::RemoveTree(dir);
}

}  // namespace
