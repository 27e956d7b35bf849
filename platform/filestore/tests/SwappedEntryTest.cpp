// Files and folders swapped under a reader: removal only of the file that was read, and
// listings that stay inside the folder held open, on a device and on the host.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "TempDevice.h"
#include "TestFiles.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace fs = std::filesystem;
using namespace handset;

namespace {

// One tree for each case, on a device (paths below the store) or on the host (host paths).
class Tree {
 public:
  explicit Tree(bool onDevice) : onDevice_(onDevice) {
    if (onDevice_) {
      device_.emplace("swapped");
      root_ = device_->Store();
    } else {
      host_ = handset::testing::MakeTempDir("swapped");
      root_ = host_;
    }
  }
  ~Tree() {
    if (!onDevice_) {
      Device::Use({});
      handset::testing::RemoveTree(host_);
    }
  }
  bool Made() const { return !onDevice_ || device_->Made(); }
  fs::path Host(const std::string& rel) const { return root_ / rel; }
  // The path the file store is given for `rel`.
  std::u16string Path(const std::string& rel) const {
    std::u16string p = onDevice_ ? u"" : Utf8ToUtf16(root_.string());
    for (char c : "/" + rel) p += c == '/' ? u'\\' : static_cast<char16_t>(c);
    return p;
  }
  void Put(const std::string& rel, const std::string& content) const {
    fs::create_directories(Host(rel).parent_path());
    std::ofstream(Host(rel), std::ios::binary) << content;
  }
  // Renames the folder away and puts a link to `target` (relative to the folder's parent)
  // in its place.
  void SwapForLink(const std::string& folder, const std::string& target) const {
    fs::rename(Host(folder), Host(folder + ".old"));
    fs::create_directory_symlink(target, Host(folder));
  }

 private:
  bool onDevice_;
  std::optional<handset::testing::TempDevice> device_;
  fs::path host_;
  fs::path root_;
};

FileId IdOfRead(const std::u16string& path) {
  auto s = Stream::Open(path, u"rb");
  EXPECT_NE(s, nullptr);
  return s ? s->Id() : FileId{};
}

class SwappedEntryTest : public ::testing::TestWithParam<bool> {};

TEST_P(SwappedEntryTest, OnlyTheFileThatWasReadIsDeleted) {
  struct Case {
    const char* what;
    std::function<void(const Tree&)> after;  // what happens between the read and the removal
    bool deleted;
    uint32_t error;
  } cases[] = {
      {"unchanged", [](const Tree&) {}, true, 0},
      {"another file renamed over it",
       [](const Tree& t) {
         t.Put("d/new", "other");
         fs::rename(t.Host("d/new"), t.Host("d/x"));
       },
       false, kErrorFileInvalid},
      {"a link to another file in its place",
       [](const Tree& t) {
         fs::remove(t.Host("d/x"));
         fs::create_symlink("../victim", t.Host("d/x"));
       },
       false, kErrorFileInvalid},
      {"its folder swapped for a link to a folder with the same name in it",
       [](const Tree& t) { t.SwapForLink("d", "v"); }, false, kErrorFileInvalid},
      {"gone", [](const Tree& t) { fs::remove(t.Host("d/x")); }, false, kErrorFileNotFound},
      {"made read-only", [](const Tree& t) { fs::permissions(t.Host("d/x"), fs::perms::owner_read); }, false,
       kErrorAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t(GetParam());
    ASSERT_TRUE(t.Made());
    t.Put("d/x", "read");
    t.Put("victim", "victim");
    t.Put("v/x", "victim");
    FileId id = IdOfRead(t.Path("d/x"));
    c.after(t);
    SetLastError(0);
    EXPECT_EQ(DeleteFileIfSame(t.Path("d/x"), id), c.deleted);
    if (!c.deleted) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_TRUE(fs::exists(t.Host("victim")));
    EXPECT_TRUE(fs::exists(t.Host("v/x")));
    EXPECT_EQ(fs::exists(fs::symlink_status(t.Host("d/x"))), !c.deleted && c.error != kErrorFileNotFound);
  }
  Tree t(GetParam());
  t.Put("d/x", "read");
  EXPECT_FALSE(DeleteFileIfSame(t.Path("d/x"), FileId{}));  // an identity never taken
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  EXPECT_TRUE(fs::exists(t.Host("d/x")));
}

// Copy and move keep to the same rule: only the file that was read is copied or moved, and
// a copy of a runnable file runs too; neither replaces a target that is there.
TEST_P(SwappedEntryTest, OnlyTheFileThatWasReadIsCopiedOrMoved) {
  struct Case {
    const char* what;
    std::function<void(const Tree&)> after;
    uint32_t error;  // 0: copied and moved
  } cases[] = {
      {"unchanged", [](const Tree&) {}, 0},
      {"another file renamed over it",
       [](const Tree& t) {
         t.Put("d/new", "other");
         fs::rename(t.Host("d/new"), t.Host("d/x"));
       },
       kErrorFileInvalid},
      {"a link to another file in its place",
       [](const Tree& t) {
         fs::remove(t.Host("d/x"));
         fs::create_symlink("../victim", t.Host("d/x"));
       },
       kErrorFileInvalid},
      {"its folder swapped for a link to a folder with the same name in it",
       [](const Tree& t) { t.SwapForLink("d", "v"); }, kErrorFileInvalid},
      {"gone", [](const Tree& t) { fs::remove(t.Host("d/x")); }, kErrorFileNotFound},
  };
  for (bool move : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(move ? "move, " : "copy, ") + c.what);
      Tree t(GetParam());
      ASSERT_TRUE(t.Made());
      t.Put("d/x", "read");
      t.Put("victim", "victim");
      t.Put("v/x", "victim");
      t.Put("out/keep", "kept");
      fs::permissions(t.Host("d/x"), fs::perms::owner_exec, fs::perm_options::add);
      FileId id = IdOfRead(t.Path("d/x"));
      c.after(t);
      SetLastError(0);
      const bool done = move ? MoveFileIfSame(t.Path("d/x"), id, t.Path("out/y"))
                             : CopyFileIfSame(t.Path("d/x"), id, t.Path("out/y"), true);
      EXPECT_EQ(done, c.error == 0);
      if (!done) {
        EXPECT_EQ(GetLastError(), c.error);
      }
      EXPECT_EQ(handset::testing::ReadWhole(t.Host("victim")), "victim");
      EXPECT_EQ(handset::testing::ReadWhole(t.Host("v/x")), "victim");
      if (c.error != 0) {
        EXPECT_FALSE(fs::exists(t.Host("out/y")));
        continue;
      }
      EXPECT_EQ(handset::testing::ReadWhole(t.Host("out/y")), "read");
      EXPECT_NE(fs::status(t.Host("out/y")).permissions() & fs::perms::owner_exec, fs::perms::none);
      EXPECT_EQ(fs::exists(t.Host("d/x")), !move);
      if (move) {
        FileId there;
        ASSERT_TRUE(GetFileId(t.Path("out/y"), there));
        EXPECT_TRUE(there.SameAs(id));
      }
      // A target that is there stays as it is.
      t.Put("d/z", "second");
      FileId second = IdOfRead(t.Path("d/z"));
      EXPECT_FALSE(move ? MoveFileIfSame(t.Path("d/z"), second, t.Path("out/keep"))
                        : CopyFileIfSame(t.Path("d/z"), second, t.Path("out/keep"), true));
      EXPECT_EQ(GetLastError(), move ? kErrorAlreadyExists : kErrorFileExists);
      EXPECT_EQ(handset::testing::ReadWhole(t.Host("out/keep")), "kept");
      EXPECT_TRUE(fs::exists(t.Host("d/z")));
    }
  }
}

