// Device processes: creation, the process table and snapshots, ending, exit codes, and
// named mutexes held by two processes.
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "DeviceFixture.h"
#include "handset/Errors.h"
#include "handset/Thread.h"

namespace handset::testing {
namespace {

using ProcessTest = DeviceFixture;

// The result points into the snapshot, so the snapshot must outlive its use; nullptr means the
// process is not listed.
const ProcessEntry* FindProcess(const ToolhelpSnapshot& snap, ProcessId pid) {
  for (const auto& p : snap.Processes()) {
    if (p.processId == pid) return &p;
  }
  return nullptr;
}

TEST_F(ProcessTest, StartedProgramIsInTheSnapshotWithItsDevicePathAndHostProcessesNeverAre) {
  // Spelled in another case: the table shows the file's own name.
  std::optional<ProcessId> pid = Start(u"\\program files\\FIX\\proctest.exe", u"sleep");
  ASSERT_TRUE(pid.has_value()) << GetLastError();

  // Both flags are needed, since each fills its own list: the process checks come first, the
  // thread checks after them.
  auto snap = ToolhelpSnapshot::Take(kSnapProcess | kSnapThread);
  ASSERT_NE(snap, nullptr);
  const ProcessEntry* entry = FindProcess(*snap, *pid);
  ASSERT_NE(entry, nullptr);
  // The parent is this test, though it has no record of its own: the field names the creator and
  // does not need it to be listed.
  EXPECT_EQ(entry->parentProcessId, CurrentProcessId());
  // The snapshot cuts the path after its last separator, while GetProcessImagePath gives it whole.
  EXPECT_EQ(entry->exeFile, u"ProcTest.exe");
  EXPECT_GE(entry->threadCount, 1u);
  EXPECT_EQ(entry->basePriority, 251);
  EXPECT_EQ(GetProcessImagePath(*pid), kProgram);

  bool ownThreadListed = false;
  for (const auto& t : snap->Threads()) {
    EXPECT_NE(t.ownerProcessId, CurrentProcessId());
    // On Linux the main thread has the id of its process, so this one thread can be named without
    // asking the program.
    if (t.ownerProcessId == *pid && t.threadId == *pid) ownThreadListed = true;
    EXPECT_EQ(t.basePriority, 251);
    EXPECT_EQ(t.deltaPriority, 0);
  }
  EXPECT_TRUE(ownThreadListed);
  // This test and the host's own processes are not device processes.
  EXPECT_EQ(FindProcess(*snap, CurrentProcessId()), nullptr);
  // Process 1 exists on every running host, so its absence shows that the list comes from the
  // table and not from /proc.
  EXPECT_EQ(FindProcess(*snap, 1), nullptr);
  EXPECT_EQ(snap->Processes().size(), 1u);
  // Started detached: the program is no host child of ours, so it never leaves a zombie.
  errno = 0;
  // With no children at all waitpid gives -1 and ECHILD; a child still running would give 0, and
  // an ended one its pid.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(GetProcessImagePath(CurrentProcessId()), u"");
  EXPECT_EQ(ProcessHandle::Open(CurrentProcessId()), nullptr);
  EXPECT_EQ(ProcessHandle::Open(1), nullptr);
  // 0 is refused before the table is opened; the two ids above it run on the host but have no
  // record.
  EXPECT_EQ(ProcessHandle::Open(0), nullptr);

  auto processOnly = ToolhelpSnapshot::Take(kSnapProcess);
  ASSERT_NE(processOnly, nullptr);
  EXPECT_TRUE(processOnly->Threads().empty());
  EXPECT_NE(FindProcess(*processOnly, *pid), nullptr);
}

TEST_F(ProcessTest, ThreadSnapshotListsEveryThreadOfAProcessUnderTheIdItRunsAs) {
  std::optional<ProcessId> pid = Start(kProgram, u"threads 3 \\Temp\\threads.txt");
  ASSERT_TRUE(pid.has_value());
  // The program's report lists the ids of its threads, so waiting for it ensures they have started
  // before the snapshot is taken.
  std::optional<std::string> report = AwaitReport("Temp/threads.txt");
  ASSERT_TRUE(report.has_value());
  std::vector<ThreadId> started;
  std::istringstream words(*report);
  for (ThreadId id; words >> id;) started.push_back(id);
  // Three threads were asked for, and the main one makes four.
  ASSERT_EQ(started.size(), 4u);
  EXPECT_EQ(started[0], *pid);  // the main thread runs under the process's id

  auto snap = ToolhelpSnapshot::Take(kSnapProcess | kSnapThread);
  ASSERT_NE(snap, nullptr);
  std::vector<ThreadId> listed;
  for (const ThreadEntry& t : snap->Threads()) {
    if (t.ownerProcessId == *pid) listed.push_back(t.threadId);
  }
  // Both the duplicate check and the binary search below need sorted ids.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end()) << "a thread is listed twice";
  for (ThreadId id : started) EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), id)) << id;
  const ProcessEntry* entry = FindProcess(*snap, *pid);
  ASSERT_NE(entry, nullptr);
  // Compared with the listed ids and not with 4, so a thread beyond the reported ones would not
  // fail the test. Both numbers come from one reading of the process's threads.
  EXPECT_EQ(entry->threadCount, listed.size());
}

