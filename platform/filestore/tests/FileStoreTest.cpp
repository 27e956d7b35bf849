// The file store on a temporary device: path resolution, streams, enumeration, copies.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "FaultLoop.h"
#include "TempDevice.h"
#include "TestFiles.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/FaultInjection.h"
#include "handset/FileStore.h"
#include "handset/internal/HostPaths.h"
#include "handset/Text.h"
#include "handset/Time.h"

namespace fs = std::filesystem;
using namespace handset;

namespace {

// Fixture for the tests that run with a device in use. Expected results are set up and checked
// through host paths below Store(), while the calls under test take device paths, so a mistake in
// path mapping cannot hide itself on both sides. Files that must lie outside the store go directly
// under root_.
class FileStoreTest : public handset::testing::DeviceTest {
 protected:
  // Takes a host path relative to the store, spelled in the exact case the file gets on disk;
  // tests rely on this to create names differing in case alone.
  void Put(const fs::path& rel, const std::string& content) { device_->Put(rel.string(), content); }
  // Reads through the host instead of a Stream, so a check sees what is really on disk and doesn't
  // depend on the store's own reading or attribute rules.
  static std::string Slurp(const fs::path& p) { return handset::testing::ReadWhole(p); }
};

// Components that exist take the spelling found on disk, components that don't exist keep the
// caller's spelling, and ".." at the root stays at the root. So \..\..\etc\passwd drops both ".."
// parts and gives etc/passwd below the store.
TEST_F(FileStoreTest, ResolvesPathsInsideTheStoreWithoutRegardToCase) {
  Put("Program Files/Tarvel/KivCE.exe", "x");
  struct Case {
    std::u16string path;
    fs::path expected;  // relative to the store
  } cases[] = {
      {u"\\Program Files\\Tarvel\\KivCE.exe", "Program Files/Tarvel/KivCE.exe"},
      {u"\\PROGRAM FILES\\tarvel\\kivce.EXE", "Program Files/Tarvel/KivCE.exe"},
      {u"\\program files\\Tarvel\\New.txt", "Program Files/Tarvel/New.txt"},  // new names as given
      {u"\\..\\..\\etc\\passwd", "etc/passwd"},                                 // never above the store
      {u"\\Windows\\..\\..\\..\\Program Files\\.\\Tarvel", "Program Files/Tarvel"},
      {u"/Program Files/Tarvel", "Program Files/Tarvel"},
  };
  for (const auto& c : cases) {
    // Resolution succeeds for names that don't exist yet, such as New.txt, because callers need a
    // host path for files they are about to create.
    auto r = ResolvePath(c.path);
    ASSERT_TRUE(r) << Utf16ToUtf8(c.path);
    EXPECT_EQ(*r, Store() / c.expected) << Utf16ToUtf8(c.path);
  }
}

// Both spellings can exist side by side on a case-sensitive host. An exact match has to be tried
// before the case-blind search, or one of the two files could not be reached.
TEST_F(FileStoreTest, ExactNameWinsOverACaseVariant) {
  Put("Temp/a.txt", "lower");
  Put("Temp/A.txt", "upper");
  EXPECT_EQ(*ResolvePath(u"\\Temp\\A.txt"), Store() / "Temp/A.txt");
  EXPECT_EQ(*ResolvePath(u"\\Temp\\a.txt"), Store() / "Temp/a.txt");
}

TEST_F(FileStoreTest, OverLongPathsAreRefused) {
  // Six characters of prefix and 300 of name make 306, past the limit. The same path is then given
  // to an open and an attribute query, which must refuse it too.
  std::u16string longPath = u"\\Temp\\" + std::u16string(300, u'a');
  EXPECT_FALSE(ResolvePath(longPath));
  EXPECT_EQ(GetLastError(), kErrorFilenameTooLong);
  EXPECT_EQ(Stream::Open(longPath, u"wb"), nullptr);
  EXPECT_EQ(GetFileAttributes(longPath), kInvalidAttributes);
  // The prefix "\Temp\" is 6 characters, so adding kMaxPath - 7 gives a path of kMaxPath - 1
  // characters, the longest length this test expects to be accepted.
  std::u16string justFits = u"\\Temp\\" + std::u16string(kMaxPath - 7, u'b');
  EXPECT_TRUE(ResolvePath(justFits));
}

// Four links cover the cases: a file outside the store, a file inside it, the host's root, and the
// folder that holds the link. Where the target lies decides whether a path may pass through; the
// attributes and deletion concern the link itself.
TEST_F(FileStoreTest, LinksAreReportedNeverFollowedOutAndDeletedThemselves) {
  fs::path outside = root_ / "outside.txt";
  std::ofstream(outside) << "secret";
  Put("Temp/inside.txt", "inside");
  fs::create_symlink(outside, Store() / "Temp/out");
  fs::create_symlink(Store() / "Temp/inside.txt", Store() / "Temp/in");
  fs::create_symlink("/", Store() / "Temp/rootlink");
  fs::create_symlink(Store() / "Temp", Store() / "Temp/loop");

  EXPECT_EQ(Stream::Open(u"\\Temp\\out", u"rb"), nullptr);
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  // The link is a middle component here, so checking just the last component of a path for links
  // would not be enough.
  EXPECT_FALSE(ResolvePath(u"\\Temp\\rootlink\\etc\\passwd"));
  auto in = Stream::Open(u"\\Temp\\in", u"rb");
  ASSERT_NE(in, nullptr);
  char buf[6];
  // Read takes the element size and then the count, and returns whole elements: one element of 6
  // bytes is "inside", hence 1 and not 6.
  EXPECT_EQ(in->Read(buf, 6, 1), 1u);

  // A link never reports the folder bit, so a folder walk cannot loop through it.
  EXPECT_EQ(GetFileAttributes(u"\\Temp\\loop"), kAttrReparsePoint);
  FindData fd;
  auto finder = FileFinder::First(u"\\Temp\\*.*", fd);
  ASSERT_NE(finder, nullptr);
  int links = 0;
  do {
    if (fd.attributes & kAttrReparsePoint) ++links;
  } while (finder->Next(fd));
  // The links are out, in, rootlink and loop; inside.txt is a plain file and isn't counted. Links
  // are listed even when their target can't be opened.
  EXPECT_EQ(links, 4);

  // The deletion must remove the link and leave its target, which the next two checks confirm from
  // the host side.
  EXPECT_TRUE(DeleteFile(u"\\Temp\\out"));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_FALSE(fs::is_symlink(Store() / "Temp/out"));
}

TEST_F(FileStoreTest, StreamModesAreByteExact) {
  // The explicit length of 8 keeps the embedded NUL and the "z" after it. The carriage return,
  // line feeds and 0x1A are bytes that a translating text mode would change or treat as the end of
  // the file.
  const std::string bytes("a\r\nb\n\x1a\0z", 8);
  {
    auto w = Stream::Open(u"\\Temp\\f.bin", u"wb");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Write(bytes.data(), 1, bytes.size()), bytes.size());
    EXPECT_TRUE(w->Close());
  }
  // "r" and "rt" must give the same bytes as "rb": no line-end translation and no stop at 0x1A.
  for (const char16_t* mode : {u"r", u"rb", u"rt", u"r+b"}) {
    auto r = Stream::Open(u"\\temp\\F.BIN", mode);
    ASSERT_NE(r, nullptr) << Utf16ToUtf8(mode);
    std::string got(bytes.size(), '\0');
    EXPECT_EQ(r->Read(got.data(), 1, got.size()), bytes.size());
    EXPECT_EQ(got, bytes);
  }
  {
    auto a = Stream::Open(u"\\Temp\\f.bin", u"a+b");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->PutChar('!'), '!');
    // The seek between writing and reading follows the C stream rule for update modes. Reading 'a'
    // then shows that an append stream can still read from the start.
    ASSERT_TRUE(a->Seek(0, 0));
    EXPECT_EQ(a->GetChar(), 'a');
  }
  // The append stream has left its scope by now, so this reads the file after the stream has been
  // destroyed. The "!" must come after all 8 original bytes.
  EXPECT_EQ(Slurp(Store() / "Temp/f.bin"), bytes + "!");
  {
    auto t = Stream::Open(u"\\Temp\\f.bin", u"w+b");
    ASSERT_NE(t, nullptr);
    // Origin 2 is the end of the file, so a position of 0 proves that "w+b" emptied the 9 bytes
    // left by the append.
    ASSERT_TRUE(t->Seek(0, 2));
    EXPECT_EQ(t->Tell(), 0);
    EXPECT_FALSE(t->Seek(-1, 0));
    EXPECT_TRUE(t->Seek(100, 0));  // past the end is allowed
  }
  // A mode string outside the accepted forms gives a null stream. "rw" is refused, not read as "r"
  // with an extra letter ignored.
  EXPECT_EQ(Stream::Open(u"\\Temp\\f.bin", u"rw"), nullptr);
  EXPECT_EQ(Stream::Open(u"\\Temp\\f.bin", u""), nullptr);
  EXPECT_EQ(Stream::Open(u"\\Temp\\missing", u"rb"), nullptr);
  EXPECT_EQ(Stream::Open(u"\\Temp", u"rb"), nullptr);  // a folder is not a file
}

