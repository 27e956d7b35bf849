// Scanning inside archives: finds in members of every format and in nested archives, what
// each limit and each fault skips, and the job's settings, record and action on archives.
#include <gtest/gtest.h>

#include <map>

#include "ArchiveFiles.h"
#include "ArchiveReport.h"
#include "EngineTestSupport.h"
#include "KillAction.h"
#include "ObjectScanner.h"
#include "RecordingSink.h"
#include "ScanContext.h"
#include "ScanJob.h"
#include "ScanRecord.h"
#include "ScanSettings.h"
#include "ScanStats.h"
#include "ScanTarget.h"
#include "SignatureDb.h"
#include "TempDevice.h"
#include "VirusNameTable.h"
#include "handset/Registry.h"

using namespace enginetest;
namespace at = handset::testing;

namespace {

using Members = std::vector<std::pair<std::string, at::ByteString>>;

std::string Utf8(std::u16string_view text) { return handset::Utf16ToUtf8(text); }

// Turns a member chain into UTF-8 text, outermost member first: a virus in docs/a.exe of a nested
// inner.zip gives {"inner.zip", "docs/a.exe"}. The scanned archive itself is not part of the
// chain.
std::vector<std::string> Chain(const MemberChain& chain) {
  std::vector<std::string> out;
  for (const std::u16string& member : chain) out.push_back(Utf8(member));
  return out;
}

// "reason:member>member" for each listed skip.
std::vector<std::string> Skips(const ArchiveReport& report) {
  // Folds each skip into one string so that a case can list its expected skips as plain text. A
  // nested archive left closed at the depth limit reads "depth:inner3.zip>inner2.zip>inner.zip".
  // The colon is written even when no member name follows, which is why garbage behind a zip mark
  // is expected as "damaged:".
  std::vector<std::string> out;
  for (const ArchiveSkipEntry& skip : report.skips) {
    std::string text = ArchiveSkipName(skip.reason);
    text += ':';
    for (size_t i = 0; i < skip.chain.size(); ++i) {
      if (i > 0) text += '>';
      text += Utf8(skip.chain[i]);
    }
    out.push_back(text);
  }
  return out;
}

// A gibibyte of zeros, deflated once for every test of this binary.
const at::ByteString& ZerosGiB() {
  // The static is built on the first call and then kept, so the cost of deflating 2^30 bytes is
  // paid once. The callback supplies the input piece by piece, and what stays in memory is the
  // packed stream.
  static const at::ByteString packed = at::DeflateStream(1ull << 30, [](uint8_t* to, size_t n) { std::fill_n(to, n, 0); });
  return packed;
}
// CRC of the unpacked gibibyte, which the zip member must declare because its data is handed over
// already deflated. The running value is carried through 1024 rounds of 1 MiB, and 1024 * 2^20 is
// the same 2^30 bytes that ZerosGiB packs; change one length and the other must follow.
uint32_t ZerosGiBCrc() {
  std::vector<uint8_t> zeros(1 << 20, 0);
  uLong crc = crc32(0, nullptr, 0);
  for (int i = 0; i < 1024; ++i) crc = crc32(crc, zeros.data(), static_cast<uInt>(zeros.size()));
  return static_cast<uint32_t>(crc);
}

// Gives each test a temporary device, a database with one real sample among filler signatures, and
// a loaded job whose signatures and names the scanners borrow.
class ArchiveScanTest : public handset::testing::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // code below would go on with a device that was not set up.
    if (HasFatalFailure()) return;
    // The same random bytes serve as the database's sample and as the infected file, so a file or
    // member holding exactly virus_ is reported as Worm.Cabir.a. The fixed seed keeps the sample
    // the same in every run.
    virus_ = RandomBytes(3000, 11);
    kvsig::DatabaseBuilder builder;
    std::string error;
    builder.AddFiller(30, 5);
    ASSERT_TRUE(builder.AddSample("Worm.Cabir.a", virus_, &error)) << error;
    WriteDb(Store() / "db", builder);
    job_.SetContext(&context_);
    // The job sees the device's own path form: "\db\" is the folder written above as Store() /
    // "db". The database has to be on disk before this call.
    ASSERT_TRUE(job_.LoadDatabases(u"\\db\\"));
  }

  // Scans the bytes as the file "\name" with `options`; the record's archive report is
  // copied into `report`.
  ScanRecord ScanBytes(const std::string& name, const at::ByteString& bytes, const ArchiveOptions& options,
                       ArchiveReport& report) {
    WriteBytes(Store() / name, bytes);
    // A new scanner for each call, so options of an earlier case cannot carry over. It borrows the
    // signatures and names of job_, which must stay loaded meanwhile. The action is kIgnore, so a
    // find leaves the file in place.
    ObjectScanner scanner(*job_.Signatures(), *job_.Names());
    scanner.SetArchiveOptions(options);
    ScanRecord record{};
    EXPECT_TRUE(scanner.Scan(u"\\" + handset::Utf8ToUtf16(name), ScanTarget::kFile, 0, KillAction::kIgnore, record));
    // Cleared first, so a file that was not opened as an archive leaves an empty report and not
    // the caller's old one. Tests read finds and skips from this copy; of record.archive itself
    // they ask only whether it is null.
    report.Clear();
    if (record.archive != nullptr) report = *record.archive;
    return record;
  }

  at::ByteString virus_;
  // Declared before job_, which holds a pointer to it: members are destroyed in reverse order, so
  // the job goes first.
  ScanContext context_;
  ScanJob job_;
};

