// The home screen's parts: shortcut files, a program file's own icon, the start menu's
// folders on a real device folder, the keys and taps on the rows, and their text.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "HomeScreen.h"
#include "ProgramIconFile.h"
#include "ScreenText.h"
#include "StartMenu.h"
#include "TempDevice.h"
#include "handset/ProgramIcon.h"
#include "handset/Shell.h"
#include "handset/Text.h"
#include "handset/Window.h"

namespace handset::shell {
namespace {

namespace fs = std::filesystem;

// This test program declares an icon of its own, which the tests read back from its file.
constexpr PictureResource kTestPictures[] = {{3, u"pictures\\three.svg", 24, 24}, {7, u"home7.png", 16, 16}};
// The record built here names picture 7, so "home7.png" at 16 by 16 is what FindProgramIcon must
// return below. A change of the id or of that entry has to be carried into ProgramIconTest and the
// start menu test.
HANDSET_PROGRAM_ICON(kTestPictures, 7);

// On Linux /proc/self/exe opens the running test program itself. The file is read whole and in
// binary, because the icon tests work with byte offsets into it.
std::string OwnProgramFile() {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The span only views the string's bytes, so the string has to outlive it. A temporary passed
// inside one call expression, as the cut files below are, lives until that call has returned.
std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Each row goes through ParseShortcut once. A row whose expected value is nullopt is a text that
// must give no shortcut at all, not one with an empty target.
TEST(ShortcutTest, CommandLinesAreReadAsInstallersWriteThem) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::pair<std::u16string, std::u16string>> expected;  // target, arguments
  };
  using P = std::pair<std::u16string, std::u16string>;
  // The number before the # need not equal the length of what follows: 18#\Windows\a.exe -x has 17
  // characters after it and is still read. What is refused is a missing number or one of five
  // digits. One line end is allowed, two are not.
  const Case cases[] = {
      {"as the installer writes it", "36#\"\\Program Files\\Example\\Bin\\a.exe\"", P{u"\\Program Files\\Example\\Bin\\a.exe", u""}},
      {"with arguments", "33#\"\\Windows\\tmail.exe\" -service SMS", P{u"\\Windows\\tmail.exe", u"-service SMS"}},
      {"unquoted, arguments after a space", "18#\\Windows\\a.exe -x", P{u"\\Windows\\a.exe", u"-x"}},
      {"a bare name is a program of \\Windows", "8#calc.exe", P{u"\\Windows\\calc.exe", u""}},
      {"one line end", "11#\"\\a\\b.exe\"\r\n", P{u"\\a\\b.exe", u""}},
      {"a name in UTF-8", "11#\"\\来电\\b.exe\"", P{u"\\来电\\b.exe", u""}},
      {"no count", "#\"\\a.exe\"", std::nullopt},
      {"a count of five digits", "12345#\"\\a.exe\"", std::nullopt},
      {"no #", "12\"\\a.exe\"", std::nullopt},
      {"nothing after #", "12#", std::nullopt},
      {"empty quotes", "2#\"\"", std::nullopt},
      {"an unclosed quote", "12#\"\\a.exe", std::nullopt},
      {"text glued to the closing quote", "12#\"\\a.exe\"x", std::nullopt},
      {"a relative path", "12#Bin\\a.exe", std::nullopt},
      {"a control character", "12#\"\\a\tb.exe\"", std::nullopt},
      {"two line ends", "12#\"\\a.exe\"\n\n", std::nullopt},
      {"a quote inside an unquoted path", "12#\\a\"b.exe", std::nullopt},
  };
  for (const Case& c : cases) {
    auto s = ParseShortcut(c.text);
    // An ASSERT, because the lines below dereference both optionals; a mismatch has to end the
    // test before that.
    ASSERT_EQ(s.has_value(), c.expected.has_value()) << c.what;
    if (!s) continue;
    EXPECT_EQ(Utf16ToUtf8(s->target), Utf16ToUtf8(c.expected->first)) << c.what;
    EXPECT_EQ(Utf16ToUtf8(s->arguments), Utf16ToUtf8(c.expected->second)) << c.what;
  }
}

// The whole file must give the icon first. Only then does a missing icon from a damaged copy show
// that the damage was noticed, and not that the file never had one.
TEST(ProgramIconTest, TheDeclaredIconIsReadFromTheProgramFileAndDamageGivesNone) {
  const std::string file = OwnProgramFile();
  auto icon = FindProgramIcon(Bytes(file));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->pictureId, 7);
  EXPECT_EQ(Utf16ToUtf8(icon->file), "home7.png");
  EXPECT_EQ(icon->width, 16);
  EXPECT_EQ(icon->height, 16);