TEST_F(FileStoreTest, AttributesAndFolders) {
  EXPECT_EQ(GetFileAttributes(u"\\nothing\\here"), kInvalidAttributes);
  EXPECT_EQ(GetFileAttributes(u""), kAttrDirectory);  // the store's root
  EXPECT_EQ(GetFileAttributes(u"\\"), kAttrDirectory);
  EXPECT_TRUE(CreateDirectory(u"\\Temp\\Sub"));
  // The name differs in case alone, so it must count as the existing folder; a plain host mkdir on
  // a case-sensitive file system would create a second one.
  EXPECT_FALSE(CreateDirectory(u"\\temp\\sub"));
  EXPECT_EQ(GetLastError(), kErrorAlreadyExists);
  // Parents are not created on the way, and a missing parent has its own error code, distinct from
  // the one for an existing folder.
  EXPECT_FALSE(CreateDirectory(u"\\No\\Such\\Parent"));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
  EXPECT_EQ(GetFileAttributes(u"\\TEMP\\SUB"), kAttrDirectory);
  Put("Temp/Sub/x.txt", "x");
  // The folder still holds x.txt, and removal is not recursive. It succeeds further down once the
  // file has been deleted.
  EXPECT_FALSE(RemoveDirectory(u"\\Temp\\Sub"));
  EXPECT_TRUE(SetFileAttributes(u"\\Temp\\Sub\\x.txt", kAttrReadOnly));
  EXPECT_TRUE(GetFileAttributes(u"\\Temp\\Sub\\x.txt") & kAttrReadOnly);
  EXPECT_FALSE(DeleteFile(u"\\Temp\\Sub\\x.txt"));  // read-only files stay
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  // The attribute has to be cleared before the deletion, which was refused just above while it was
  // set.
  EXPECT_TRUE(SetFileAttributes(u"\\Temp\\Sub\\x.txt", kAttrNormal));
  EXPECT_TRUE(DeleteFile(u"\\Temp\\Sub\\x.txt"));
  EXPECT_FALSE(DeleteFile(u"\\Temp\\Sub\\x.txt"));
  EXPECT_TRUE(RemoveDirectory(u"\\Temp\\Sub"));
  EXPECT_FALSE(RemoveDirectory(u"\\"));
}

