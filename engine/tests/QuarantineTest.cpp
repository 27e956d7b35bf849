// The quarantine on a temporary device: a scan's removal step moves into it, the stored
// file is masked and never scanned again, entries come back byte for byte, the limit drops
// the oldest, and a damaged entry is never restored.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "CQuarantine.h"
#include "EngineTestSupport.h"
#include "KillAction.h"
#include "RecordingSink.h"
#include "RestoredFiles.h"
#include "ScanContext.h"
#include "ScanJob.h"
#include "ScanRecord.h"
#include "ScanStats.h"
#include "ScanTarget.h"
#include "TempDevice.h"
#include "TestMessages.h"
#include "handset/Errors.h"
#include "handset/FaultInjection.h"
#include "handset/FileStore.h"
#include "handset/Registry.h"

using namespace enginetest;

namespace {

// Plants infected files in the store of a temporary device, scans them with a quarantine in the
// scan context, and checks the outcome from three sides: what the sink was told, what the
// quarantine lists, and which files lie on the host. The fixture writes the signature database and
// sets KillType to 1 before a scan starts, as the job depends on both. One CQuarantine object
// serves a whole test, so entries of one scan are still there for the next. The later tests also
// call the removal step or the quarantine directly, make host calls fail, or edit the stored files
// between two calls.
constexpr uint32_t kTimeoutMs = 30000;
constexpr char16_t kProduct[] = u"\\Program Files\\Tarvel\\";

std::vector<uint8_t> FileBytes(const fs::path& file) { return Bytes(handset::testing::ReadWhole(file)); }

// What a scan's sink saw of the quarantine for each infected file.
class OutcomeSink : public CCallback {
 public:
  // Keeps the path of each reported object, but a Seen entry only for infected ones, so an empty
  // map means that nothing was found. There is no lock: the scan's thread writes here, and the
  // test reads after Scan has waited for that thread.
  void OnScanned(const ScanRecord& record, const ScanStats&) override {
    paths.push_back(handset::Utf16ToUtf8(record.path));
    if (!record.infected) return;
    Seen& s = seen[handset::Utf16ToUtf8(record.path)];
    s.result = record.result;
    s.asked = record.quarantine != nullptr;
    if (record.quarantine != nullptr) {
      s.take = record.quarantine->result;
      for (const QuarantineEntry& e : record.quarantine->dropped) s.dropped.push_back(e.number);
    }
  }
  struct Seen {
    // Tests look entries up with operator[], so a path that was never reported yields these
    // defaults: result -1, not asked, kNotTaken and nothing dropped.
    int32_t result = -1;
    bool asked = false;
    QuarantineTake take = QuarantineTake::kNotTaken;
    std::vector<uint32_t> dropped;
  };
  std::map<std::string, Seen> seen;
  std::vector<std::string> paths;
};

class QuarantineTest : public handset::testing::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // An ASSERT that fails in the base's SetUp leaves only that function, so the failure has to be
    // checked here before the device is used.
    if (HasFatalFailure()) return;
    handset::EnsureMessageQueue();
    handset::testing::DrainMessages();
    virus_ = RandomBytes(3000, 1);
    kvsig::DatabaseBuilder builder;
    std::string error;
    builder.AddFiller(5, 5);
    ASSERT_TRUE(builder.AddSample("Worm.Cabir.a", virus_, &error)) << error;
    WriteDb(Store() / "Program Files" / "Tarvel", builder);
    // 1 deletes what is found. The removal step is the one that offers a file to the quarantine,
    // so a scan that ignored its finds would store nothing.
    SetScannerSetting(u"KillType", 1);
  }
  void TearDown() override {
    // A test left early by an ASSERT may still have failures armed; they must not reach the base's
    // cleanup or the next test.
    handset::faults::Reset();
    DeviceTest::TearDown();
  }
  // An infected file of `size` bytes (at least the sample's), different for each seed.
  std::vector<uint8_t> Infected(size_t size, unsigned seed) {
    // The sample stays in front, so the bytes at its offsets are unchanged and the signature still
    // fits. A size of 5000 gives the 3000 bytes of the sample and 2000 from the seed; at 3000 or
    // less there is no tail and the seed makes no difference.
    std::vector<uint8_t> bytes = virus_;
    std::vector<uint8_t> tail = RandomBytes(size > virus_.size() ? size - virus_.size() : 0, seed);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
  }
  void Plant(const std::string& rel, const std::vector<uint8_t>& bytes) { WriteBytes(Store() / rel, bytes); }
  // A whole-store scan with the quarantine; what its sink saw.
  OutcomeSink Scan() {
    // The context holds bare pointers to the sink and the statistics. All three are declared
    // before the job, so they are destroyed after it and outlive its thread. With no chosen items
    // set, the job walks the whole store.
    OutcomeSink sink;
    ScanStats stats;
    ScanContext context;
    context.sink = &sink;
    context.stats = &stats;
    context.quarantine = &quarantine_;
    ScanJob job;
    job.SetContext(&context);
    job.SetOwnerThread(handset::CurrentThreadId());
    job.SetDatabaseFolder(kProduct);
    EXPECT_TRUE(job.Start());
    EXPECT_EQ(job.WaitForThread(kTimeoutMs), handset::kWaitObject0);
    // Takes the finish message out of the queue, so that it does not pile up over the several
    // scans of a test.
    handset::testing::DrainMessages();
    return sink;
  }
  fs::path QuarantineFolder() const { return Store() / "Program Files" / "Tarvel" / "Quarantine"; }
  std::vector<std::string> QuarantineFiles() const {
    std::vector<std::string> names;
    // Before the first file is taken in there may be no folder, which counts as no files.
    // Directory order is not defined, hence the sort before names are compared.
    if (fs::exists(QuarantineFolder()))
      for (const auto& e : fs::directory_iterator(QuarantineFolder())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<uint8_t> virus_;
  CQuarantine quarantine_{kProduct};
};

TEST_F(QuarantineTest, AScanMovesItsFindIntoTheQuarantineAndRestoreBringsItBackByteForByte) {
  const std::vector<uint8_t> bytes = Infected(5000, 2);
  Plant("My Documents/game.exe", bytes);
  OutcomeSink first = Scan();
  OutcomeSink::Seen seen = first.seen["\\My Documents\\game.exe"];
  EXPECT_EQ(seen.result, KillAction::kDeleteSucceeded);  // the result text stays the same
  EXPECT_TRUE(seen.asked);
  EXPECT_EQ(seen.take, QuarantineTake::kTaken);
  EXPECT_FALSE(fs::exists(Store() / "My Documents" / "game.exe"));

  // The stored file has another name and other bytes: the mask, byte for byte.
  EXPECT_EQ(QuarantineFiles(), (std::vector<std::string>{"00000001.kvd", "00000001.kvq"}));
  std::vector<uint8_t> stored = FileBytes(QuarantineFolder() / "00000001.kvd");
  ASSERT_EQ(stored.size(), bytes.size());
  // The mask is 16 bytes long and repeats, so byte 17 is combined with mask byte 1. XOR undoes
  // itself, which is why applying it to the stored byte must give the original one.
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(stored[i] ^ kQuarantineMask[i % 16], bytes[i]) << i;

  std::vector<QuarantineEntry> list = quarantine_.List();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FALSE(list[0].damaged);
  EXPECT_EQ(list[0].record.originalPath, u"\\My Documents\\game.exe");
  EXPECT_EQ(list[0].record.virusName, u"Worm.Cabir.a");
  EXPECT_EQ(list[0].record.size, bytes.size());
  EXPECT_GE(list[0].record.time.year, 2024);

  // A scan of everything, and one of the quarantine's folder itself, report nothing of it.
  OutcomeSink second = Scan();
  EXPECT_TRUE(second.seen.empty());
  for (const std::string& p : second.paths) EXPECT_EQ(p.find("Quarantine"), std::string::npos) << p;
  // Without this the loop above would also pass for a scan that reported nothing at all.
  ASSERT_FALSE(second.paths.empty());
  {
    // Calls the job's steps on the test's own thread, so the databases must be loaded first. The
    // folder is spelled in another case to show that the exclusion ignores case, and the stored
    // file is named outright to show that it does not rest on the walk alone. Neither call may
    // reach the sink or the counter.
    OutcomeSink sink;
    ScanStats stats;
    ScanContext context;
    context.sink = &sink;
    context.stats = &stats;
    context.quarantine = &quarantine_;
    ScanJob job;
    job.SetContext(&context);
    ASSERT_TRUE(job.LoadDatabases(kProduct));
    job.WalkFolder(u"\\program files\\tarvel\\QUARANTINE");
    job.ScanObject(u"\\Program Files\\Tarvel\\Quarantine\\00000001.kvd", ScanTarget::kFile, 0);
    EXPECT_TRUE(sink.paths.empty());
    EXPECT_EQ(stats.scanned, 0);
  }

  EXPECT_EQ(quarantine_.Restore(list[0].number, false), QuarantineRestore::kRestored);
  EXPECT_EQ(FileBytes(Store() / "My Documents" / "game.exe"), bytes);
  EXPECT_TRUE(quarantine_.List().empty());
  EXPECT_TRUE(QuarantineFiles().empty());
  // The monitor leaves the file alone for this restore, not after the file changes.
  EXPECT_TRUE(IsJustRestored(u"\\My Documents\\game.exe"));
  // The temporary stream is closed at the end of this statement, so the added bytes are in the
  // file before the next check looks at it.
  std::ofstream(Store() / "My Documents" / "game.exe", std::ios::app) << "changed";
  EXPECT_FALSE(IsJustRestored(u"\\My Documents\\game.exe"));
}

TEST_F(QuarantineTest, RestoreAsksBeforeReplacingAndPutsBackMissingFoldersAndAttributes) {
  Plant("My Documents/a/b/game.exe", Infected(4000, 3));
  Plant("My Documents/note.exe", Infected(4000, 4));
  Scan();
  std::vector<QuarantineEntry> list = quarantine_.List();
  ASSERT_EQ(list.size(), 2u);
  // Looks entry numbers up by original path, so the test does not depend on the order in which the
  // walk found the two files.
  std::map<std::u16string, uint32_t> number;
  for (const QuarantineEntry& e : list) number[e.record.originalPath] = e.number;

  // A file of that name came meanwhile: not replaced unless asked, and both stay.
  Plant("My Documents/note.exe", {'n', 'e', 'w'});
  EXPECT_EQ(quarantine_.Restore(number[u"\\My Documents\\note.exe"], false), QuarantineRestore::kExists);
  EXPECT_EQ(FileBytes(Store() / "My Documents" / "note.exe"), (std::vector<uint8_t>{'n', 'e', 'w'}));
  EXPECT_EQ(quarantine_.List().size(), 2u);
  EXPECT_EQ(quarantine_.Restore(number[u"\\My Documents\\note.exe"], true), QuarantineRestore::kRestored);
  EXPECT_EQ(FileBytes(Store() / "My Documents" / "note.exe"), Infected(4000, 4));

  // Its folders went after the scan; a read-only file comes back read-only.
  fs::remove_all(Store() / "My Documents" / "a");
  uint32_t n = number[u"\\My Documents\\a\\b\\game.exe"];
  // Names have eight digits. Seven zeros before the number are right only while it has one digit,
  // as with the two entries here.
  const fs::path recordFile = QuarantineFolder() / ("0000000" + std::to_string(n) + ".kvq");
  std::vector<uint8_t> record = FileBytes(recordFile);
  // The attribute is changed by decoding and encoding the whole record. Flipping bytes in the file
  // instead would make the entry a damaged one, which is not restored.
  QuarantineRecord r;
  ASSERT_TRUE(r.Decode(record.data(), record.size()));
  r.attributes = handset::kAttrReadOnly;
  uint8_t encoded[kQuarantineRecordSize];
  ASSERT_TRUE(r.Encode(encoded));
  WriteBytes(recordFile, std::vector<uint8_t>(encoded, encoded + sizeof encoded));
  ASSERT_EQ(r.number, n);
  EXPECT_EQ(quarantine_.Restore(n, false), QuarantineRestore::kRestored);
  EXPECT_EQ(FileBytes(Store() / "My Documents" / "a" / "b" / "game.exe"), Infected(4000, 3));
  EXPECT_NE(handset::GetFileAttributes(u"\\My Documents\\a\\b\\game.exe") & handset::kAttrReadOnly, 0u);
}

TEST_F(QuarantineTest, TheLimitDropsTheOldestAndAFileLargerThanItIsDeletedAsBefore) {
  SetScannerSetting(u"QuarantineSize", 1);  // 1 MiB
  // Each file has 409600 bytes. Two take 819200 of the 1048576 allowed, three would take 1228800,
  // so the third scan has to drop entry 1 and reports it in its outcome.
  for (unsigned i = 1; i <= 3; ++i) {
    Plant("My Documents/f" + std::to_string(i) + ".exe", Infected(400 * 1024, 10 + i));
    OutcomeSink sink = Scan();
    OutcomeSink::Seen seen = sink.seen["\\My Documents\\f" + std::to_string(i) + ".exe"];
    EXPECT_EQ(seen.take, QuarantineTake::kTaken) << i;
    // Two fit; the third needs the room of the first.
    EXPECT_EQ(seen.dropped, i == 3 ? std::vector<uint32_t>{1} : std::vector<uint32_t>{}) << i;
  }
  std::vector<QuarantineEntry> list = quarantine_.List();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].record.originalPath, u"\\My Documents\\f3.exe");  // newest first
  EXPECT_EQ(list[1].record.originalPath, u"\\My Documents\\f2.exe");

  // One byte more than the whole limit, so no amount of dropping would make room. The two entries
  // already stored must survive the attempt, and the file is still deleted.
  Plant("My Documents/big.exe", Infected(1024 * 1024 + 1, 20));
  OutcomeSink sink = Scan();
  EXPECT_EQ(sink.seen["\\My Documents\\big.exe"].take, QuarantineTake::kTooLarge);
  EXPECT_EQ(sink.seen["\\My Documents\\big.exe"].result, KillAction::kDeleteSucceeded);
  EXPECT_FALSE(fs::exists(Store() / "My Documents" / "big.exe"));
  EXPECT_EQ(quarantine_.List().size(), 2u);

  // 0 takes nothing in: deleted as before.
  SetScannerSetting(u"QuarantineSize", 0);
  Plant("My Documents/small.exe", Infected(3000, 21));
  sink = Scan();
  EXPECT_EQ(sink.seen["\\My Documents\\small.exe"].take, QuarantineTake::kTooLarge);
  EXPECT_FALSE(fs::exists(Store() / "My Documents" / "small.exe"));
}