  // The record and the section's name where the section table puts them (both texts are
  // in the program's constants too).
  Elf64_Ehdr header;
  // Copied out with memcpy, since the string's bytes carry no promise of the alignment a header
  // struct needs.
  std::memcpy(&header, file.data(), sizeof header);
  // Header number i of the section table lies at e_shoff + i * sizeof(Elf64_Shdr) from the start
  // of the file.
  auto section = [&](size_t index) {
    Elf64_Shdr h;
    std::memcpy(&h, file.data() + header.e_shoff + index * sizeof h, sizeof h);
    return h;
  };
  // e_shstrndx is the index of the section that holds the names of all sections.
  const Elf64_Shdr names = section(header.e_shstrndx);
  // The search starts at the name table's own offset, which skips copies of the same text stored
  // earlier in the file, such as the one among the constants.
  const size_t sectionName = file.find(std::string(kProgramIconSection, sizeof kProgramIconSection), names.sh_offset);
  size_t record = std::string::npos;
  for (size_t i = 0; i < header.e_shnum; ++i) {
    // sh_name counts from the start of the name table, while sectionName counts from the start of
    // the file; the subtraction brings both to the same base.
    if (section(i).sh_name == sectionName - names.sh_offset) record = section(i).sh_offset;
  }
  // Both places must be known before the table below uses them as offsets to overwrite.
  ASSERT_NE(record, std::string::npos);
  ASSERT_NE(sectionName, std::string::npos);
  struct Damage {
    const char* what;
    size_t at;
    std::string bytes;
  };
  // Each row overwrites a few bytes in place. At record + 16 stands the name's length as two
  // bytes, low byte first, so 81 00 is 129, one more than the longest name; the name starts at
  // record + 18, so + 2 is its second unit. Bytes 1, 4 and 5 of the file are the E of the ELF
  // mark, the class and the byte order. Texts with zeros are given a length, as a plain literal
  // would end at the first zero.
  const Damage damages[] = {
      {"another magic", record + 6, "2"},
      {"a name of no units", record + 16, std::string("\0\0", 2)},
      {"a name of 129 units", record + 16, std::string("\x81\0", 2)},
      {"a zero inside the name", record + 18 + 2, std::string("\0\0", 2)},
      {"another section name", sectionName + 9, "x"},
      {"no ELF file", 1, "L"},
      {"a 32-bit file", 4, "\x01"},
      {"a big-endian file", 5, "\x02"},
  };
  for (const Damage& d : damages) {
    // A fresh copy for each row keeps the damages from adding up. The replacement is as long as
    // what it replaces, so nothing behind it moves.
    std::string damaged = file;
    damaged.replace(d.at, d.bytes.size(), d.bytes);
    EXPECT_FALSE(FindProgramIcon(Bytes(damaged))) << d.what;
  }
  EXPECT_FALSE(FindProgramIcon(Bytes(file.substr(0, record + 100)))) << "cut inside the record";
  // 64 bytes are exactly one Elf64_Ehdr: the header is whole, but the section table it points to
  // lies past the end.
  EXPECT_FALSE(FindProgramIcon(Bytes(file.substr(0, 64)))) << "only the file's header";
  EXPECT_FALSE(FindProgramIcon({})) << "nothing";
}

// The base fixture supplies the device and its folder on disk, and these helpers fill the start
// menu in it. File names are relative to that folder and use forward slashes, while shortcut
// targets are device paths with backslashes.
class StartMenuTest : public testing::DeviceTest {
 protected:
  // The closing slash lets the helpers append a file name directly.
  static constexpr const char* kMenu = "Windows/Start Menu/Programs/";
  // A shortcut file as the installer writes it.
  void Shortcut(const std::string& name, const std::string& target) {
    // The count is the target's length in UTF-16 units plus 2 for the quotes: \Program
    // Files\B\b.exe has 22 units and gives 24#. Units and bytes differ as soon as a name is not
    // plain ASCII.
    std::string text = std::to_string(Utf8ToUtf16(target).size() + 2);
    text.append("#\"").append(target).append("\"");
    device_->Put(std::string(kMenu).append(name), text);
  }
  // A program file that declares the icon "home7.png": a copy of this test program.
  void Program(const std::string& relative) { device_->Install("/proc/self/exe", relative); }
};

