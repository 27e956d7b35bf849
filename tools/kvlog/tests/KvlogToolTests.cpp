// kvlog run against real log files.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Sanitizers.h"
#include "HostTool.h"
#include "handset/Text.h"

namespace {

namespace fs = std::filesystem;

int RunKvlog(const std::string& args, std::string* out) {
  handset::testing::ToolResult r = handset::testing::RunShell(handset::testing::ToolPath("kvlog") + " " + args);
  *out = r.out;
  return r.exitCode;
}

std::string Entry(const std::string& d, const std::string& t, const std::string& e) {
  std::string b;
  for (const std::string* s : {&d, &t, &e}) {
    b += static_cast<char>(s->size() & 0xFF);
    b += static_cast<char>(s->size() >> 8);
    b += *s;
  }
  return b;
}

TEST(KvlogToolTest, PrintsEntriesAsTabSeparatedUtf8) {
  const fs::path dir = handset::testing::MakeTempDir("kvlogtool");
  const std::string scan = handset::WideToAnsi(u"手动扫描");
  const std::string good = std::string("\x03\0\0\0", 4) + Entry("2006-12-5", "9:5:0", scan) +
                           Entry("2006-12-5", "9:6:1", "Worm.A,\\a\tb.exe,ok") +
                           Entry("2006-12-5", "9:7:2", "\x1B]0;x\x07\x1B[2J.exe");
  std::ofstream(dir / "KVS.Log", std::ios::binary) << good;
  std::ofstream(dir / "cut.Log", std::ios::binary) << good.substr(0, good.size() - 4);
  std::ofstream(dir / "empty.Log", std::ios::binary);

  std::string out;
  EXPECT_EQ(RunKvlog((dir / "KVS.Log").string(), &out), 0);
  EXPECT_EQ(out, "2006-12-5\t9:5:0\t手动扫描\n2006-12-5\t9:6:1\tWorm.A,\\a b.exe,ok\n"
                 "2006-12-5\t9:7:2\t\\x1b]0;x\\x07\\x1b[2J.exe\n");
  EXPECT_EQ(RunKvlog((dir / "cut.Log").string() + " 2>/dev/null", &out), 1);
  EXPECT_EQ(out, "2006-12-5\t9:5:0\t手动扫描\n2006-12-5\t9:6:1\tWorm.A,\\a b.exe,ok\n");
  EXPECT_EQ(RunKvlog((dir / "empty.Log").string(), &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(RunKvlog((dir / "missing.Log").string() + " 2>/dev/null", &out), 2);
  EXPECT_EQ(RunKvlog(dir.string() + " 2>/dev/null", &out), 2);  // a folder is no file
  EXPECT_EQ(RunKvlog("2>/dev/null", &out), 2);
  handset::testing::RemoveTree(dir);
}

// kvlog on `log` with its address space limited to `limit` bytes (exit code -1 when it did
// not exit, as when it aborts).
handset::testing::ToolResult RunKvlogLimited(const fs::path& log, rlim_t limit) {
  return handset::testing::RunTool("kvlog", {log.string()}, {}, limit);
}

using handset::testing::kSanitized;

// A log of a million empty entries: 6 MB on disk, where a copy of 576-byte records would
// take over half a gigabyte. kvlog stays within a small multiple of the file, and when
// even that is lacking it says so and exits 2 instead of aborting.
TEST(KvlogToolTest, MemoryFollowsTheFileAndRunningOutIsAnError) {
  if (kSanitized) GTEST_SKIP() << "address-space limits do not apply under a sanitizer";
  const fs::path dir = handset::testing::MakeTempDir("kvlogtool");
  const uint32_t entries = 1000000;
  std::string image(4 + 6 * static_cast<size_t>(entries), '\0');
  for (int i = 0; i < 4; ++i) image[static_cast<size_t>(i)] = static_cast<char>(entries >> (8 * i));
  std::ofstream(dir / "big.Log", std::ios::binary) << image;
  std::ofstream(dir / "small.Log", std::ios::binary) << std::string("\0\0\0\0", 4);

  // The least address space in which kvlog reads a log of no entries, to 1 MB.
  rlim_t low = rlim_t{4} << 20, high = rlim_t{1} << 30;
  ASSERT_EQ(RunKvlogLimited(dir / "small.Log", high).exitCode, 0);
  while (high - low > (rlim_t{1} << 20)) {
    rlim_t middle = low + (high - low) / 2;
    (RunKvlogLimited(dir / "small.Log", middle).exitCode == 0 ? high : low) = middle;
  }

  handset::testing::ToolResult read = RunKvlogLimited(dir / "big.Log", high + (rlim_t{64} << 20));
  EXPECT_EQ(read.exitCode, 0);
  std::istringstream lines(read.out);
  size_t count = 0;
  for (std::string line; std::getline(lines, line);) count += line == "\t\t" ? 1 : 0;
  EXPECT_EQ(count, entries);

  handset::testing::ToolResult lacking = RunKvlogLimited(dir / "big.Log", high + (rlim_t{2} << 20));
  EXPECT_EQ(lacking.exitCode, 2);
  EXPECT_NE(lacking.err.find("not enough memory"), std::string::npos) << lacking.err;
  handset::testing::RemoveTree(dir);
}

}  // namespace