// A walk lists tree, enters a and reads its files; meanwhile a is renamed and a link to
// victims, whose files have the same names, is put in its place, and b too.
TEST_P(SwappedEntryTest, AListedFolderSwappedForALinkKeepsTheWalkInsideIt) {
  Tree t(GetParam());
  ASSERT_TRUE(t.Made());
  for (const char* name : {"a/f1", "a/f2", "b/f1", "c/f1", "victims/f1", "victims/f2"}) t.Put(name, name);
  FindData entry;
  auto tree = FileFinder::First(t.Path("*.*"), entry, FindDetail::kKindOnly);
  ASSERT_NE(tree, nullptr);
  // The kvscan way of taking work to another thread: the folder's identity at listing.
  FileId cListed;
  ASSERT_TRUE(GetFileId(t.Path("c"), cListed));
  {
    auto a = FileFinder::First(t.Path("a\\*.*"), entry);
    ASSERT_NE(a, nullptr);
    FileId f1 = IdOfRead(t.Path("a\\f1"));
    FileId f2 = IdOfRead(t.Path("a\\f2"));
    t.SwapForLink("a", "victims");
    EXPECT_TRUE(DeleteFileIfSame(t.Path("a\\f1"), f1));
    EXPECT_TRUE(DeleteFileIfSame(t.Path("a\\f2"), f2));
    EXPECT_FALSE(fs::exists(t.Host("a.old/f1")));
    EXPECT_FALSE(fs::exists(t.Host("a.old/f2")));
    // The finder on the held folder lists it, not what its path leads to now.
    auto again = FileFinder::First(t.Path("a\\*.*"), entry);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(GetLastError(), kErrorNoMoreFiles);
  }
  EXPECT_TRUE(fs::exists(t.Host("victims/f1")));
  EXPECT_TRUE(fs::exists(t.Host("victims/f2")));

  // b was listed as a folder; swapped for a link, it is not entered.
  t.SwapForLink("b", "victims");
  EXPECT_EQ(FileFinder::First(t.Path("b\\*.*"), entry), nullptr);
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  auto moved = FileFinder::First(t.Path("b.old\\*.*"), entry);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(Utf16ToUtf8(entry.name), "f1");
  moved.reset();

  // c is swapped after it was listed: held again by its path, it is another folder.
  t.SwapForLink("c", "victims");
  tree.reset();
  FolderScope c(t.Path("c"));
  EXPECT_TRUE(c.Id().known);
  EXPECT_FALSE(c.Id().SameAs(cListed));
  FolderScope cOld(t.Path("c.old"));
  EXPECT_TRUE(cOld.Id().SameAs(cListed));
}

INSTANTIATE_TEST_SUITE_P(DeviceAndHost, SwappedEntryTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Device" : "Host"; });

// On a device a listed folder is entered without regard to letter case, as any path is.
TEST(SwappedEntryDeviceTest, AFolderOfTheListingIsFoundWithoutRegardToCase) {
  handset::testing::TempDevice device("swapcase");
  ASSERT_TRUE(device.Made());
  device.Put("Docs/Inner/f", "f");
  FindData entry;
  auto docs = FileFinder::First(u"\\Docs\\*.*", entry);
  ASSERT_NE(docs, nullptr);
  auto inner = FileFinder::First(u"\\Docs\\INNER\\*.*", entry);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(Utf16ToUtf8(entry.name), "f");
  FileId id = IdOfRead(u"\\Docs\\INNER\\F");
  EXPECT_TRUE(DeleteFileIfSame(u"\\Docs\\INNER\\F", id));
  EXPECT_FALSE(fs::exists(device.Store() / "Docs/Inner/f"));
}

}  // namespace