// The read-only attribute holds for every user: the tests run as the host's superuser, who
// the host itself would let write, truncate, replace and delete the file.
TEST_F(FileStoreTest, AReadOnlyFileIsNeitherWrittenReplacedTruncatedNorDeleted) {
  Put("Temp/list.lst", "two entries");
  Put("Temp/other", "other");
  ASSERT_TRUE(SetFileAttributes(u"\\Temp\\list.lst", kAttrReadOnly));
  // Each attempt returns true if the store allowed it, so one loop can check streams, whole-file
  // writes, copies and deletion against the same three expectations.
  struct Case {
    const char* what;
    std::function<bool()> attempt;  // true when the store let it through
  } cases[] = {
      {"open wb", [] { return Stream::Open(u"\\Temp\\list.lst", u"wb") != nullptr; }},
      {"open w+b", [] { return Stream::Open(u"\\Temp\\list.lst", u"w+b") != nullptr; }},
      {"open r+b", [] { return Stream::Open(u"\\Temp\\list.lst", u"r+b") != nullptr; }},
      {"open ab", [] { return Stream::Open(u"\\Temp\\list.lst", u"ab") != nullptr; }},
      {"open a+b by another case", [] { return Stream::Open(u"\\TEMP\\LIST.LST", u"a+b") != nullptr; }},
      {"write whole", [] { return WriteFileAtomic(u"\\Temp\\list.lst", "x", 1); }},
      {"copy over", [] { return CopyFile(u"\\Temp\\other", u"\\Temp\\list.lst", false); }},
      {"delete", [] { return DeleteFile(u"\\Temp\\list.lst"); }},
      {"open r+b in its enumerated folder",
       [] {
         // The finder stays alive while the file is opened, so the read-only rule is also tested
         // with an enumeration of the same folder in progress.
         FindData entry;
         auto finder = FileFinder::First(u"\\Temp\\*.lst", entry);
         return finder != nullptr && Stream::Open(u"\\Temp\\list.lst", u"r+b") != nullptr;
       }},
  };
  for (const auto& c : cases) {
    // Clears the code left by the previous case; otherwise an attempt that failed without setting
    // an error would still appear to report access denied.
    SetLastError(0);
    EXPECT_FALSE(c.attempt()) << c.what;
    EXPECT_EQ(GetLastError(), kErrorAccessDenied) << c.what;
    // Checked after every attempt, since an open that truncates first and refuses afterwards would
    // return null and still lose the content.
    EXPECT_EQ(Slurp(Store() / "Temp/list.lst"), "two entries") << c.what;
  }
  auto reader = Stream::Open(u"\\Temp\\list.lst", u"rb");
  ASSERT_NE(reader, nullptr);
  // Closes the reader before the file is renamed, so the move is tested with no stream open on it.
  reader.reset();
  // Renaming keeps the attribute with the file; clearing it lets the file be written again.
  ASSERT_TRUE(MoveFile(u"\\Temp\\list.lst", u"\\Temp\\kept.lst"));
  EXPECT_TRUE(GetFileAttributes(u"\\Temp\\kept.lst") & kAttrReadOnly);
  ASSERT_TRUE(SetFileAttributes(u"\\Temp\\kept.lst", kAttrNormal));
  auto writer = Stream::Open(u"\\Temp\\kept.lst", u"wb");
  ASSERT_NE(writer, nullptr);
  writer.reset();
  EXPECT_EQ(Slurp(Store() / "Temp/kept.lst"), "");  // truncated once it could be written
}