TEST_F(QuarantineTest, WhatTheQuarantineCannotTakeIsDeletedAsBeforeAndLeavesNothingBehind) {
  // skip is the number of calls of that kind that succeed before one fails: 2 with kFileRename
  // fails the third rename. The numbers follow the order in which the quarantine writes its files
  // and must change with it.
  struct Case {
    const char* what;
    handset::faults::HostCall call;
    uint32_t skip;
  } cases[] = {
      {"the copy's rename", handset::faults::HostCall::kFileRename, 0},
      {"the mask's write", handset::faults::HostCall::kFileWrite, 1},
      {"the record's rename", handset::faults::HostCall::kFileRename, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Plant("My Documents/x.exe", Infected(3000, 30));
    ScanTarget target;
    // The removal step is given the identity of the file that was scanned, not just its name. The
    // inner block closes the stream again before the file is removed.
    handset::FileId id;
    {
      auto stream = handset::Stream::Open(u"\\My Documents\\x.exe", u"rb");
      ASSERT_NE(stream, nullptr);
      id = stream->Id();
    }
    target.fileId = id;
    QuarantineOutcome outcome;
    QuarantineRequest request{&quarantine_, u"Worm.Cabir.a", &outcome};
    handset::faults::FailAfter(c.call, c.skip, 1);
    EXPECT_TRUE(KillAction::RemoveScannedFile(target, u"\\My Documents\\x.exe", &request));
    // Shows that the armed failure was really met; otherwise the case would test an undisturbed
    // run.
    EXPECT_EQ(handset::faults::InjectedFailures(), 1u);
    handset::faults::Reset();
    EXPECT_TRUE(outcome.tried);
    EXPECT_EQ(outcome.result, QuarantineTake::kNotTaken);
    EXPECT_FALSE(fs::exists(Store() / "My Documents" / "x.exe"));
    EXPECT_TRUE(quarantine_.List().empty());
    EXPECT_TRUE(QuarantineFiles().empty());
  }

  // Another file under the name: nothing is taken and nothing removed.
  Plant("My Documents/x.exe", Infected(3000, 31));
  handset::FileId id;
  {
    auto stream = handset::Stream::Open(u"\\My Documents\\x.exe", u"rb");
    ASSERT_NE(stream, nullptr);
    id = stream->Id();
  }
  fs::remove(Store() / "My Documents" / "x.exe");
  Plant("My Documents/x.exe", {'o', 't', 'h', 'e', 'r'});
  // The id belongs to the file just removed, while the path now leads to its successor. Take must
  // notice the difference and leave the successor as it is.
  QuarantineOutcome outcome = quarantine_.Take(u"\\My Documents\\x.exe", id, u"Worm.Cabir.a", QuarantineLimit());
  EXPECT_EQ(outcome.result, QuarantineTake::kNotSame);
  EXPECT_EQ(FileBytes(Store() / "My Documents" / "x.exe"), (std::vector<uint8_t>{'o', 't', 'h', 'e', 'r'}));
  EXPECT_TRUE(QuarantineFiles().empty());
}

TEST_F(QuarantineTest, ADamagedEntryIsListedAsSuchAndNeverRestored) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& record, const fs::path& stored)> damage;
  } cases[] = {
      {"stored file cut short", [](const fs::path&, const fs::path& s) { fs::resize_file(s, 100); }},
      {"a stored byte changed",
       [](const fs::path&, const fs::path& s) {
         std::vector<uint8_t> b = FileBytes(s);
         // The length stays the same, so only a check of the contents can tell.
         b[2000] ^= 1;
         WriteBytes(s, b);
       }},
      {"stored file gone", [](const fs::path&, const fs::path& s) { fs::remove(s); }},
      {"a record byte changed",
       [](const fs::path& r, const fs::path&) {
         std::vector<uint8_t> b = FileBytes(r);
         b[40] ^= 1;
         WriteBytes(r, b);
       }},
      {"record cut short", [](const fs::path& r, const fs::path&) { fs::resize_file(r, 300); }},
      {"record of another entry",
       [](const fs::path& r, const fs::path&) { fs::copy_file(r, r.parent_path() / "00000009.kvq"); fs::remove(r); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case with an empty quarantine, so that the new entry gets number 1 and the file
    // names below hold.
    fs::remove_all(QuarantineFolder());
    Plant("My Documents/game.exe", Infected(5000, 40));
    Scan();
    std::vector<QuarantineEntry> before = quarantine_.List();
    ASSERT_EQ(before.size(), 1u);
    c.damage(QuarantineFolder() / "00000001.kvq", QuarantineFolder() / "00000001.kvd");
    std::vector<QuarantineEntry> list = quarantine_.List();
    // True only for the last case, where the record now lies under number 9 while the stored file
    // keeps number 1. Deleting the listed entry need not remove that file, so the folder is
    // checked for leftovers only in the other cases.
    bool recordGone = !fs::exists(QuarantineFolder() / "00000001.kvq");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].damaged);
    // Replacing is allowed here, so that a refusal can only come from the damage and not from a
    // file in the way.
    EXPECT_NE(quarantine_.Restore(list[0].number, true), QuarantineRestore::kRestored);
    EXPECT_FALSE(fs::exists(Store() / "My Documents" / "game.exe"));
    // Nothing is left of the attempt; the entry is still there to be deleted.
    EXPECT_EQ(quarantine_.List().size(), 1u);
    EXPECT_TRUE(quarantine_.Delete(list[0].number));
    EXPECT_TRUE(quarantine_.List().empty());
    if (!recordGone) {
      EXPECT_TRUE(QuarantineFiles().empty());
    }
  }
}

}  // namespace
