// The exports of KvLog.dll against real files: rewrites, damage, the lock and threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AddressSpace.h"
#include "ChildProcesses.h"
#include "Sanitizers.h"
#include "KvLog.h"
#include "LogImage.h"
#include "FaultLoop.h"
#include "TempDevice.h"
#include "TestFiles.h"
#include "handset/Device.h"
#include "handset/FaultInjection.h"
#include "handset/FileStore.h"
#include "handset/Process.h"
#include "handset/Text.h"
#include "handset/Thread.h"

namespace {

namespace fs = std::filesystem;

// Drives the exported log functions against a real file in a fresh temporary folder and checks
// both sides: what the calls return, and what the bytes on disk parse to. The tests go from plain
// writes through damage, injected file failures, unusable paths, a device store, threads and a
// memory limit. The library keeps one log for the whole process, so a test selects its own file
// with LOG_Open before it relies on the contents.
class KvLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = handset::testing::MakeTempDir("kvlog");
    file_ = dir_ / "KVS.Log";
    path_ = handset::Utf8ToUtf16(file_.string());
  }
  void TearDown() override {
    // An assertion can leave a test early with faults still armed; disarming them here keeps them
    // out of the next test.
    handset::faults::Reset();
    handset::testing::RemoveTree(dir_);
  }
  std::vector<uint8_t> FileBytes() const {
    std::ifstream in(file_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Parses the file itself rather than asking the library, so a difference between the loaded list
  // and the disk shows. When given, whole receives whether the image was exact.
  std::vector<LogEntry> FileEntries(bool* whole = nullptr) const {
    const auto bytes = FileBytes();
    std::vector<LogEntry> entries;
    const bool ok = ParseLogImage(bytes.data(), bytes.size(), entries);
    if (whole) *whole = ok;
    return entries;
  }
  void WriteFile(const std::vector<uint8_t>& bytes) const {
    std::ofstream(file_, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  fs::path dir_, file_;
  std::u16string path_;
};

TEST_F(KvLogTest, OpenCreatesAMissingFileAndWritesRewriteIt) {
  ASSERT_EQ(LOG_Open(path_.c_str()), 1);
  EXPECT_TRUE(fs::exists(file_));
  EXPECT_EQ(fs::file_size(file_), 0u);
  EXPECT_EQ(LOG_GetCount(), 0);
  EXPECT_EQ(LOG_GetSize(), 0);

  EXPECT_EQ(LOG_Write("%s", "abc"), 1);
  EXPECT_EQ(LOG_Write("%s,%s,%d", "Worm.A", "\\a.exe", 7), 1);
  EXPECT_EQ(LOG_GetCount(), 2);
  bool whole = false;
  const auto onDisk = FileEntries(&whole);
  EXPECT_TRUE(whole);
  ASSERT_EQ(onDisk.size(), 2u);
  EXPECT_STREQ(onDisk[0].event, "abc");
  EXPECT_STREQ(onDisk[1].event, "Worm.A,\\a.exe,7");
  EXPECT_EQ(LOG_GetSize(), static_cast<int>(fs::file_size(file_)));

  LogEntry entry;
  // The 0x55 filling makes the zero checks below meaningful: they pass only if LOG_Read wrote the
  // padding after each text as well.
  std::memset(&entry, 0x55, sizeof entry);
  ASSERT_EQ(LOG_Read(1, &entry), 1);
  EXPECT_STREQ(entry.event, "Worm.A,\\a.exe,7");
  EXPECT_STREQ(entry.date, onDisk[1].date);
  EXPECT_STREQ(entry.time, onDisk[1].time);
  for (size_t i = std::strlen(entry.event); i < kLogEventRoom; ++i) ASSERT_EQ(entry.event[i], 0);
  for (size_t i = std::strlen(entry.date); i < kLogDateRoom; ++i) ASSERT_EQ(entry.date[i], 0);

  // Out of range: 0 and the output untouched.
  LogEntry untouched;
  std::memset(&untouched, 0x55, sizeof untouched);
  // With two entries, 2 is the first index past the end; the others try a negative and a very
  // large one.
  for (int index : {2, -1, 1 << 30}) {
    EXPECT_EQ(LOG_Read(index, &untouched), 0) << index;
    EXPECT_EQ(static_cast<unsigned char>(untouched.date[0]), 0x55);
  }
  EXPECT_EQ(LOG_Read(0, nullptr), 0);

  // A second open reloads from the file.
  ASSERT_EQ(LOG_Open(path_.c_str()), 1);
  // Still two, not four: opening replaces the loaded entries instead of adding the file's to them.
  EXPECT_EQ(LOG_GetCount(), 2);
}

TEST_F(KvLogTest, CloseOfAnEmptyLogLeavesFourBytesAndClearLeavesNone) {
  ASSERT_EQ(LOG_Open(path_.c_str()), 1);
  EXPECT_EQ(LOG_Close(), 1);
  // Closing rewrites the file even without entries, so the zero-byte file made by the open becomes
  // a bare count of 0.
  EXPECT_EQ(FileBytes(), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(LOG_GetSize(), 0);

  // This write comes after LOG_Close and still succeeds without another open.
  ASSERT_EQ(LOG_Write("%s", "x"), 1);
  EXPECT_EQ(LOG_Clear(), 1);
  EXPECT_EQ(LOG_GetCount(), 0);
  EXPECT_TRUE(fs::exists(file_));
  EXPECT_EQ(fs::file_size(file_), 0u);
  // Clear recreates a file that went missing.
  fs::remove(file_);
  EXPECT_EQ(LOG_Clear(), 1);
  EXPECT_TRUE(fs::exists(file_));
  EXPECT_EQ(fs::file_size(file_), 0u);
}

TEST_F(KvLogTest, ADamagedFileLoadsWhatSurvivesAndTheNextRewriteIsSound) {
  std::vector<uint8_t> bytes = {3, 0, 0, 0};  // says 3, holds 1 and a cut one
  for (const char* t : {"2006-12-5", "9:5:0", "abc"}) {
    bytes.push_back(static_cast<uint8_t>(std::strlen(t)));
    bytes.push_back(0);
    bytes.insert(bytes.end(), t, t + std::strlen(t));
  }
  // The second entry claims a 200-byte date but only one byte follows, so the cut runs through its
  // first field.
  bytes.insert(bytes.end(), {200, 0, 'x'});
  WriteFile(bytes);
  // The result 0 reports the damage, yet the entry before the cut is loaded and the log can still
  // be written to.
  EXPECT_EQ(LOG_Open(path_.c_str()), 0);
  ASSERT_EQ(LOG_GetCount(), 1);
  // The count takes 4 bytes and the surviving entry 2 + 9, 2 + 5 and 2 + 3, together 27; the
  // dropped bytes are not counted.
  EXPECT_EQ(LOG_GetSize(), 27);
  ASSERT_EQ(LOG_Write("%s", "next"), 1);
  bool whole = false;
  const auto onDisk = FileEntries(&whole);
  // The rewrite stores the real count of 2 in place of the false 3, so the file is exact again.
  EXPECT_TRUE(whole);
  ASSERT_EQ(onDisk.size(), 2u);
  EXPECT_STREQ(onDisk[0].event, "abc");
  EXPECT_STREQ(onDisk[1].event, "next");
}

TEST_F(KvLogTest, AFailedRewriteKeepsTheEntryAndTheOldFile) {
  ASSERT_EQ(LOG_Open(path_.c_str()), 1);
  ASSERT_EQ(LOG_Write("%s", "first"), 1);
  // Each open, write, close and rename of the rewrite failing in turn; a rewrite makes
  // one call of each.
  for (auto call : {handset::faults::HostCall::kFileRename, handset::faults::HostCall::kFileWrite,
                    handset::faults::HostCall::kFileOpen, handset::faults::HostCall::kFileClose}) {
    const char* what = handset::testing::HostCallName(call);
    const uint32_t runs = handset::testing::FailEachCallInTurn(call, [&](uint32_t n) {
      const auto before = FileBytes();
      const int count = LOG_GetCount();
      const int written = LOG_Write("%s", "second");
      const bool failed = handset::faults::InjectedFailures() > 0;
      handset::faults::Pause soundCalls;
      EXPECT_EQ(written, failed ? 0 : 1) << what << " " << n;
      if (failed) {
        EXPECT_EQ(FileBytes(), before) << what << " " << n;  // never torn, never half-written
      } else {
        EXPECT_EQ(FileEntries().size(), static_cast<size_t>(count + 1)) << what << " " << n;
      }
      EXPECT_EQ(LOG_GetCount(), count + 1) << what << " " << n;  // the entry stays in the list...
    });
    EXPECT_EQ(runs, 1u) << what;
  }
  const int count = LOG_GetCount();
  EXPECT_EQ(count, 1 + 4 * 2);  // the first entry, and a failed and a sound "second" for each call
  ASSERT_EQ(LOG_Close(), 1);  // ...and reaches the file with the next rewrite
  EXPECT_EQ(FileEntries().size(), static_cast<size_t>(count));
}

TEST_F(KvLogTest, PathsThatCannotBeKeptWriteNothing) {
  // The added part alone is kMaxPath characters long, so the full path exceeds that length
  // whatever the temporary folder is called.
  const std::u16string tooLong = path_ + u"/" + std::u16string(handset::kMaxPath, u'a');
  EXPECT_EQ(LOG_Open(tooLong.c_str()), 0);
  // The failed open leaves no earlier path in use: a write afterwards fails instead of reaching
  // some previous file.
  EXPECT_EQ(LOG_Write("%s", "x"), 0);
  EXPECT_EQ(LOG_Close(), 0);
  EXPECT_EQ(LOG_Open(nullptr), 0);
  EXPECT_EQ(LOG_Write("%s", "x"), 0);
  // Unlike writing and closing, clearing reports success even when there is no path.
  EXPECT_EQ(LOG_Clear(), 1);
  EXPECT_EQ(LOG_GetCount(), 0);
}

TEST_F(KvLogTest, OnADeviceTheLogIsAFileOfItsStore) {
  handset::testing::TempDevice device("kvlog-device");
  ASSERT_TRUE(device.Made());
  ASSERT_EQ(LOG_Open(u"\\KVS.Log"), 1);
  EXPECT_EQ(LOG_Write("%s", "on the device"), 1);
  // Leaving the device first means the store is then read as an ordinary host folder, independent
  // of the device's own path rules.
  handset::Device::Use({});
  std::ifstream in(device.Store() / "KVS.Log", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<LogEntry> entries;
  EXPECT_TRUE(ParseLogImage(bytes.data(), bytes.size(), entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_STREQ(entries[0].event, "on the device");
}

// One write to be made on another thread. The result starts at -1, which differs from both 0 and
// 1, so a thread that never stored a result is noticed.
struct WriteJob {
  int length;
  std::atomic<int> result{-1};
};

uint32_t WriteOfLength(void* argument) {
  auto* job = static_cast<WriteJob*>(argument);
  const std::string text(static_cast<size_t>(job->length), 'w');
  job->result = LOG_Write("%s", text.c_str());
  return 0;
}

TEST_F(KvLogTest, At511CharactersAWriteSucceedsAt512ItFailsAndTheLockIsFree) {
  ASSERT_EQ(LOG_Open(path_.c_str()), 1);
  // The failing length 512 comes first, so the write of 511 after it also shows that a refused
  // entry does not disturb the next one.
  for (int length : {512, 511, 5000, 0}) {
    WriteJob job;
    job.length = length;
    auto thread = handset::Thread::Create(WriteOfLength, &job);
    ASSERT_TRUE(thread);
    // A lock left held by a failed write would block this thread, and the next ones.
    ASSERT_EQ(thread->Wait(30000), handset::kWaitObject0) << length;
    EXPECT_EQ(job.result, length <= 511 ? 1 : 0) << length;
  }
  EXPECT_EQ(LOG_Write("%s", "main thread"), 1);
  const auto onDisk = FileEntries();
  // The entries are those of length 511 and 0 and the main thread's; 512 and 5000 left nothing
  // behind, neither whole nor shortened.
  ASSERT_EQ(onDisk.size(), 3u);
  EXPECT_EQ(std::strlen(onDisk[0].event), 511u);
  EXPECT_STREQ(onDisk[1].event, "");
}

// One thread's share of the concurrent test: the character its entries are made of and how many it
// writes.
struct Writer {
  char tag;
  int count;
};

// The return value becomes the thread's exit code: 0 when everything worked, 1 at a failed write,
// 2 at a failed read.
uint32_t WriteMany(void* argument) {
  auto* w = static_cast<Writer*>(argument);
  for (int i = 0; i < w->count; ++i) {
    // Each entry is its tag repeated, so a torn or mixed entry shows at once.
    const std::string text(100 + i % 300, w->tag);
    if (LOG_Write("%s", text.c_str()) != 1) return 1;
    LogEntry e;
    // Another thread may append between the two calls, so this need not be the entry just written.
    // The index stays valid because the list only grows during the test, and the content is
    // therefore not compared here.
    if (LOG_Read(LOG_GetCount() - 1, &e) != 1) return 2;
  }
  return 0;
}

TEST_F(KvLogTest, ConcurrentWritersNeverInterleaveAnEntry) {
  ASSERT_EQ(LOG_Open(path_.c_str()), 1);
  // With 60 entries each, the lengths run from 100 to 159 without repeating within one writer,
  // which lets the test check the order later.
  Writer a{'a', 60}, b{'b', 60}, c{'c', 60};
  std::vector<std::unique_ptr<handset::Thread>> threads;
  for (Writer* w : {&a, &b, &c}) threads.push_back(handset::Thread::Create(WriteMany, w));
  for (auto& t : threads) {
    ASSERT_TRUE(t);
    ASSERT_EQ(t->Wait(120000), handset::kWaitObject0);
    EXPECT_EQ(t->ExitCode(), 0u);
  }
  ASSERT_EQ(LOG_GetCount(), 180);
  bool whole = false;
  const auto onDisk = FileEntries(&whole);
  EXPECT_TRUE(whole);
  ASSERT_EQ(onDisk.size(), 180u);
  std::map<char, int> seen;
  for (int i = 0; i < 180; ++i) {
    LogEntry e;
    ASSERT_EQ(LOG_Read(i, &e), 1);
    // The list in memory and the file must agree position by position, so the order in which
    // threads got their turn is the same in both.
    EXPECT_STREQ(e.event, onDisk[static_cast<size_t>(i)].event);
    const std::string text = e.event;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_not_of(text[0]), std::string::npos) << "entry " << i << " mixed";
    // Each writer's entries keep its own order: their lengths follow its loop.
    EXPECT_EQ(text.size(), 100u + static_cast<size_t>(seen[text[0]]++ % 300));
  }
  EXPECT_EQ(seen['a'], 60);
  EXPECT_EQ(seen['b'], 60);
  EXPECT_EQ(seen['c'], 60);
}

// Other processes of the same log: children forked from the test, each with its own copy
// of the library's state, as the scanner, the service and the rule client each have one.
using handset::testing::ChildProcesses;
using handset::testing::RunInChild;

// Each writer's entries are "<tag> <number> " padded with its tag to a length of its own
// choosing, so a torn, mixed or doubled entry shows at once.
std::string TaggedText(char tag, int number) {
  std::string text = std::string(1, tag) + " " + std::to_string(number) + " ";
  text.append(static_cast<size_t>(20 + number % 200), tag);
  return text;
}

TEST_F(KvLogTest, SeveralProcessesWritingAtOnceLoseNoEntryAndTearNone) {
  ASSERT_EQ(LOG_Open(path_.c_str()), 1);
  ASSERT_EQ(LOG_Write("%s", "before"), 1);
  constexpr int kPerWriter = 120;
  const std::string tags = "abcde";
  ChildProcesses writers;
  for (char tag : tags) {
    writers.Start([&, tag] {
      if (LOG_Open(path_.c_str()) != 1) return 1;
      for (int i = 0; i < kPerWriter; ++i) {
        if (LOG_Write("%s", TaggedText(tag, i).c_str()) != 1) return 2;
      }
      return 0;
    });
  }
  for (int code : writers.Release()) EXPECT_EQ(code, 0);

  // This process opened the log before they wrote: its queries see what they wrote.
  const int total = 1 + static_cast<int>(tags.size()) * kPerWriter;
  ASSERT_EQ(LOG_GetCount(), total);
  bool whole = false;
  const auto onDisk = FileEntries(&whole);
  EXPECT_TRUE(whole);
  ASSERT_EQ(onDisk.size(), static_cast<size_t>(total));
  EXPECT_EQ(LOG_GetSize(), static_cast<int>(fs::file_size(file_)));
  EXPECT_STREQ(onDisk[0].event, "before");
  std::map<char, int> next;
  for (int i = 1; i < total; ++i) {
    LogEntry e;
    ASSERT_EQ(LOG_Read(i, &e), 1);
    EXPECT_STREQ(e.event, onDisk[static_cast<size_t>(i)].event);
    const char tag = e.event[0];
    ASSERT_NE(tags.find(tag), std::string::npos) << "entry " << i << ": " << e.event;
    // Each writer's entries come whole and in its own order.
    EXPECT_EQ(e.event, TaggedText(tag, next[tag]++)) << "entry " << i;
  }
  for (char tag : tags) EXPECT_EQ(next[tag], kPerWriter) << tag;
}

TEST_F(KvLogTest, WritersInSeveralProcessesPassTheLimitByOneEntryAtMost) {
  ASSERT_EQ(LOG_Open(path_.c_str()), 1);
  const std::string text(100, 'x');
  const int entrySize = 6 + static_cast<int>(std::strlen("2006-12-5") + std::strlen("9:5:0")) + 100;
  constexpr int kLimit = 6000;
  // Every writer writes until the log is full, so the log ends at or above the limit.
  ChildProcesses writers;
  for (int w = 0; w < 6; ++w) {
    writers.Start([&] {
      if (LOG_Open(path_.c_str()) != 1) return 1;
      while (LOG_WriteBelow(kLimit, "%s", text.c_str()) == 1) {
      }
      return LOG_GetSize() >= kLimit ? 0 : 2;
    });
  }
  for (int code : writers.Release()) EXPECT_EQ(code, 0);
  const int size = static_cast<int>(fs::file_size(file_));
  EXPECT_GE(size, kLimit);
  // Dates and times are at most 10 and 8 bytes: one entry is at most 124 bytes.
  EXPECT_LT(size, kLimit + entrySize + 4);
  EXPECT_EQ(LOG_GetSize(), size);

  // The test is against the file as the others wrote it, not against this process's list.
  EXPECT_EQ(LOG_WriteBelow(kLimit, "%s", "one more"), 0);
  EXPECT_EQ(static_cast<int>(fs::file_size(file_)), size);
  EXPECT_EQ(LOG_WriteBelow(size + 1, "%s", "one more"), 1);
  EXPECT_STREQ(FileEntries().back().event, "one more");
}

TEST_F(KvLogTest, AClearByAnotherProcessIsNotUndoneAndAWaitingEntryIsKept) {
  ASSERT_EQ(LOG_Open(path_.c_str()), 1);
  ASSERT_EQ(LOG_Write("%s", "mine, cleared"), 1);
  ASSERT_EQ(RunInChild([&] { return LOG_Open(path_.c_str()) == 1 && LOG_Clear() == 1 ? 0 : 1; }), 0);
  EXPECT_EQ(LOG_GetCount(), 0);

  // While another process holds the folder past the wait, the entry waits in the list and
  // goes into the file with the next write.
  handset::faults::FailAfter(handset::faults::HostCall::kFolderLock);
  EXPECT_EQ(LOG_Write("%s", "waited"), 0);
  EXPECT_EQ(LOG_GetCount(), 1);
  EXPECT_EQ(fs::file_size(file_), 0u);
  ASSERT_EQ(RunInChild([&] { return LOG_Open(path_.c_str()) == 1 && LOG_Write("%s", "theirs") == 1 ? 0 : 1; }), 0);
  EXPECT_EQ(LOG_Write("%s", "after"), 1);
  std::vector<std::string> events;
  for (const LogEntry& e : FileEntries()) events.push_back(e.event);
  EXPECT_EQ(events, (std::vector<std::string>{"theirs", "waited", "after"}));
}

using handset::testing::kSanitized;
using handset::testing::RunWithSpareAddressSpace;

// A log of a million empty entries is 6 MB; kept as 576-byte records it would take over
// half a gigabyte. Opened in a child process with 64 MB of address space to spare, every
// entry loads, reads back and the log rewrites byte for byte.
TEST_F(KvLogTest, MemoryStaysCloseToTheFileSize) {
  if (kSanitized) GTEST_SKIP() << "address-space limits do not apply under a sanitizer";
  const uint32_t entries = 1000000;
  // An entry without text is just three zero lengths, 6 bytes, so a zero-filled buffer already
  // holds a million valid entries.
  std::vector<uint8_t> image(4 + 6 * static_cast<size_t>(entries), 0);
  // The count goes in low byte first: 1000000 is 0x0F4240, stored as 40 42 0F 00.
  for (int i = 0; i < 4; ++i) image[static_cast<size_t>(i)] = static_cast<uint8_t>(entries >> (8 * i));
  // The last two bytes are the final entry's event length, and this is the low one. The single
  // differing entry proves that reading reaches the right place after 999999 others.
  image[image.size() - 2] = 1;  // the last entry's event is one byte long
  image.push_back('x');
  WriteFile(image);
  // Each step in the child has its own exit code from 11 to 14, so a failure tells which one
  // broke.
  int code = RunWithSpareAddressSpace(rlim_t{64} << 20, [&] {
    if (LOG_Open(path_.c_str()) != 1) return 11;
    if (LOG_GetCount() != static_cast<int>(entries)) return 12;
    LogEntry last;
    if (LOG_Read(static_cast<int>(entries) - 1, &last) != 1 || std::strcmp(last.event, "x") != 0) return 13;
    if (LOG_Close() != 1) return 14;
    return 0;
  });
  EXPECT_EQ(code, 0);
  // LOG_Close in the child rewrote the file from the loaded list, so equality here covers both
  // loading and writing.
  EXPECT_EQ(FileBytes(), image);
}

}  // namespace