// The vectors are compared whole, so order matters as well as membership. Names sort without
// regard to case: by plain character codes "Folder" would come before "a.txt". The pattern *.*
// also matches "noext", which has no dot.
TEST_F(FileStoreTest, EnumerationEndsWithNoMoreFiles) {
  Put("My Documents/b.EXE", "12345");
  Put("My Documents/a.txt", "1");
  Put("My Documents/noext", "1");
  fs::create_directories(Store() / "My Documents/Folder");
  struct Case {
    std::u16string pattern;
    std::vector<std::u16string> names;
  } cases[] = {
      {u"\\My Documents\\*.*", {u"a.txt", u"b.EXE", u"Folder", u"noext"}},
      {u"\\my documents\\*.exe", {u"b.EXE"}},
      {u"\\My Documents\\?.txt", {u"a.txt"}},
  };
  for (const auto& c : cases) {
    FindData fd;
    auto f = FileFinder::First(c.pattern, fd);
    ASSERT_NE(f, nullptr) << Utf16ToUtf8(c.pattern);
    std::vector<std::u16string> got;
    // First has already filled fd with the first match, so the name is taken before Next is
    // called; a plain while loop would lose it.
    do got.push_back(fd.name);
    while (f->Next(fd));
    // Next returns false at the end of the list, and the error code is what marks that as a normal
    // end.
    EXPECT_EQ(GetLastError(), kErrorNoMoreFiles);
    EXPECT_EQ(got, c.names) << Utf16ToUtf8(c.pattern);
  }
  FindData fd;
  EXPECT_EQ(FileFinder::First(u"\\My Documents\\*.zip", fd), nullptr);
  // A missing folder is told apart from a folder without matches by its error code, though both
  // give a null finder.
  EXPECT_EQ(FileFinder::First(u"\\Missing\\*.*", fd), nullptr);
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
  ASSERT_NE(FileFinder::First(u"\\*.*", fd), nullptr);  // the root lists its folders
}

TEST_F(FileStoreTest, AnEntrysChangeTimeIsWhenItWasWrittenOrPutInPlace) {
  // File times count units of 100 nanoseconds, so one second is ten million of them.
  constexpr uint64_t kSecond = 10000000;  // file-time units
  const uint64_t before = GetSystemTimeAsFileTime();
  Put("My Documents/new.exe", "new");
  // Content from 2001, moved in now: it changed when it was put in place.
  Put("old.exe", "old");
  // Sets the modification time back twenty years of 365 days. The rename that follows keeps that
  // time, so a change time taken from it would fall far below "before".
  fs::last_write_time(Store() / "old.exe", fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20));
  fs::rename(Store() / "old.exe", Store() / "My Documents/old.exe");
  const uint64_t after = GetSystemTimeAsFileTime();
  for (const char16_t* name : {u"new.exe", u"old.exe"}) {
    FindData fd;
    ASSERT_NE(FileFinder::First(std::u16string(u"\\My Documents\\") + name, fd), nullptr);
    // The file system's clock may lag the host's by a tick.
    EXPECT_GE(fd.changeTime + kSecond, before) << Utf16ToUtf8(name);
    EXPECT_LE(fd.changeTime, after + kSecond) << Utf16ToUtf8(name);
    // With kKindOnly the time is not filled in and reads as 0, so callers that need it must ask
    // for the full detail.
    ASSERT_NE(FileFinder::First(std::u16string(u"\\My Documents\\") + name, fd, FindDetail::kKindOnly), nullptr);
    EXPECT_EQ(fd.changeTime, 0u);
  }
  // The file-time epoch: 1 January 1601, so today is about 1.3e17 units past it.
  EXPECT_GT(before, 130000000000000000ull);
  EXPECT_LT(before, 200000000000000000ull);
}