TEST_F(ProcessTest, TerminateEndsTheProcessWithTheGivenCode) {
  std::optional<ProcessId> pid = Start(kProgram, u"sleep");
  ASSERT_TRUE(pid.has_value());
  auto process = ProcessHandle::Open(*pid);
  ASSERT_NE(process, nullptr);
  // A wait of 0 looks once and returns, which shows that the program runs before it is ended.
  EXPECT_EQ(process->Wait(0), kWaitTimeout);
  EXPECT_EQ(process->ExitCode(), kStillActive);
  ASSERT_TRUE(process->Terminate(9));
  // Terminate only sends the signal; the process may last a moment longer, so the checks below
  // need this wait.
  ASSERT_EQ(process->Wait(kInfinite), kWaitObject0);
  EXPECT_EQ(process->ExitCode(), 9u);
  // The process has ended, so Terminate fails before it reaches the table and 10 is not recorded.
  // The 9 would stay in any case, as the first code is kept.
  EXPECT_FALSE(process->Terminate(10));
  EXPECT_EQ(process->ExitCode(), 9u);

  auto snap = ToolhelpSnapshot::Take(kSnapProcess);
  ASSERT_NE(snap, nullptr);
  EXPECT_EQ(FindProcess(*snap, *pid), nullptr);
  // The record is still there for ExitCode to read, but it is not live, and only live records give
  // a path.
  EXPECT_EQ(GetProcessImagePath(*pid), u"");
}

TEST_F(ProcessTest, ExitCodesReachTheWaiter) {
  struct Case {
    const char16_t* commandLine;
    uint32_t code;
  } cases[] = {
      {u"exit 0", 0}, {u"exit 3", 3}, {u"exit 300", 300},  // wider than the host's 8 bits
      {u"exitprocess 77", 77}, {u"exitprocess 4000000000", 4000000000u},
  };
  // The host keeps 8 bits of an exit status, so 300 would arrive as 44; the full value has to come
  // through the process table. 4000000000 is beyond a signed 32-bit number and checks that the
  // code stays unsigned all the way.
  for (const Case& c : cases) EXPECT_EQ(RunToEnd(c.commandLine), c.code) << Utf16ToUtf8(c.commandLine);
}

TEST_F(ProcessTest, ProgramKnowsItsFileFolderAndCommandLine) {
  // The double space and the two Chinese characters show that the command line arrives as it was
  // passed, not split into words and joined again, and that it survives the change of encoding.
  std::optional<ProcessId> pid = Start(kProgram, u"info \\Temp\\info.txt  two words \u4e2d\u6587");
  ASSERT_TRUE(pid.has_value());
  std::optional<std::string> report = AwaitReport("Temp/info.txt");
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(*report, Utf16ToUtf8(u"\\Program Files\\Fix\\ProcTest.exe\n"
                                 u"\\Program Files\\Fix\\\n"
                                 u"info \\Temp\\info.txt  two words \u4e2d\u6587\n"
                                 u"\\Program Files\\Fix\\ProcTest.exe"));
}

