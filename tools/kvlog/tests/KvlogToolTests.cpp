// kvlog run against real log files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "handset/Text.h"

namespace {

namespace fs = std::filesystem;

int RunKvlog(const std::string& args, std::string* out) {
  FILE* p = popen((std::string(HANDSET_BIN_DIR) + "/kvlog " + args).c_str(), "r");
  if (p == nullptr) return -1;
  char buf[4096];
  size_t n;
  out->clear();
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
  const fs::path dir = fs::temp_directory_path() / ("kvlogtool-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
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
  fs::remove_all(dir);
}

}  // namespace