// The folder holds one entry for each way a row can come out, and some that must give no row:
// notes.txt, the file whose name starts with a dot, and the symbolic link.
TEST_F(StartMenuTest, RowsAreTheFoldersAndShortcutsSortedByName) {
  Program("Program Files/B/b.exe");
  // The file exists, which is enough for its row to be available, but plain text holds no icon
  // record.
  device_->Put("Program Files/C/c.exe", "no program file of the build");
  Shortcut("b.lnk", "\\Program Files\\B\\b.exe");
  Shortcut("A.lnk", "\\Program Files\\A\\gone.exe");
  Shortcut("c.LNK", "\\Program Files\\C\\c.exe");
  Shortcut("Folder.lnk", "\\Program Files\\B");
  device_->Put(std::string(kMenu) + "broken.lnk", "not a shortcut");
  device_->Put(std::string(kMenu) + "notes.txt", "left out");
  device_->Put(std::string(kMenu) + ".tmp.lnk", "a file being written");
  // The shortcut in the subfolder does not show up in the outer list; only its folder does.
  Shortcut("Games/Chess.lnk", "\\Program Files\\B\\b.exe");
  // Without the check for links this entry would pass by its name, since it ends in .lnk and leads
  // to an existing program.
  fs::create_symlink(Store() / "Program Files/B/b.exe", Store() / (std::string(kMenu) + "link.lnk"));

  auto rows = ReadStartMenuFolder(kStartMenuFolder);
  struct Row {
    const char* name;
    bool folder, available, icon;
  };
  // The order ignores case and mixes folders with shortcuts: by character codes Folder and Games
  // would come before b. The extension is cut off in either case, so c.LNK is shown as c.
  const Row expected[] = {
      {"A", false, false, false},    // its program is gone
      {"b", false, true, true},      // a program declaring its icon
      {"broken", false, false, false},
      {"c", false, true, false},     // a program without an icon
      {"Folder", false, false, false},  // a shortcut to a folder starts nothing
      {"Games", true, true, false},
  };
  // An ASSERT, because the loop indexes both lists with the same number.
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(Utf16ToUtf8(rows[i].name), expected[i].name) << i;
    EXPECT_EQ(rows[i].folder, expected[i].folder) << expected[i].name;
    EXPECT_EQ(rows[i].available, expected[i].available) << expected[i].name;
    EXPECT_EQ(rows[i].icon.has_value(), expected[i].icon) << expected[i].name;
  }
  EXPECT_EQ(Utf16ToUtf8(rows[1].icon->file), "home7.png");
  EXPECT_FALSE(rows[2].shortcut) << "an unreadable shortcut starts nothing";
  // A folder that does not exist gives an empty list, the same as one without entries.
  EXPECT_TRUE(ReadStartMenuFolder(u"\\Windows\\No Such Folder").empty());
}

// Gives the home screen tests a fixed menu of four rows: Alpha, Beta, the folder Games with Chess
// in it, and Gone, whose program is missing. The key, digit and tap tests count on this order.
class HomeScreenTest : public StartMenuTest {
 protected:
  void SetUp() override {
    StartMenuTest::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function, so it has to be asked for here;
    // otherwise device_ might be used without a device.
    if (HasFatalFailure()) return;
    for (const char* p : {"Program Files/P/alpha.exe", "Program Files/P/beta.exe", "Program Files/P/chess.exe"})
      device_->Put(p, "a program");
    Shortcut("Alpha.lnk", "\\Program Files\\P\\alpha.exe");
    // Written by hand, because Shortcut() puts nothing after the closing quote and this row needs
    // arguments.
    device_->Put(std::string(kMenu) + "Beta.lnk", "26#\"\\Program Files\\P\\beta.exe\" -quiet");
    // gone.exe is deliberately not among the files put above, which makes this the unavailable
    // row.
    Shortcut("Gone.lnk", "\\Program Files\\P\\gone.exe");
    Shortcut("Games/Chess.lnk", "\\Program Files\\P\\chess.exe");
  }
  // Turns an outcome into one string that a table can hold: the program and its arguments if
  // something is to be started, else whether the key or tap was used up. "taken" therefore also
  // means that nothing was started.
  static std::string Launched(const HomeScreen::Outcome& o) {
    if (!o.launch) return o.taken ? "taken" : "not taken";
    std::string text = Utf16ToUtf8(o.launch->program);
    if (!o.launch->arguments.empty()) text.append(" ").append(Utf16ToUtf8(o.launch->arguments));
    return text;
  }
  // Only the title is read from the window, so the time and size given here have no bearing on the
  // result.
  static std::string Title(const HomeScreen& home) {
    return home.Window("1", LocalTime{2024, 5, 2, 14, 9, 5, 0, 0}, {240, 320})["title"].AsString();
  }
};

