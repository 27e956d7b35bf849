// The progress bar's position across the files of a set.
#include <gtest/gtest.h>

#include "DownloadWorker.h"

namespace {

TEST(DownloadProgress, RisesThroughEachFilesShareAndEndsAtExactly100) {
  DownloadItem item;
  item.total = 2;
  item.index = 0;
  item.length = 10 * 1024;
  EXPECT_EQ(ProgressAfterPiece(item, 1, false), 13);   // 9 + 45.5 * 1/10
  EXPECT_EQ(ProgressAfterPiece(item, 10, false), 54);  // the whole first share
  // A piece past the whole kilobytes, or a file under one kilobyte, stays in its share.
  EXPECT_EQ(ProgressAfterPiece(item, 11, true), 54);
  item.length = 100;
  EXPECT_EQ(ProgressAfterPiece(item, 1, true), 54);
  item.index = 1;
  item.length = 2500;
  EXPECT_EQ(ProgressAfterPiece(item, 1, false), 77);
  EXPECT_EQ(ProgressAfterPiece(item, 2, false), 100);
  // The short last piece of the last file is exactly 100.
  EXPECT_EQ(ProgressAfterPiece(item, 3, true), 100);
  item.total = 3;
  item.index = 2;
  item.length = 3 * 1024;
  EXPECT_EQ(ProgressAfterPiece(item, 2, false), 89);
  EXPECT_EQ(ProgressAfterPiece(item, 3, false), 100);
}

}  // namespace
