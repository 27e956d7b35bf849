// The store's changes as the shell reports them, on a real device folder.
#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "StoreWatcher.h"
#include "handset/Device.h"
#include "handset/Shell.h"
#include "handset/Text.h"

namespace handset::shell {
namespace {

namespace fs = std::filesystem;

class StoreWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("storewatch-" + std::to_string(std::random_device{}()));
    ASSERT_TRUE(Device::Create(root_));
    Device::Use(root_);
    store_ = Device::Current()->Store();
    ASSERT_TRUE(watcher_.Start(store_));
  }
  void TearDown() override {
    Device::Use({});
    fs::remove_all(root_);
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
  static std::string Str(const FileChange& c) {
    return std::to_string(c.event) + " " + Utf16ToUtf8(c.item1) + (c.item2.empty() ? "" : " " + Utf16ToUtf8(c.item2));
  }

  fs::path root_;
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

TEST_F(StoreWatcherTest, InsertingACardAddsTheDrive) {
  EXPECT_TRUE(watcher_.CheckCard().empty());
  DeviceSettings settings = Device::Current()->Settings();
  settings.cardFolder = (root_ / "card").string();
  fs::create_directories(settings.cardFolder);
  ASSERT_TRUE(Device::Current()->SaveSettings(settings));
  auto changes = watcher_.CheckCard();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].event, kShcneDriveAdd);
  EXPECT_EQ(changes[0].item1, u"\\Storage Card");
  EXPECT_TRUE(watcher_.CheckCard().empty()) << "reported once";
}

}  // namespace
}  // namespace handset::shell