// Host names that are not well-formed UTF-8, or that hold a backslash, are listed, opened
// and deleted under their own names, never as a neighbour or a path of several folders.
TEST_F(FileStoreTest, MalformedAndBackslashNamesAreFilesOfTheirOwn) {
  Put("My Documents/readme.txt", "clean");
  // A lenient decoder would read C0 80 as NUL and cut the first name to "readme.txt", and would
  // read C0 AF as "/". The byte FF can't occur in UTF-8 at all. Each name must map to a distinct
  // device name that converts back to the same bytes.
  const std::string hostile[] = {
      "readme.txt\xC0\x80.com",  // an overlong NUL after a neighbour's name
      "x\xC0\xAF..\xC0\xAF..",     // overlong separators and dots
      "a\\..\\..\\b",             // real backslashes
      "bad\xFF",
  };
  for (const std::string& name : hostile) Put("My Documents/" + name, "payload " + name);
  FindData fd;
  auto f = FileFinder::First(u"\\My Documents\\*.*", fd);
  ASSERT_NE(f, nullptr);
  std::vector<std::u16string> names;
  do names.push_back(fd.name);
  while (f->Next(fd));
  // Four hostile names and readme.txt make five; a name that was skipped or merged with another
  // would change the count.
  ASSERT_EQ(names.size(), std::size(hostile) + 1);
  for (const std::u16string& name : names) {
    // A separator inside a listed name would turn the path built on the next line into several
    // components, so the listing has to represent it by some other character.
    EXPECT_EQ(name.find_first_of(u"\\/"), std::u16string::npos);
    std::u16string path = u"\\My Documents\\" + name;
    auto s = Stream::Open(path, u"rb");
    ASSERT_NE(s, nullptr) << Utf16ToUtf8(name);
    char buf[64] = {};
    // The count returned by Read becomes the string's length. The longest payload is 8 + 16 = 24
    // bytes, so 64 is enough for a whole file.
    std::string content(buf, s->Read(buf, 1, sizeof buf));
    s->Close();
    std::string host;
    ASSERT_TRUE(WideToHostName(name, host));
    // Each file's content carries its own host name, so opening a neighbour by mistake shows up as
    // the wrong payload.
    EXPECT_EQ(content, host == "readme.txt" ? "clean" : "payload " + host);
    // Checks the opposite direction: the host path built from the recovered bytes must give the
    // same device path that opened the file.
    EXPECT_EQ(DevicePathOf(Store() / "My Documents" / host), path);
  }
  for (const std::u16string& name : names) {
    if (name == u"readme.txt") continue;
    EXPECT_TRUE(DeleteFile(u"\\My Documents\\" + name)) << Utf16ToUtf8(name);
  }
  // Deleting "readme.txt" plus an overlong NUL must not have removed the real readme.txt, which
  // should be the one entry left.
  EXPECT_EQ(Slurp(Store() / "My Documents/readme.txt"), "clean");
  EXPECT_EQ(std::distance(fs::directory_iterator(Store() / "My Documents"), fs::directory_iterator()), 1);
}

