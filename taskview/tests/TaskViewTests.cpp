// The task manager: the row texts and system programs, and its window in this process
// over programs of a temporary device.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "TaskRows.h"
#include "TaskViewFixture.h"
#include "handset/Text.h"

namespace taskviewtest {
namespace {

using handset::Utf16ToUtf8;

// A match needs the whole name and ignores letter case. The near misses rule out shortcuts: "gwes"
// has no extension, "gwes.exe " ends in a space, "xgwes.exe" has a letter in front, and the empty
// name is no system program.
TEST(TaskRowsTest, SystemProgramsAreKnownInAnyLetterCaseAndOnlyByTheirWholeName) {
  struct Case {
    const char16_t* name;
    bool system;
  } cases[] = {
      {u"gwes.exe", true},      {u"GWES.EXE", true},      {u"Gwes.Exe", true},     {u"nk.exe", true},
      {u"NK.EXE", true},        {u"device.exe", true},    {u"filesys.exe", true},  {u"services.exe", true},
      {u"Shell32.exe", true},   {u"srvtrust.exe", true},  {u"gwes", false},        {u"gwes.exe ", false},
      {u"xgwes.exe", false},    {u"shell.exe", false},    {u"tmail.exe", false},   {u"KivCE.exe", false},
      {u"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSystemProgram(c.name), c.system) << Utf16ToUtf8(c.name);
}

// FormatHex pads to eight digits behind a small 0x, and its flag picks capital digits: 0x1a2b
// gives 0x00001a2b or 0x00001A2B. The lists use the small digits, the details dialogs the capital
// ones.
TEST(TaskRowsTest, IdentifiersNumbersAndFileNamesAreFormattedAsTheColumnsShowThem) {
  EXPECT_EQ(FormatHex(0x1a2b, false), u"0x00001a2b");
  EXPECT_EQ(FormatHex(0x1a2b, true), u"0x00001A2B");
  EXPECT_EQ(FormatHex(0xFFFFFFFF, false), u"0xffffffff");
  EXPECT_EQ(FormatHex(0, true), u"0x00000000");
  // max counts the characters kept, from the left, with no rounding or mark: 1234 with a max of 3
  // becomes 123, while -5 fits and keeps its sign.
  struct Case {
    long value;
    size_t max;
    const char16_t* text;
  } numbers[] = {{251, 3, u"251"}, {1234, 3, u"123"}, {-5, 3, u"-5"}, {12345678, 7, u"1234567"}, {0, 7, u"0"}};
  for (const Case& c : numbers) EXPECT_EQ(FormatDecimal(c.value, c.max), c.text) << c.value;
  EXPECT_EQ(FileNameOf(u"\\Windows\\shell32.exe"), u"shell32.exe");
  EXPECT_EQ(FileNameOf(u"plain.exe"), u"plain.exe");
  EXPECT_EQ(FileNameOf(u"\\Windows\\"), u"");
}

TEST_F(TaskViewTest, TheListShowsTheDevicesProgramsSortedAndTheThreadsOfTheSelectedOne) {
  // zeta starts two threads beside its main one and says which they are.
  handset::ProcessId zeta =
      StartProgram("Program Files/B/zeta.exe", u"\\Program Files\\B\\zeta.exe", u"threads 2 \\Temp\\zeta.txt");
  std::optional<std::string> zetaThreads = AwaitReport("Temp/zeta.txt");
  ASSERT_TRUE(zetaThreads.has_value()) << "zeta did not report its threads";
  handset::ProcessId alpha = StartProgram("Windows/Alpha.exe", u"\\Windows\\Alpha.exe");
  Start();
  CTaskView& app = CTaskView::Get();
  EXPECT_EQ(Rows(app.processList),
            (std::vector<std::u16string>{u"Alpha.exe|" + FormatHex(alpha, false), u"zeta.exe|" + FormatHex(zeta, false)}));
  EXPECT_EQ(handset::GetFocus(), app.processList);
  EXPECT_TRUE(handset::IsWindowVisible(app.processList));
  EXPECT_FALSE(handset::IsWindowVisible(app.threadList));
  EXPECT_EQ(SelectedValue(app.processList), alpha);  // the first row is selected

  SelectProcess(u"zeta.exe");
  Command(cmd::kThreads);
  EXPECT_EQ(handset::GetFocus(), app.threadList);
  EXPECT_FALSE(handset::IsWindowVisible(app.processList));
  // Its threads as the host lists them (a sanitizer's runtime may add one of its own), the
  // three it started among them, each with the handset's base priority 251, in the order
  // of their ids.
  std::vector<std::u16string> expected;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(zeta) + "/task")) {
    expected.push_back(FormatHex(static_cast<uint32_t>(std::stoul(task.path().filename().string())), false) +
                       u"|0x000000fb");
  }
  std::sort(expected.begin(), expected.end());
  std::istringstream ids(*zetaThreads);
  int started = 0;
  for (handset::ThreadId id; ids >> id; ++started) {
    EXPECT_TRUE(std::binary_search(expected.begin(), expected.end(), FormatHex(id, false) + u"|0x000000fb")) << id;
  }
  ASSERT_EQ(started, 3);
  EXPECT_EQ(Rows(app.threadList), expected);
  EXPECT_EQ(SelectedValue(app.threadList), zeta);  // its main thread sorts first

  // A program started since is listed only after a refresh.
  handset::ProcessId later = StartProgram("Temp/later.exe", u"\\Temp\\later.exe");
  Command(cmd::kProcesses);
  EXPECT_EQ(handset::GetFocus(), app.processList);
  EXPECT_EQ(Rows(app.processList).size(), 2u);
  Command(cmd::kRefresh);
  EXPECT_EQ(Rows(app.processList)[1], u"later.exe|" + FormatHex(later, false));
}

TEST_F(TaskViewTest, EndingASystemProgramAsksFirstAndOnlyYesEndsIt) {
  handset::ProcessId system = StartProgram("Windows/GWES.EXE", u"\\Windows\\GWES.EXE");
  handset::ProcessId plain = StartProgram("Temp/plain.exe", u"\\Temp\\plain.exe");
  Start();
  CTaskView& app = CTaskView::Get();
  const std::u16string question =
      u"Task Manager|This is a system task. Ending a system task may cause loss of data and system instability. "
      u"Continue?";
  // The order matters: after No the program must still be listed, or SelectProcess fails in the
  // second pass; Yes then ends it.
  for (int answer : {2, 1}) {
    Answerer answerer({answer});
    SelectProcess(u"GWES.EXE");
    Command(cmd::kEnd);
    EXPECT_EQ(answerer.Seen(), std::vector<std::u16string>{question});
  }
  EXPECT_FALSE(Alive(system));
  EXPECT_EQ(Rows(app.processList), std::vector<std::u16string>{u"plain.exe|" + FormatHex(plain, false)});
  {
    Answerer answerer;
    SelectProcess(u"plain.exe");
    Command(cmd::kEnd);
    EXPECT_TRUE(answerer.Seen().empty());
  }
  EXPECT_FALSE(Alive(plain));
  EXPECT_TRUE(Rows(app.processList).empty());
  // Nothing is selected now: process 0 cannot be opened.
  Answerer answerer;
  Command(cmd::kEnd);
  EXPECT_EQ(answerer.Seen(), std::vector<std::u16string>{u"Task Manager|Failed to end process!"});
}

TEST_F(TaskViewTest, AfterEndingAProcessTheThreadsAndDetailsStillComeFromTheOldSnapshot) {
  handset::ProcessId pid = StartProgram("Temp/one.exe", u"\\Temp\\one.exe");
  Start();
  CTaskView& app = CTaskView::Get();
  Command(cmd::kThreads);
  std::vector<std::u16string> threads = Rows(app.threadList);
  ASSERT_FALSE(threads.empty());
  Command(cmd::kProcesses);
  {
    Answerer answerer;
    Command(cmd::kEnd);
    EXPECT_TRUE(answerer.Seen().empty());
  }
  EXPECT_FALSE(Alive(pid));
  EXPECT_TRUE(Rows(app.processList).empty());
  EXPECT_EQ(Rows(app.threadList), threads);
  // Details describes a row of whichever list has the focus, so moving the focus is enough to get
  // the thread dialog instead of the process one.
  handset::SetFocus(app.threadList);
  Answerer answerer;
  Command(cmd::kDetails);
  // One text serves for both the thread and its parent process, because the main thread carries
  // the identifier of its process.
  const std::u16string id = FormatHex(pid, true);
  EXPECT_EQ(answerer.Seen(), std::vector<std::u16string>{u"Thread information|线程ID:|" + id + u"|父进程ID:|" + id +
                                                         u"|线程优先级:|251"});
  EXPECT_EQ(handset::GetFocus(), app.threadList);
}

TEST_F(TaskViewTest, DetailsShowThePathAndThreadCountAndOpenOnlyForAFocusedList) {
  handset::ProcessId pid = StartProgram("Program Files/Some Folder/prog.exe", u"\\Program Files\\Some Folder\\prog.exe");
  Start();
  CTaskView& app = CTaskView::Get();
  // The thread count is read from the snapshot the window works with, so a thread that starts or
  // ends meanwhile cannot upset the comparison.
  const handset::ProcessEntry* entry = FindProcess(app.snapshot.get(), pid);
  ASSERT_NE(entry, nullptr);
  {
    Answerer answerer;
    Command(cmd::kDetails);
    EXPECT_EQ(answerer.Seen(), std::vector<std::u16string>{
                                   u"Process information|进程名:|prog.exe|进程ID:|" + FormatHex(pid, true) +
                                   u"|优先级:|251|线程数:|" + handset::ToDecimal(entry->threadCount) +
                                   u"|类型:|32-Bit|路径:|\\Program Files\\Some Folder\\prog.exe"});
    EXPECT_EQ(handset::GetFocus(), app.processList);
  }
  // Neither list has the focus (the soft-key bar has it): nothing opens.
  handset::SetFocus(app.bar);
  Answerer answerer;
  Command(cmd::kDetails);
  Command(cmd::kEnd);
  EXPECT_TRUE(answerer.Seen().empty());
  EXPECT_TRUE(Alive(pid));
}

TEST_F(TaskViewTest, WithoutASnapshotTheListsStayEmptyAndTheFailureIsShown) {
  // A run folder that is a file: the process table cannot be read.
  handset::testing::RemoveTree(root_ / "run");
  handset::testing::WriteBytes(root_ / "run", handset::testing::Bytes("not a folder"));
  std::vector<std::u16string> seen;
  {
    // The answerer must run before Start, which pumps the first refresh: that opens the failure
    // box, and the modal box would hold up the test with no one to close it.
    Answerer answerer;
    Start();
    seen = answerer.Seen();
  }
  EXPECT_EQ(seen, std::vector<std::u16string>{u"Task Manager|CreateToolHelp32Snapshot function failed"});
  CTaskView& app = CTaskView::Get();
  EXPECT_EQ(app.snapshot, nullptr);
  EXPECT_TRUE(Rows(app.processList).empty());
  // Filling the thread list must cope with the null snapshot and open no box, since the answerer
  // has ended and nothing would close it.
  Command(cmd::kThreads);
  EXPECT_TRUE(Rows(app.threadList).empty());
}

}  // namespace
}  // namespace taskviewtest
