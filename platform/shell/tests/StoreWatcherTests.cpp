// The store's changes as the shell reports them, on a real device folder.
#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "StoreWatcher.h"
#include "TempDevice.h"
#include "handset/FaultInjection.h"
#include "handset/FileStore.h"
#include "handset/Shell.h"
#include "handset/Text.h"

namespace handset::shell {
namespace {

namespace fs = std::filesystem;

class StoreWatcherTest : public testing::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    store_ = Device::Current()->Store();
    ASSERT_TRUE(watcher_.Start(store_));
  }
  // Everything reported until `count` changes came (or a generous time passed).
  std::vector<FileChange> Changes(size_t count) {
    std::vector<FileChange> all;
    for (int i = 0; i < 50 && all.size() < count; ++i) {
      pollfd p{watcher_.Fd(), POLLIN, 0};
      if (::poll(&p, 1, 100) > 0) {
        for (auto& c : watcher_.Read()) all.push_back(std::move(c));
      }
    }
    return all;
  }
  // The first change and whatever follows it within a short while.
  std::vector<FileChange> ChangesUntilQuiet() {
    std::vector<FileChange> all = Changes(1);
    for (pollfd p{watcher_.Fd(), POLLIN, 0}; ::poll(&p, 1, 300) > 0; p.revents = 0) {
      for (auto& c : watcher_.Read()) all.push_back(std::move(c));
    }
    return all;
  }
  static std::string Str(const FileChange& c) {
    std::string text = std::to_string(c.event);
    text += ' ';
    text += Utf16ToUtf8(c.item1);
    if (!c.item2.empty()) {
      text += ' ';
      text += Utf16ToUtf8(c.item2);
    }
    return text;
  }

  fs::path store_;
  StoreWatcher watcher_;
};

TEST_F(StoreWatcherTest, CreatedRenamedAndRemovedItemsAreReportedWithDevicePaths) {
  std::ofstream(store_ / "My Documents" / "a.txt") << "content";
  auto changes = Changes(1);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(Str(changes[0]), std::to_string(kShcneCreate) + " \\My Documents\\a.txt");

  // The temporary file of a copy moved into place: a rename from the old to the new name.
  std::ofstream(store_ / "Temp" / "x.tmp") << "payload";
  Changes(1);
  fs::rename(store_ / "Temp" / "x.tmp", store_ / "Windows" / "x.exe");
  changes = Changes(1);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(Str(changes[0]), std::to_string(kShcneRenameItem) + " \\Temp\\x.tmp \\Windows\\x.exe");

  // A new folder is watched at once: a file in it is reported too.
  fs::create_directory(store_ / "New");
  Changes(1);
  std::ofstream(store_ / "New" / "b.dat") << "b";
  changes = Changes(1);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(Str(changes[0]), std::to_string(kShcneCreate) + " \\New\\b.dat");

  fs::remove(store_ / "New" / "b.dat");
  changes = Changes(1);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].event, kShcneDelete);
}

TEST_F(StoreWatcherTest, AFileTheStoreWritesWholeShowsOnceUnderItsOwnName) {
  // The store writes under a temporary name and renames it into place; a watcher sees the
  // finished file created, never the temporary one.
  const std::string data = "whole content";
  struct Case {
    const char* what;
    std::function<bool()> act;
    std::string expected;
  };
  const Case cases[] = {
      {"a whole write", [&] { return WriteFileAtomic(u"\\My Documents\\w.exe", data.data(), data.size()); },
       std::to_string(kShcneCreate) + " \\My Documents\\w.exe"},
      {"a copy", [] { return CopyFile(u"\\My Documents\\w.exe", u"\\Windows\\c.exe", true); },
       std::to_string(kShcneCreate) + " \\Windows\\c.exe"},
      {"a copy over an existing file", [] { return CopyFile(u"\\My Documents\\w.exe", u"\\Windows\\c.exe", false); },
       std::to_string(kShcneCreate) + " \\Windows\\c.exe"},
      {"a move", [] { return MoveFile(u"\\Windows\\c.exe", u"\\Temp\\c.tmp"); },
       std::to_string(kShcneRenameItem) + " \\Windows\\c.exe \\Temp\\c.tmp"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.act()) << c.what;
    auto changes = ChangesUntilQuiet();
    ASSERT_EQ(changes.size(), 1u) << c.what << ": " << (changes.empty() ? "" : Str(changes[0]));
    EXPECT_EQ(Str(changes[0]), c.expected) << c.what;
    if (changes[0].event == kShcneCreate) {
      EXPECT_EQ(changes[0].attributes, kAttrArchive) << c.what;
    }
  }
  // The file store's temporary names, and names that only look a little like them.
  for (const char* name : {".w.exe.tmp0123456789abcdef", ".a.tmp1f"}) EXPECT_TRUE(StoreWatcher::IsAtomicWriteTemporary(name));
  for (const char* name : {"w.exe.tmp0123", ".tmp", ".w.tmp", ".w.tmpxyz", "x.tmp"})
    EXPECT_FALSE(StoreWatcher::IsAtomicWriteTemporary(name)) << name;
}