// Runs one table of archives through ScanBytes and checks the verdict, the chain of the find and
// the skips. All cases are written as case.bin, so the name gives no hint of the format and the
// content has to decide.
TEST_F(ArchiveScanTest, FindsAndSkipsInsideArchivesOfEveryKind) {
  at::ByteString clean = RandomBytes(5000, 21);
  at::ByteString cab = at::Cabinet({{"readme.txt", clean}, {"a.exe", virus_}});
  ASSERT_FALSE(cab.empty()) << "gcab makes the cabinet (tools/install-deps.sh installs it)";
  // Each step wraps the one before in another zip. With the outer zip a case adds, inner2 makes
  // three archives to open and inner3 makes four; at the default depth of 3 the fourth, inner.zip,
  // stays closed and its virus is not found.
  at::ByteString inner = at::Zip({{"docs/a.exe", virus_}});
  at::ByteString inner2 = at::Zip({{"inner.zip", inner}});
  at::ByteString inner3 = at::Zip({{"inner2.zip", inner2}});
  // The virus comes last, behind two members of 20000 random bytes that hardly deflate. A cut at
  // 30000 bytes therefore falls inside two.bin, and a budget of 30000 unpacked bytes covers
  // one.bin but not two.bin, as both together make 40000.
  at::ByteString full = at::Zip({{"one.bin", RandomBytes(20000, 1)}, {"two.bin", RandomBytes(20000, 2)},
                                 {"a.exe", virus_}});
  at::ZipWriter encrypted;
  // The third value turns deflating on and the fourth encrypts. The member holds the virus, yet
  // the case expects a clean verdict with the skip "encrypted:secret.exe", since its content
  // cannot be read.
  encrypted.Add({"secret.exe", virus_, true, true});
  encrypted.Add({"readme.txt", clean});
  at::ZipWriter stored;
  stored.Add({"a.exe", virus_, false});

  ArchiveOptions defaults;
  // Builds options that differ from the defaults in one limit only, so a skip in such a case can
  // be put down to that limit.
  auto with = [](auto change) {
    ArchiveOptions o;
    change(o.limits);
    return o;
  };
  ArchiveOptions off;
  off.scan = false;

  // Four megabytes that deflate to about half: far within any ratio.
  at::ByteString lowRatio = RandomBytes(4 << 20, 8);
  // Leaves 16 possible values per byte, four bits of content in eight, hence a ratio of about 2
  // against the case's limit of 100. The four megabytes of zeros in the case before it have the
  // same length but pack far tighter than 100 to 1.
  for (uint8_t& b : lowRatio) b &= 0x0F;
  at::ZipWriter bomb;
  // The member's own bytes are empty; the ready deflated stream, its unpacked size and its CRC are
  // passed instead, so the test need not hold a gibibyte. The size is declared truthfully, and the
  // expected skip is for the member size, not the ratio.
  bomb.Add({"zeros.bin", {}, true, false, &ZerosGiB(), 1ull << 30, ZerosGiBCrc()});
  bomb.Add({"a.exe", virus_});

  // Passing a limit on size, ratio or count ends the search of that archive: with memberBytes at
  // 10000, one.bin is skipped and a.exe behind it, though only 3000 bytes long, is not found
  // either. That is why such cases expect a clean verdict and a single skip.
  struct Case {
    const char* what;
    at::ByteString bytes;
    ArchiveOptions options;
    // Whether the record carries an archive report at all. It is false with archive scanning off
    // and for the bare virus bytes, which are still found by the ordinary scan of the file.
    bool opened;
    bool infected;
    std::vector<std::string> found;
    std::vector<std::string> skips;
  } cases[] = {
      {"deflated zip", at::Zip({{"readme.txt", clean}, {"docs/a.exe", virus_}}), defaults, true, true, {"docs/a.exe"}, {}},
      {"stored zip", stored.Finish(), defaults, true, true, {"a.exe"}, {}},
      {"zip64", at::Zip({{"a.exe", virus_}}, true), defaults, true, true, {"a.exe"}, {}},
      {"nested zip", at::Zip({{"readme.txt", clean}, {"inner.zip", inner}}), defaults, true, true,
       {"inner.zip", "docs/a.exe"}, {}},
      {"cabinet", cab, defaults, true, true, {"a.exe"}, {}},
      {"tar", at::Tar({{"bin/a.exe", virus_}}), defaults, true, true, {"bin/a.exe"}, {}},
      {"tar.gz", at::Gzip(at::Tar({{"readme.txt", clean}, {"bin/a.exe", virus_}})), defaults, true, true,
       {"bin/a.exe"}, {}},
      {"gz", at::Gzip(virus_), defaults, true, true, {"data"}, {}},
      {"zip in a tar.gz", at::Gzip(at::Tar({{"x.zip", inner}})), defaults, true, true, {"x.zip", "docs/a.exe"}, {}},
      {"clean zip", at::Zip({{"readme.txt", clean}, {"b.txt", RandomBytes(100, 3)}}), defaults, true, false, {}, {}},
      {"encrypted member", encrypted.Finish(), defaults, true, false, {}, {"encrypted:secret.exe"}},
      {"truncated zip", at::ByteString(full.begin(), full.begin() + 30000), defaults, true, false, {}, {"damaged:two.bin"}},
      {"past the member data budget", full, with([](ArchiveLimits& l) { l.archiveBytes = 30000; }), true, false, {},
       {"archive-size:two.bin"}},
      {"past the member size", full, with([](ArchiveLimits& l) { l.memberBytes = 10000; }), true, false, {},
       {"member-size:one.bin"}},
      {"past the member count", full, with([](ArchiveLimits& l) { l.members = 2; }), true, false, {}, {"members:a.exe"}},
      {"three levels open at depth 3", at::Zip({{"inner2.zip", inner2}}), defaults, true, true,
       {"inner2.zip", "inner.zip", "docs/a.exe"}, {}},
      {"four levels stop at depth 3", at::Zip({{"inner3.zip", inner3}}), defaults, true, false, {},
       {"depth:inner3.zip>inner2.zip>inner.zip"}},
      {"past the ratio", at::Zip({{"zeros.bin", at::ByteString(4 << 20, 0)}, {"a.exe", virus_}}),
       with([](ArchiveLimits& l) { l.ratio = 100; }), true, false, {}, {"ratio:zeros.bin"}},
      {"within the ratio", at::Zip({{"text.bin", lowRatio}, {"a.exe", virus_}}), with([](ArchiveLimits& l) { l.ratio = 100; }),
       true, true, {"a.exe"}, {}},
      {"a gibibyte of zeros", bomb.Finish(), defaults, true, false, {}, {"member-size:zeros.bin"}},
      {"archives off", at::Zip({{"a.exe", virus_}}), off, false, false, {}, {}},
      {"an archive's own bytes", virus_, defaults, false, true, {}, {}},
      {"garbage behind a zip mark", [] {
         at::ByteString b = RandomBytes(4000, 9);
         // Copies the four bytes that open a zip's local file header, without the literal's
         // terminator. The content then passes for a zip while the random rest cannot be read as
         // one, so the report names damage but no member.
         std::copy_n("PK\x03\x04", 4, b.begin());
         return b;
       }(), defaults, true, false, {}, {"damaged:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveReport report;
    ScanRecord record = ScanBytes("case.bin", c.bytes, c.options, report);
    EXPECT_EQ(record.infected != 0, c.infected);
    EXPECT_EQ(Utf8(record.virusName), c.infected ? "Worm.Cabir.a" : "");
    // The record names the archive on the device even when the find lies in a nested member; the
    // member is told only by the report's chain.
    EXPECT_EQ(Utf8(record.path), "\\case.bin");
    EXPECT_EQ(record.archive != nullptr, c.opened);
    EXPECT_EQ(Chain(report.found), c.found);
    EXPECT_EQ(Skips(report), c.skips);
  }
}

// Unlike the zip bomb above, whose header gives the size, this stream can be judged only by the
// bytes that have come out so far. Both cases use the default member size and differ in the ratio.
TEST_F(ArchiveScanTest, ABombWithoutADeclaredSizeIsStoppedWhileItInflates) {
  // A gzip stream says nothing of its length, so the limits act on the data as it comes.
  static const at::ByteString gz = at::DeflateStream(1ull << 30, [](uint8_t* to, size_t n) { std::fill_n(to, n, 0); }, 31);
  struct Case {
    const char* what;
    // Deflate cannot pack much beyond 1000 to 1, so a limit of 100000 is out of reach and leaves
    // the stop to the member size. At 100 the ratio is passed long before the member size is.
    uint32_t ratio;
    uint64_t memberBytes;
    const char* skip;
  } cases[] = {
      {"the ratio stops it", 100, ArchiveLimits{}.memberBytes, "ratio:data"},
      {"the member size stops it", 100000, ArchiveLimits{}.memberBytes, "member-size:data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveOptions options;
    options.limits.ratio = c.ratio;
    options.limits.memberBytes = c.memberBytes;
    ArchiveReport report;
    ScanRecord record = ScanBytes("bomb.gz", gz, options, report);
    EXPECT_FALSE(record.infected);
    EXPECT_EQ(Skips(report), std::vector<std::string>{c.skip});
  }
}

// Forty encrypted members each add a skip, then the virus follows. The list stops at kListedSkips
// while skipCount goes on to 40, and the find shows that an encrypted member does not end the scan
// of its archive. kListedSkips must stay below 40 for this to prove anything.
TEST_F(ArchiveScanTest, ManySkipsAreCountedBeyondTheListedOnes) {
  at::ZipWriter w;
  for (int i = 0; i < 40; ++i) w.Add({std::string("s").append(std::to_string(i)), RandomBytes(50, i), true, true});
  w.Add({"a.exe", virus_});
  ArchiveReport report;
  ScanRecord record = ScanBytes("many.zip", w.Finish(), ArchiveOptions{}, report);
  EXPECT_TRUE(record.infected);
  EXPECT_EQ(report.skips.size(), ArchiveReport::kListedSkips);
  EXPECT_EQ(report.skipCount, 40u);
  EXPECT_EQ(Chain(report.found), std::vector<std::string>{"a.exe"});
}

// Adds nothing to the fixture; it groups the tests of settings and of the whole job under their
// own name.
class ArchiveJobTest : public ArchiveScanTest {};

TEST_F(ArchiveJobTest, SettingsChooseWhetherArchivesOpenAndTheirLimits) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char16_t*, uint32_t>> values;
    bool scan;
    // Filled by position, in the order archive size, member size, members, depth, ratio: {1000,
    // 200, 7, 2, 50}. Reordering the fields of ArchiveLimits would silently change what the cases
    // expect. An empty {} stands for the defaults.
    ArchiveLimits limits;
  } cases[] = {
      {"nothing set", {}, true, {}},
      {"ScanArchives 0", {{u"ScanArchives", 0}}, false, {}},
      {"ScanArchives 1", {{u"ScanArchives", 1}}, true, {}},
      {"every limit", {{u"ArchiveMaxSize", 1000}, {u"ArchiveMaxMemberSize", 200}, {u"ArchiveMaxMembers", 7},
                       {u"ArchiveMaxDepth", 2}, {u"ArchiveMaxRatio", 50}},
       true, {1000, 200, 7, 2, 50}},
      {"a limit of 0 keeps its default", {{u"ArchiveMaxMembers", 0}, {u"ArchiveMaxDepth", 0}}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the values of the case before, which would otherwise still be set when this case
    // leaves them out.
    handset::DeleteRegistryKey(handset::RegistryRoot::kCurrentUser, kScannerSettingsKey);
    for (const auto& [name, value] : c.values) SetScannerSetting(name, value);
    ScanContext context;
    // Starts from the opposite of the expected answer and an odd member limit, so the checks pass
    // only if the call really writes both. With nothing set, scan must go from false to true and
    // members from 1 back to its default.
    context.archives.scan = !c.scan;
    context.archives.limits.members = 1;
    FillScanContextFromSettings(context);
    EXPECT_EQ(context.archives.scan, c.scan);
    EXPECT_EQ(context.archives.limits.archiveBytes, c.limits.archiveBytes);
    EXPECT_EQ(context.archives.limits.memberBytes, c.limits.memberBytes);
    EXPECT_EQ(context.archives.limits.members, c.limits.members);
    EXPECT_EQ(context.archives.limits.depth, c.limits.depth);
    EXPECT_EQ(context.archives.limits.ratio, c.limits.ratio);
  }
  // A value of another type is no value.
  handset::DeleteRegistryKey(handset::RegistryRoot::kCurrentUser, kScannerSettingsKey);
  handset::RegistryKey key;
  ASSERT_EQ(handset::RegistryKey::Create(handset::RegistryRoot::kCurrentUser, kScannerSettingsKey, key), 0u);
  // The text "0" would switch archives off if it were read as a number. Since options.scan starts
  // as false, the true expected below shows that the default was put in.
  ASSERT_EQ(key.SetString(u"ScanArchives", u"0"), 0u);
  ArchiveOptions options;
  options.scan = false;
  ReadArchiveSettings(options);
  EXPECT_TRUE(options.scan);
}

// Goes the whole way from registry settings through the context and the job to the action and the
// counters, with a job and context of its own rather than the fixture's.
TEST_F(ArchiveJobTest, TheJobReportsAFindOnTheArchiveAndRemovesTheWholeArchive) {
  struct Case {
    const char* what;
    uint32_t scanArchives;
    bool infected;
    bool removed;
  } cases[] = {
      {"archives opened", 1, true, true},
      {"archives as plain files", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    handset::DeleteRegistryKey(handset::RegistryRoot::kCurrentUser, kScannerSettingsKey);
    SetScannerSetting(u"KillType", 1);  // delete
    SetScannerSetting(u"ScanArchives", c.scanArchives);
    // Written again for each case, because the first one deletes it.
    WriteBytes(Store() / "mail" / "attachment.zip", at::Zip({{"readme.txt", RandomBytes(800, 4)}, {"docs/a.exe", virus_}}));
    std::vector<std::vector<std::string>> chains;
    handset::testing::RecordingSink sink;
    sink.hook = [&](const ScanRecord& r) {
      // Takes the chain while the record is being delivered. "(none)" marks a record without an
      // archive report, which an empty chain could not be told from an opened archive with no
      // find.
      chains.push_back(r.archive != nullptr ? Chain(r.archive->found) : std::vector<std::string>{"(none)"});
    };
    ScanStats stats;
    ScanContext context;
    context.sink = &sink;
    context.stats = &stats;
    // Must follow the registry writes above, as it reads the action and the archive options from
    // there, and must precede the walk that uses them.
    FillScanContextFromSettings(context);
    ScanJob job;
    job.SetContext(&context);
    ASSERT_TRUE(job.LoadDatabases(u"\\db\\"));
    job.WalkFolder(u"\\mail");
    std::vector<handset::testing::ScannedObject> seen = sink.Snapshot();
    // Fatal on purpose: the checks below index seen[0] and chains[0].
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(Utf8(seen[0].path), "\\mail\\attachment.zip");
    EXPECT_EQ(seen[0].infected, c.infected);
    EXPECT_EQ(seen[0].result, c.infected ? KillAction::kDeleteSucceeded : KillAction::kIgnored);
    EXPECT_EQ(chains[0], c.infected ? std::vector<std::string>{"docs/a.exe"} : std::vector<std::string>{"(none)"});
    EXPECT_EQ(fs::exists(Store() / "mail" / "attachment.zip"), !c.removed);
    EXPECT_EQ(stats.found, c.infected ? 1 : 0);
    // The archive counts as one scanned object although it holds two members.
    EXPECT_EQ(stats.scanned, 1);
  }
}

}  // namespace