TEST_F(FileStoreTest, ANulInADevicePathIsRefused) {
  // The length 5 is given because a constructor without it would stop at the NUL. Cut there, the
  // path would be "\..", which leads to the store's root.
  const std::u16string outside(u"\\..\0x", 5);
  FindData fd;
  EXPECT_EQ(FileFinder::First(outside + u"\\*.*", fd), nullptr);
  EXPECT_EQ(GetLastError(), kErrorInvalidName);
  EXPECT_EQ(FileFinder::First(std::u16string(u"*.*\0", 4), fd), nullptr);
  EXPECT_FALSE(SetFileAttributes(std::u16string(u"\\..\0", 4), kAttrReadOnly));
  EXPECT_EQ(GetLastError(), kErrorInvalidName);
  EXPECT_EQ(GetFileAttributes(std::u16string(u"\\Windows\0", 9)), kInvalidAttributes);
  EXPECT_EQ(Stream::Open(std::u16string(u"\\Temp\\a\0b", 9), u"wb"), nullptr);
  // A host call given the path as a C string would have stopped at the NUL and created "a", so its
  // absence shows the refusal came first.
  EXPECT_FALSE(fs::exists(Store() / "Temp/a"));
  // The store itself kept its attributes.
  EXPECT_EQ(fs::status(Store()).permissions() & fs::perms::owner_write, fs::perms::owner_write);
}

// A FIFO is listed as a special file and never opens (the open must not wait for a writer).
TEST_F(FileStoreTest, SpecialFilesAreListedAsSuchAndNeverOpen) {
  // Made with the host's own call because Put writes regular files.
  ASSERT_EQ(::mkfifo((Store() / "Temp/fifo").c_str(), 0644), 0);
  Put("Temp/plain", "x");
  FindData fd;
  auto f = FileFinder::First(u"\\Temp\\fifo", fd);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fd.attributes, kAttrDevice);
  EXPECT_EQ(GetFileAttributes(u"\\Temp\\fifo"), kAttrDevice);
  EXPECT_EQ(GetFileAttributes(u"\\Temp\\plain"), kAttrArchive);
  // Reading and writing modes are both tried, since a plain open of a FIFO can block in either
  // direction until the other end is opened.
  for (const char16_t* mode : {u"rb", u"r+b", u"wb", u"ab"}) {
    EXPECT_EQ(Stream::Open(u"\\Temp\\fifo", mode), nullptr) << Utf16ToUtf8(mode);
    EXPECT_EQ(GetLastError(), kErrorAccessDenied) << Utf16ToUtf8(mode);
  }
  EXPECT_EQ(Stream::Open(u"\\Temp", u"rb"), nullptr);  // a folder does not open either
  EXPECT_FALSE(CopyFile(u"\\Temp\\fifo", u"\\Temp\\copy", false));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  // The source is refused before anything appears under the destination's name.
  EXPECT_FALSE(fs::exists(Store() / "Temp/copy"));
  // With no device in use, paths are host paths, and the rule for special files must hold there
  // too.
  Device::Use({});
  EXPECT_EQ(Stream::Open(u"/dev/null", u"rb"), nullptr);
  EXPECT_EQ(GetFileAttributes(u"/dev/null"), kAttrDevice);
}