TEST_F(StoreWatcherTest, AFileWrittenAgainIsReportedAtEachCloseOfAWriter) {
  const fs::path file = store_ / "My Documents" / "late.exe";
  const std::string path = " \\My Documents\\late.exe";
  std::ofstream{file};  // made empty
  auto changes = ChangesUntilQuiet();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(Str(changes[0]), std::to_string(kShcneCreate) + path);

  std::ofstream(file, std::ios::app) << "filled later";
  changes = ChangesUntilQuiet();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(Str(changes[0]), std::to_string(kShcneUpdateItem) + path);
  EXPECT_EQ(changes[0].attributes, kAttrArchive);

  // Held open over several writes: reported once its writer closes it.
  {
    std::ofstream held(file, std::ios::trunc);
    for (int i = 0; i < 3; ++i) held << "part " << i << std::flush;
  }
  changes = ChangesUntilQuiet();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(Str(changes[0]), std::to_string(kShcneUpdateItem) + path);
}

TEST_F(StoreWatcherTest, LostChangesAreReportedOnceAndAFolderMadeMeanwhileIsWatched) {
  // Everything is queued before the watcher reads, so one read takes it and loses it.
  fs::create_directory(store_ / "Lost");
  std::ofstream(store_ / "Lost" / "a.exe") << "a";
  std::ofstream(store_ / "My Documents" / "b.exe") << "b";
  faults::FailAfter(faults::HostCall::kChangeQueue);
  auto changes = Changes(1);
  faults::Reset();
  ASSERT_EQ(changes.size(), 1u) << (changes.empty() ? "" : Str(changes.back()));
  EXPECT_EQ(Str(changes[0]), std::to_string(kShcneUpdateDir) + " \\");
  EXPECT_EQ(changes[0].attributes, kAttrDirectory);

  // The folder whose creation was lost is watched all the same.
  std::ofstream(store_ / "Lost" / "c.exe") << "c";
  changes = ChangesUntilQuiet();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(Str(changes[0]), std::to_string(kShcneCreate) + " \\Lost\\c.exe");
}

TEST_F(StoreWatcherTest, AFolderThatAppearsFilledHasItsFilesReported) {
  // Made and filled before the watcher looks: its files came before its watch.
  fs::create_directories(store_ / "New" / "deep");
  std::ofstream(store_ / "New" / "deep" / "a.exe") << "a";
  // Made outside the store and moved in whole.
  fs::create_directories(root_ / "outside" / "sub");
  std::ofstream(root_ / "outside" / "sub" / "b.exe") << "b";
  fs::rename(root_ / "outside", store_ / "In");
  std::set<std::string> seen;
  for (const FileChange& c : ChangesUntilQuiet()) seen.insert(Str(c));
  for (const std::string& expected :
       {std::to_string(kShcneMkdir) + " \\New", std::to_string(kShcneMkdir) + " \\New\\deep",
        std::to_string(kShcneCreate) + " \\New\\deep\\a.exe", std::to_string(kShcneMkdir) + " \\In",
        std::to_string(kShcneMkdir) + " \\In\\sub", std::to_string(kShcneCreate) + " \\In\\sub\\b.exe"})
    EXPECT_EQ(seen.count(expected), 1u) << expected;
  // The moved-in folder is watched too.
  std::ofstream(store_ / "In" / "sub" / "c.exe") << "c";
  auto changes = ChangesUntilQuiet();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(Str(changes[0]), std::to_string(kShcneCreate) + " \\In\\sub\\c.exe");
}

TEST_F(StoreWatcherTest, InsertingACardAddsTheDriveAndRemovingItRemovesIt) {
  EXPECT_TRUE(watcher_.CheckCard().empty());
  auto setCard = [&](const std::string& folder) {
    DeviceSettings settings = Device::Current()->Settings();
    settings.cardFolder = folder;
    if (!folder.empty()) fs::create_directories(folder);
    return Device::Current()->SaveSettings(settings);
  };
  ASSERT_TRUE(setCard((root_ / "card").string()));
  auto changes = watcher_.CheckCard();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].event, kShcneDriveAdd);
  EXPECT_EQ(changes[0].item1, u"\\Storage Card");
  EXPECT_TRUE(watcher_.CheckCard().empty()) << "reported once";

  // Another card in its place: the first one's removal, then the new one's addition.
  ASSERT_TRUE(setCard((root_ / "card2").string()));
  changes = watcher_.CheckCard();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].event, kShcneDriveRemoved);
  EXPECT_EQ(changes[1].event, kShcneDriveAdd);

  ASSERT_TRUE(setCard(""));
  changes = watcher_.CheckCard();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].event, kShcneDriveRemoved);
  EXPECT_EQ(changes[0].item1, u"\\Storage Card");
}

}  // namespace
}  // namespace handset::shell