TEST_F(HomeScreenTest, KeysAndTapsChooseRowsAsTheHandsetDoes) {
  HomeScreen home(false);
  home.Reload();
  // Rows: Alpha, Beta, Games, Gone. Each step acts on the home screen as the last left it.
  struct Step {
    const char* what;
    std::optional<uint32_t> key;
    std::u16string tap;
    std::string outcome;
    std::string title = "Home";
  };
  // Digits count from 1, so '3' opens Games, the row with index 2, and '7' lies past the four
  // rows. Reordering or removing a step changes what later ones act on: Return starts Beta or
  // Chess, or opens Games, according to the selection and folder left before it.
  const Step steps[] = {
      {"OK starts the first row", kVkReturn, {}, "\\Program Files\\P\\alpha.exe"},
      {"down moves to the second", kVkDown, {}, "taken"},
      {"the left soft key opens it, arguments and all", kVkTSoft1, {}, "\\Program Files\\P\\beta.exe -quiet"},
      {"a digit starts its row", '1', {}, "\\Program Files\\P\\alpha.exe"},
      {"a digit past the rows is not the home screen's", '7', {}, "not taken"},
      {"left is not the home screen's", kVkLeft, {}, "not taken"},
      {"Back at the top is not the home screen's", kVkTBack, {}, "not taken"},
      {"a missing program does nothing", {}, u"Gone", "taken"},
      {"a tap on a name starts it", {}, u"Beta", "\\Program Files\\P\\beta.exe -quiet"},
      {"an unknown text is not the home screen's", {}, u"Nothing", "not taken"},
      {"a folder opens its own list", '3', {}, "taken", "Games"},
      {"whose first row is its own", kVkReturn, {}, "\\Program Files\\P\\chess.exe", "Games"},
      {"the Back soft key goes up", {}, u"Back", "taken"},
      {"onto the folder left", kVkReturn, {}, "taken", "Games"},
      {"and so does Back", kVkTBack, {}, "taken"},
  };
  for (const Step& s : steps) {
    // The second argument says whether the home screen is in front; here it is throughout.
    HomeScreen::Outcome o = s.key ? home.Key(*s.key, true) : home.Tap(s.tap, true);
    EXPECT_EQ(Launched(o), s.outcome) << s.what;
    EXPECT_EQ(Title(home), s.title) << s.what;
  }
  // Counted from 0, so 2 is Games, the third row.
  EXPECT_EQ(home.Selected(), 2) << "Back leaves the selection on the folder";
  EXPECT_FALSE(home.Key(kVkReturn, false).taken) << "a program in front has the keys";
  EXPECT_FALSE(home.Tap(u"Alpha", false).taken) << "and the taps";
}

// A tap at a point of the screen chooses what the screen shows there: a row, the soft key,
// a Pocket PC's Start and the rows of its Start menu.
TEST_F(HomeScreenTest, TapsAtAPointChooseWhatShowsThere) {
  const ScreenSize screen{240, 320};
  const std::string beta = "\\Program Files\\P\\beta.exe -quiet";
  HomeScreen phone(false);
  phone.Reload();
  // The rows begin 44 pixels below the title bar, 20 pixels each: Alpha, Beta, Games, Gone.
  EXPECT_EQ(Launched(phone.TapAt(10, 95, true, screen)), beta) << "the second row";
  // The point lies at the foot of the screen, where the soft key is. It starts Beta and not Alpha
  // because the tap before also moved the selection to the second row.
  EXPECT_EQ(Launched(phone.TapAt(10, 300, true, screen)), beta) << "Open starts the row selected";
  // Four rows of 20 pixels end 124 pixels below the title bar. A tap between them and the soft key
  // is used up but starts nothing.
  EXPECT_EQ(Launched(phone.TapAt(10, 250, true, screen)), "taken") << "below the rows";
  EXPECT_EQ(Launched(phone.TapAt(10, 95, false, screen)), "not taken") << "a program in front has the taps";

  HomeScreen pocket(true);
  pocket.Reload();
  // On a Pocket PC the calls pass false, a program being in front, and Start still takes the tap.
  // The phone's home screen refused the same kind of tap just above.
  EXPECT_EQ(Launched(pocket.TapAt(10, 10, false, screen)), "taken") << "Start opens the menu";
  ASSERT_TRUE(pocket.MenuOpen());
  // The Start menu's rows begin under the title bar.
  EXPECT_EQ(Launched(pocket.TapAt(10, 50, false, screen)), beta) << "the menu's second row";
  EXPECT_FALSE(pocket.MenuOpen()) << "a program started closes the menu";
  pocket.TapAt(10, 10, false, screen);
  // The tap has two effects: it closes the menu, and it is reported as not taken so that the
  // program in front still gets it.
  EXPECT_EQ(Launched(pocket.TapAt(200, 60, false, screen)), "not taken") << "beside the menu";
  EXPECT_FALSE(pocket.MenuOpen()) << "a tap beside the menu closes it";
}