TEST_F(FileStoreTest, CopiesAndWritesReplaceAtomicallyAndAFailingCallLosesNothing) {
  // A source of more than one copy buffer (64 KiB), so the copy writes twice.
  const std::string newContent = std::string(65536, 'n') + "new content";
  Put("Temp/new.dat", newContent);
  Put("Temp/old.dat", "old content");
  // The last argument set to true means fail if the destination exists; the later copies pass
  // false to replace it.
  EXPECT_FALSE(CopyFile(u"\\Temp\\new.dat", u"\\Temp\\old.dat", true));
  EXPECT_EQ(GetLastError(), kErrorFileExists);

  // Counts every entry in Temp through the host, so a leftover temporary file is noticed whatever
  // its name.
  auto entries = [&] {
    int n = 0;
    for (auto& e : fs::directory_iterator(Store() / "Temp")) (void)e, ++n;
    return n;
  };
  // Each open, write, close and rename of the copy failing in turn: a failed copy keeps
  // the old content and leaves no temporary file behind. The copy opens, closes and
  // renames its temporary file once and writes it twice.
  const struct {
    faults::HostCall call;
    uint32_t copyCalls;
    uint32_t writeCalls;  // of a three-byte atomic write
  } plans[] = {
      {faults::HostCall::kFileOpen, 1, 1},
      {faults::HostCall::kFileWrite, 2, 1},
      {faults::HostCall::kFileClose, 1, 1},
      {faults::HostCall::kFileRename, 1, 1},
  };
  for (const auto& plan : plans) {
    const char* what = handset::testing::HostCallName(plan.call);
    const uint32_t copyRuns = handset::testing::FailEachCallInTurn(plan.call, [&](uint32_t n) {
      // Restored for each run, because a run whose copy succeeded leaves the new content in
      // old.dat.
      Put("Temp/old.dat", "old content");
      const bool copied = CopyFile(u"\\Temp\\new.dat", u"\\Temp\\old.dat", false);
      // Tells whether this run was hit by an injected failure. The copy must succeed exactly when
      // it was not, so the same body serves both outcomes.
      const bool failed = faults::InjectedFailures() > 0;
      EXPECT_NE(copied, failed) << what << " " << n;
      const std::string now = Slurp(Store() / "Temp/old.dat");
      // Compared inside EXPECT_TRUE so that a mismatch prints the size and not 64 KiB of content.
      EXPECT_TRUE(now == (failed ? "old content" : newContent)) << what << " " << n << ": " << now.size() << " bytes";
      EXPECT_EQ(entries(), 2) << what << " " << n;
    });
    // Ties the number of runs to the expected number of host calls, so a change in how the copy
    // opens, writes, closes or renames has to be reflected in the table.
    EXPECT_EQ(copyRuns, plan.copyCalls) << what;
  }
  Put("Temp/old.dat", "old content");
  EXPECT_TRUE(CopyFile(u"\\Temp\\new.dat", u"\\Temp\\old.dat", false));
  EXPECT_TRUE(Slurp(Store() / "Temp/old.dat") == newContent);
  EXPECT_EQ(entries(), 2);  // no temporary file is left behind in the folder

  for (const auto& plan : plans) {
    const char* what = handset::testing::HostCallName(plan.call);
    const uint32_t writeRuns = handset::testing::FailEachCallInTurn(plan.call, [&](uint32_t n) {
      {
        // Without the pause the injected failure could strike this preparing write, which goes
        // through the same host calls as the one under test. The inner scope ends the pause before
        // the second write.
        faults::Pause soundCalls;  // the old content is written without faults
        ASSERT_TRUE(WriteFileAtomic(u"\\Temp\\w.dat", "abc", 3));
      }
      const bool written = WriteFileAtomic(u"\\Temp\\w.dat", "xyz", 3);
      const bool failed = faults::InjectedFailures() > 0;
      EXPECT_NE(written, failed) << what << " " << n;
      EXPECT_EQ(Slurp(Store() / "Temp/w.dat"), failed ? "abc" : "xyz") << what << " " << n;
      // Temp now holds new.dat, old.dat and w.dat; a fourth entry would be a temporary file left
      // by a failed write.
      EXPECT_EQ(entries(), 3) << what << " " << n;
    });
    EXPECT_EQ(writeRuns, plan.writeCalls) << what;
  }
}

TEST_F(FileStoreTest, StorageCardMapsItsFolderAndDevicePathsRoundTrip) {
  fs::path card = root_ / "card";
  fs::create_directories(card / "Docs");
  std::ofstream(card / "Docs/x.txt") << "card";
  // Before insertion the card's path names nothing, so the later success comes from the mapping
  // and not from a folder in the store.
  EXPECT_EQ(GetFileAttributes(u"\\Storage Card\\Docs\\x.txt"), kInvalidAttributes);
  ASSERT_TRUE(InsertStorageCard(card));
  EXPECT_EQ(GetFileAttributes(u"\\storage card\\docs\\X.TXT"), kAttrArchive);
  EXPECT_EQ(*ResolvePath(u"\\Storage Card\\..\\..\\x"), card / "x");  // ".." stays on the card
  EXPECT_EQ(DevicePathOf(card / "Docs/x.txt"), std::u16string(u"\\Storage Card\\Docs\\x.txt"));
  EXPECT_EQ(DevicePathOf(Store() / "Windows/a.dll"), std::u16string(u"\\Windows\\a.dll"));
  // A host path outside both the store and the card has no device path, so the result is empty.
  EXPECT_FALSE(DevicePathOf("/etc/passwd"));
  // While inserted, the card is a temporary folder of the root (and only there); a folder of
  // the store with its name does not show beside it.
  fs::create_directories(Store() / "storage card");
  auto rootNames = [] {
    std::vector<std::pair<std::u16string, uint32_t>> names;
    FindData fd;
    auto f = FileFinder::First(u"\\*.*", fd);
    if (f) do names.emplace_back(fd.name, fd.attributes);
      while (f->Next(fd));
    return names;
  };
  auto cardEntries = [&] {
    auto names = rootNames();
    // Compares without case, so the store's own "storage card" would be counted as a second entry
    // if the listing showed it.
    return std::count_if(names.begin(), names.end(), [](const auto& n) { return EqualsNoCase(n.first, u"Storage Card"); });
  };
  auto names = rootNames();
  EXPECT_NE(std::find(names.begin(), names.end(), std::make_pair(std::u16string(u"Storage Card"), kAttrDirectory | kAttrTemporary)),
            names.end());
  EXPECT_EQ(cardEntries(), 1);
  EXPECT_EQ(GetFileAttributes(u"\\Storage Card"), kAttrDirectory | kAttrTemporary);
  FindData fd;
  // The card has to be merged into a filtered listing as well, in its sorted place directly after
  // "Storage".
  auto f = FileFinder::First(u"\\Stor*", fd);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fd.name, u"Storage");
  ASSERT_TRUE(f->Next(fd));
  EXPECT_EQ(fd.name, u"Storage Card");
  EXPECT_FALSE(f->Next(fd));
  f = FileFinder::First(u"\\Windows\\*.*", fd);
  // Stops at the card's name or at the last entry, which stays in fd; the check below therefore
  // covers the whole listing.
  while (f && fd.name != u"Storage Card" && f->Next(fd)) {
  }
  EXPECT_NE(fd.name, u"Storage Card");
  ASSERT_TRUE(RemoveStorageCard());
  EXPECT_EQ(GetFileAttributes(u"\\Storage Card\\Docs\\x.txt"), kInvalidAttributes);
  names = rootNames();
  // Looks for the exact name together with the temporary attribute, because the store's own
  // "storage card" folder still exists and may be listed again.
  EXPECT_EQ(std::find(names.begin(), names.end(), std::make_pair(std::u16string(u"Storage Card"), kAttrDirectory | kAttrTemporary)),
            names.end());
}