TEST_F(ProcessTest, AProgramFindsTheLibraryItImportsBesideItselfOnly) {
  const std::filesystem::path bound = std::filesystem::path(HANDSET_BIN_DIR) / "fixture/bound";
  Install(bound / "BoundTest.exe", "Program Files/Bound/BoundTest.exe");
  Install(bound / "Bound.dll", "Program Files/Bound/Bound.dll");
  // The second folder gets the program alone, so the library is the only difference between the
  // two.
  Install(bound / "BoundTest.exe", "Program Files/Alone/BoundTest.exe");
  for (const char* folder : {"Bound", "Alone"}) {
    // The host starts only files with an execute bit. It is added to the permissions there are,
    // and to both copies, so that a refusal cannot come from it.
    std::filesystem::permissions(root_ / "store/Program Files" / folder / "BoundTest.exe",
                                 std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  }
  std::optional<ProcessId> pid = Start(u"\\Program Files\\Bound\\BoundTest.exe", u"\\Temp\\bound.txt");
  ASSERT_TRUE(pid.has_value());
  EXPECT_EQ(AwaitReport("Temp/bound.txt"), std::optional<std::string>("bound"));

  // Without the library beside it the program cannot start, although the build has one.
  pid = Start(u"\\Program Files\\Alone\\BoundTest.exe", u"\\Temp\\alone.txt");
  ASSERT_TRUE(pid.has_value());
  // The loader refuses it before the program runs. A program that ran records its exit
  // code before it ends and can still be opened after; one that never ran cannot.
  if (auto process = ProcessHandle::Open(*pid)) {
    ASSERT_EQ(process->Wait(30000), kWaitObject0);
  }
  // With no recorded code and no running process, Open finds nothing to open, even though the
  // record itself may still be in the table.
  EXPECT_EQ(ProcessHandle::Open(*pid), nullptr) << "the program ran and recorded an exit code";
  // A second sign, independent of the table: the program would have written this file had it run.
  EXPECT_FALSE(std::filesystem::exists(root_ / "store/Temp/alone.txt"));
}

TEST_F(ProcessTest, StoreProgramStartedFromTheHostRegistersItself) {
  // Started by the host's shell, not through the platform: no image or command line is
  // passed, so the program takes them from its own file and arguments.
  std::string command = "HANDSET_DEVICE='" + root_.string() + "' LD_LIBRARY_PATH='" + (root_ / "store/Windows").string() +
                        "' '" + (root_ / "store/Program Files/Fix/ProcTest.exe").string() +
                        "' info '\\Temp\\direct.txt' from host";
  // system waits for the shell and gives 0 only if the program exited with 0. The single quotes
  // keep the spaces and backslashes of the paths from the shell.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::optional<std::string> report = AwaitReport("Temp/direct.txt");
  ASSERT_TRUE(report.has_value());
  // The shell has split the arguments, so the expected command line is their words joined by
  // single spaces.
  EXPECT_EQ(*report, "\\Program Files\\Fix\\ProcTest.exe\n\\Program Files\\Fix\\\n"
                     "info \\Temp\\direct.txt from host\n\\Program Files\\Fix\\ProcTest.exe");
}

TEST_F(ProcessTest, ChildOfADeviceProcessNamesItsParent) {
  // The child's program is put in another folder than the parent's, so the path checked at the end
  // can only be the child's own.
  Install(std::filesystem::path(HANDSET_BIN_DIR) / "fixture/ProcTest.exe", "Windows/ProcTest.exe");
  std::optional<ProcessId> parent = Start(kProgram, u"spawn \\Windows\\ProcTest.exe \\Temp\\child.txt");
  ASSERT_TRUE(parent.has_value());
  std::optional<std::string> report = AwaitReport("Temp/child.txt");
  ASSERT_TRUE(report.has_value());
  ProcessId child = static_cast<ProcessId>(std::stoul(*report));
  // The child was started by the program and not by this test, which learns its pid only from the
  // report and hands it to the device here.
  device_->EndWithDevice(child);
  auto snap = ToolhelpSnapshot::Take(kSnapProcess);
  ASSERT_NE(snap, nullptr);
  const ProcessEntry* entry = FindProcess(*snap, child);
  ASSERT_NE(entry, nullptr);
  // The parent is the process that asked for the child, not this test, which started only the
  // first one.
  EXPECT_EQ(entry->parentProcessId, *parent);
  EXPECT_EQ(GetProcessImagePath(child), u"\\Windows\\ProcTest.exe");
}

TEST_F(ProcessTest, CreationFailsCleanlyForWhatIsNoRunnableStoreProgram) {
  std::FILE* f = std::fopen((root_ / "store/Temp/plain.exe").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not a program", f);
  std::fclose(f);
  // 0644 has no execute bit: the file exists but cannot be run, which must give another error than
  // a missing one.
  chmod((root_ / "store/Temp/plain.exe").c_str(), 0644);
  struct Case {
    const char16_t* path;
    uint32_t error;
  } cases[] = {
      {u"\\Windows\\missing.exe", kErrorFileNotFound},
      {u"\\..\\..\\..\\..\\bin\\true", kErrorFileNotFound},  // stays inside the store
      {u"\\Temp\\plain.exe", kErrorAccessDenied},
      {u"\\Windows", kErrorAccessDenied},
  };
  for (const Case& c : cases) {
    // Cleared each time, so that an error left by the case before cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(CreateProcess(c.path, u"").has_value()) << Utf16ToUtf8(c.path);
    EXPECT_EQ(GetLastError(), c.error) << Utf16ToUtf8(c.path);
  }
  EXPECT_FALSE(CreateProcess(u"", u"").has_value());
  // A runnable program that the host fails to start.
  faults::FailAfter(faults::HostCall::kProcessCreate);
  SetLastError(0);
  EXPECT_FALSE(CreateProcess(kProgram, u"exit 0").has_value());
  EXPECT_EQ(GetLastError(), kErrorNotEnoughMemory);
  // The fault is taken away before the snapshot, so that it cannot affect what follows.
  faults::Reset();
  auto snap = ToolhelpSnapshot::Take(kSnapProcess);
  ASSERT_NE(snap, nullptr);
  // None of the failed attempts may leave a record behind.
  EXPECT_TRUE(snap->Processes().empty());
}

TEST_F(ProcessTest, StaleAndForgedTableEntriesAreNotListed) {
  // Made by hand, because the entries must be there before the first look at the table.
  std::filesystem::create_directories(root_ / "run/procs");
  // This test's own pid with a start time that is not its own: a reused pid.
  std::string self = std::to_string(CurrentProcessId());
  // The pid does run, so only the start time can give this entry away: 1 is not the tick at which
  // this test started.
  std::ofstream(root_ / "run/procs" / self) << "pid=" << self << "\nparent=0\nstart=1\nimage=\\Windows\\old.exe";
  // Well formed, but the pid is above the highest that Linux gives out, 4194304, so no process can
  // have it.
  std::ofstream(root_ / "run/procs/999999999") << "pid=999999999\nparent=0\nstart=5\nimage=\\x.exe";
  // It has neither a line feed nor "image=" at its start, so parsing gives up on the first line.
  std::ofstream(root_ / "run/procs/garbage") << "\x01\x02 not a record";
  // A valid record under the wrong name: the 12 of the file and the 13 inside it disagree.
  std::ofstream(root_ / "run/procs/12") << "pid=13\nparent=0\nstart=5\nimage=\\x.exe";
  auto snap = ToolhelpSnapshot::Take(kSnapProcess | kSnapThread);
  // The files are only moments old, far from the 60 seconds after which dead entries are removed,
  // so it is the checks that keep them out of the lists.
  ASSERT_NE(snap, nullptr);
  EXPECT_TRUE(snap->Processes().empty());
  EXPECT_TRUE(snap->Threads().empty());
  // The lookup does find the forged record here, and the start time is what refuses it.
  EXPECT_EQ(ProcessHandle::Open(CurrentProcessId()), nullptr);
  EXPECT_EQ(GetProcessImagePath(CurrentProcessId()), u"");
}

TEST_F(ProcessTest, NamedMutexIsSharedByProcessesAndFreedWhenItsHolderDies) {
  std::optional<ProcessId> first = Start(kProgram, u"mutex SmsWarden \\Temp\\first.txt");
  ASSERT_TRUE(first.has_value());
  // Waiting for this report puts the two programs in order: the first has the mutex before the
  // second starts.
  EXPECT_EQ(AwaitReport("Temp/first.txt"), "created");

  std::optional<ProcessId> second = Start(kProgram, u"mutex SmsWarden \\Temp\\second.txt");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(AwaitReport("Temp/second.txt"), "existed");

  bool existed = false;
  {
    // Held only within this block: if the test kept it, the last Create would find the mutex
    // existing because of the test itself.
    auto here = NamedMutex::Create(u"SmsWarden", &existed);
    ASSERT_NE(here, nullptr);
    EXPECT_TRUE(existed);
  }
  for (ProcessId pid : {*first, *second}) {
    auto process = ProcessHandle::Open(pid);
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(process->Terminate(1));
    // The kill takes effect a little later, and the mutex is free only once its holder is gone, so
    // both ends are awaited before the name is tried again.
    ASSERT_EQ(process->Wait(kInfinite), kWaitObject0);
  }
  // Killed holders leave their lock file behind, but it is held by nobody.
  auto here = NamedMutex::Create(u"SmsWarden", &existed);
  ASSERT_NE(here, nullptr);
  EXPECT_FALSE(existed);
}

TEST_F(ProcessTest, ProcessesCreatingOneNamedMutexTogetherFindExactlyOneCreator) {
  // Started at once, they race for the name: one creates it, every other one opens it.
  constexpr int kRacers = 8;
  std::vector<ProcessId> racers;
  for (int i = 0; i < kRacers; ++i) {
    const std::u16string n = Utf8ToUtf16(std::to_string(i));
    // The gate file and the mutex name are shared, while the two report files carry the racer's
    // number: racer 0 gets ready0.txt and race0.txt.
    auto pid = Start(kProgram, u"mutexwhen \\Temp\\ready" + n + u".txt \\Temp\\go Race \\Temp\\race" + n + u".txt");
    ASSERT_TRUE(pid.has_value());
    racers.push_back(*pid);
  }
  // The gate opens once every racer waits at it.
  for (int i = 0; i < kRacers; ++i) ASSERT_EQ(AwaitReport("Temp/ready" + std::to_string(i) + ".txt"), "ready") << i;
  // The stream is a temporary, so the file is written and closed by the end of this statement.
  std::ofstream(root_ / "store" / "Temp" / "go") << "go";
  int created = 0, existed = 0;
  for (int i = 0; i < kRacers; ++i) {
    // A missing report becomes an empty text and counts as neither, so it shows up in the sums
    // below.
    std::string report = AwaitReport("Temp/race" + std::to_string(i) + ".txt").value_or("");
    created += report == "created";
    existed += report == "existed";
  }
  EXPECT_EQ(created, 1);
  // With 8 racers this is 7. Checking both sums also catches a racer that reported something else
  // or nothing.
  EXPECT_EQ(existed, kRacers - 1);
  for (ProcessId pid : racers) {
    // A racer that is already gone needs no ending, so a null handle is no failure here.
    if (auto process = ProcessHandle::Open(pid)) {
      process->Terminate(1);
      process->Wait(kInfinite);
    }
  }
}

}  // namespace
}  // namespace handset::testing