TEST_F(HomeScreenTest, TheListFollowsTheFolder) {
  HomeScreen home(false);
  home.Reload();
  home.Key(kVkDown, true);
  ASSERT_EQ(Utf16ToUtf8(home.Rows()[home.Selected()].name), "Beta");
  // Aardvark sorts before Alpha and pushes Beta from index 1 to 2. A selection kept by its number
  // would now stand on Alpha.
  Shortcut("Aardvark.lnk", "\\Program Files\\P\\alpha.exe");
  home.Reload();
  ASSERT_EQ(home.Rows().size(), 5u);
  EXPECT_EQ(Utf16ToUtf8(home.Rows()[home.Selected()].name), "Beta") << "the selection stays on its entry";

  home.Tap(u"Games", true);
  ASSERT_EQ(Title(home), "Games");
  // The folder goes while its list is being shown, so the next Reload finds nothing to read there.
  fs::remove_all(Store() / kMenu / "Games");
  home.Reload();
  EXPECT_EQ(Title(home), "Home") << "a folder removed while shown gives way to its parent";
  fs::remove_all(Store() / "Windows/Start Menu");
  home.Reload();
  EXPECT_TRUE(home.Rows().empty());
  // The key is still used up, so an empty list must be handled before any row is looked up.
  EXPECT_EQ(Launched(home.Key(kVkReturn, true)), "taken") << "OK on an empty list does nothing";
}