// A host program's new file takes the user's umask, as every program's does; a file it
// replaces keeps its own mode.
TEST(FileStoreHostMode, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
  Device::Use({});
  fs::path dir = handset::testing::MakeTempDir("host-modes");
  // Builds the UTF-16 host path that the store's functions take when no device is in use.
  auto at = [&](const char* name) { return Utf8ToUtf16((dir / name).string()); };
  auto mode = [&](const char* name) { return fs::status(dir / name).permissions(); };
  using P = fs::perms;
  std::ofstream(dir / "tool") << "#!/bin/sh\n";
  fs::permissions(dir / "tool", P::owner_all | P::group_all | P::others_all);
  std::ofstream(dir / "kept.dat") << "old";
  // Mode 0604 lets others read, a bit the umask below would remove. Keeping it shows that the
  // replacement takes its mode from the old file and not from the umask.
  fs::permissions(dir / "kept.dat", P::owner_read | P::owner_write | P::others_read);
  // The umask belongs to the whole process, so results are kept in variables and asserted after it
  // is restored; a failing ASSERT in between would leave it changed for later tests.
  const mode_t before = ::umask(027);
  const bool written = WriteFileAtomic(at("new.dat"), "abc", 3);
  const bool copied = CopyFile(at("tool"), at("tool-copy"), true);
  const bool replaced = WriteFileAtomic(at("kept.dat"), "new", 3);
  auto stream = Stream::Open(at("streamed.dat"), u"wb");
  ::umask(before);
  ASSERT_TRUE(written && copied && replaced && stream != nullptr);
  stream->Close();
  // 0666 without the bits of 027 is 0640.
  EXPECT_EQ(mode("new.dat"), P::owner_read | P::owner_write | P::group_read);
  // A copy starts from its source's mode: 0777 without 027 is 0750, so the execute bits survive
  // for owner and group.
  EXPECT_EQ(mode("tool-copy"), P::owner_all | P::group_read | P::group_exec);
  EXPECT_EQ(mode("kept.dat"), P::owner_read | P::owner_write | P::others_read);
  EXPECT_EQ(mode("streamed.dat"), P::owner_read | P::owner_write | P::group_read);
  handset::testing::RemoveTree(dir);
}

// The path mixes the host's own separators with a final backslash, which must act as a separator:
// the file has to appear as f.txt inside dir, not as a name containing a backslash.
TEST(FileStoreHostMode, PathsAreHostPaths) {
  Device::Use({});
  fs::path dir = handset::testing::MakeTempDir("host-mode");
  std::u16string p = Utf8ToUtf16(dir.string()) + u"\\f.txt";
  auto w = Stream::Open(p, u"wb");
  ASSERT_NE(w, nullptr);
  w->Write("hi", 1, 2);
  w->Close();
  EXPECT_TRUE(fs::exists(dir / "f.txt"));
  EXPECT_EQ(GetFileAttributes(Utf8ToUtf16(dir.string())), kAttrDirectory);
  handset::testing::RemoveTree(dir);
}

}  // namespace