// Affects decides whether a file change calls for a Reload. It has to look at both paths of a
// change, since a rename may bring a file into the menu from elsewhere.
TEST_F(HomeScreenTest, ChangesOfTheMenuAndOfItsProgramsReloadIt) {
  HomeScreen home(false);
  home.Reload();
  struct Case {
    uint32_t event;
    std::u16string item1, item2;
    bool affects;
  };
  // A change counts when it touches the menu folder, something inside it, a folder above it, or a
  // row's program or a folder above that. Paths compare without regard to case and by whole names:
  // Programs2 and alpha.exe.log begin with a watched path but are different entries.
  const Case cases[] = {
      {kShcneCreate, u"\\Windows\\Start Menu\\Programs\\New.lnk", {}, true},
      {kShcneCreate, u"\\WINDOWS\\START MENU\\PROGRAMS\\Games\\New.lnk", {}, true},
      {kShcneMkdir, u"\\Windows\\Start Menu", {}, true},
      {kShcneRmdir, u"\\Windows", {}, true},
      {kShcneRenameItem, u"\\Temp\\x.lnk", u"\\Windows\\Start Menu\\Programs\\x.lnk", true},
      {kShcneDelete, u"\\Program Files\\P\\alpha.exe", {}, true},
      {kShcneRmdir, u"\\Program Files\\P", {}, true},
      {kShcneUpdateDir, u"\\", {}, true},
      {kShcneCreate, u"\\Windows\\Start Menu\\Programs2\\x.lnk", {}, false},
      {kShcneCreate, u"\\Program Files\\P\\alpha.exe.log", {}, false},
      {kShcneDelete, u"\\Program Files\\Q\\alpha.exe", {}, false},
      {kShcneCreate, u"\\Windows\\Start Menu\\Other.txt", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(home.Affects(FileChange{c.event, c.item1, c.item2, 0}), c.affects)
        << Utf16ToUtf8(c.item1) << " " << Utf16ToUtf8(c.item2);
  }
}

// With true the rows belong to the Start menu. While that is closed keys and row names are refused
// even with the home screen in front; once open, it takes them although a program is in front.
TEST_F(HomeScreenTest, PocketPcRowsAreTheStartMenuOverWhateverIsInFront) {
  HomeScreen home(true);
  home.Reload();
  EXPECT_FALSE(home.Key(kVkReturn, true).taken) << "the home screen itself lists nothing";
  EXPECT_FALSE(home.Tap(u"Alpha", true).taken);
  EXPECT_EQ(Launched(home.Tap(u"Start", false)), "taken");
  ASSERT_TRUE(home.MenuOpen());
  // The phone's home screen leaves this key alone, but here a key let through would act on the
  // program beneath the menu.
  EXPECT_EQ(Launched(home.Key(kVkLeft, false)), "taken") << "the open menu keeps every key from the program";
  EXPECT_EQ(Launched(home.Key('2', false)), "\\Program Files\\P\\beta.exe -quiet");
  EXPECT_FALSE(home.MenuOpen()) << "a start closes the menu";

  home.Tap(u"Start", false);
  home.Tap(u"Games", false);
  EXPECT_EQ(home.StartMenuState({240, 320})["title"].AsString(), "Games");
  home.Key(kVkTBack, false);
  EXPECT_TRUE(home.MenuOpen()) << "Back in a folder goes up";
  home.Key(kVkTBack, false);
  EXPECT_FALSE(home.MenuOpen()) << "Back at the top closes the menu";

  home.Tap(u"Start", false);
  home.Key(kVkDown, false);
  home.Tap(u"Start", false);
  home.Tap(u"Start", false);
  // Down had moved the selection to the second row; the taps on Start bring it back to the first
  // instead of keeping it.
  EXPECT_EQ(home.Selected(), 0) << "the menu opens at its top";
  EXPECT_FALSE(home.Tap(u"Scan", false).taken) << "a tap elsewhere goes on to the program";
  EXPECT_FALSE(home.MenuOpen()) << "and closes the menu";
}

// Compares the whole text, so spacing, order and line ends all count. ">" marks the selected row,
// ">>" a folder and "(grayed)" a row whose program is missing.
TEST_F(HomeScreenTest, TheTextScreenShowsOneLineARow) {
  HomeScreen home(false);
  home.Reload();
  home.Key(kVkDown, true);
  JsonValue state = JsonValue::Object();
  state["clock"] = "14:09";
  // The third field of the time is the weekday and the fourth the day: 2 and 14 give Tuesday, 14
  // May. Hour and minute follow, 14 and 9.
  state["window"] = home.Window("1", LocalTime{2024, 5, 2, 14, 14, 9, 5, 0}, {176, 220});
  EXPECT_EQ(ScreenText(state),
            "== Home == 14:09\n"
            "  14:09\n"
            "  Tuesday, 14 May 2024\n"
            "  1 Alpha\n"
            "> 2 Beta\n"
            "  3 Games >>\n"
            "  4 Gone (grayed)\n"
            "-- [Open] --\n");
  // Rows that do not fit have no place on the screen; the selection always has one.
  for (int i = 0; i < 3; ++i) home.Key(kVkDown, true);
  // From Beta two presses of Down reach Gone, and the third must stay there. At a height of 110
  // not all rows fit, so the list scrolls: the first row loses its rect and the selected last one
  // has its own.
  const JsonValue rows = home.Window("1", LocalTime{}, {176, 110})["rows"];
  EXPECT_FALSE(rows[0].Has("rect"));
  EXPECT_TRUE(rows[3].Has("rect"));

  HomeScreen pocket(true);
  pocket.Reload();
  pocket.Tap(u"Start", false);
  state["window"] = pocket.Window("1", LocalTime{2024, 5, 2, 14, 14, 9, 5, 0}, {240, 320});
  // The menu is a part of the state beside the window, which is why its rows appear under their
  // own heading while the window keeps only the date.
  state["start"] = pocket.StartMenuState({240, 320});
  EXPECT_EQ(ScreenText(state),
            "[Start] == Home == 14:09\n"
            "  Tuesday, 14 May 2024\n"
            "-- start --\n"
            "> 1 Alpha\n"
            "  2 Beta\n"
            "  3 Games >>\n"
            "  4 Gone (grayed)\n");
}

}  // namespace
}  // namespace handset::shell
