// The file object over host files: results of every slot, open and empty objects.
#include <gtest/gtest.h>
#include "handset/Process.h"

#include <filesystem>
#include <fstream>

#include "CIOFile.h"
#include "TestFiles.h"
#include "handset/FaultInjection.h"
#include "handset/Text.h"

namespace fs = std::filesystem;

namespace {

using handset::testing::RemoveTree;

// Exercises a stream-backed file object on real files in a temporary directory and compares its
// results with literal values. Setup makes the directory; Put seeds a file and returns the UTF-16
// path that Open takes, and Slurp reads raw bytes back after the object has closed. Teardown
// clears injected faults before removing the tree. A second, in-memory subclass of the base class
// checks the inherited PutChar, which hands its byte to the virtual Write.
class CIOFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = handset::testing::MakeTempDir("ciofile");
  }
  void TearDown() override {
    // The fault settings live outside the fixture, so a failure armed in one test could otherwise
    // still be armed in the next.
    handset::faults::Reset();
    RemoveTree(dir_);
  }
  std::u16string Put(const std::string& name, const std::string& content) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is handed out.
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return Path(name);
  }
  std::u16string Path(const std::string& name) { return handset::Utf8ToUtf16((dir_ / name).string()); }
  std::string Slurp(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

// Writes through the base class's PutChar, recording what reached Write.
class CountingFile : public CFileObject {
 public:
  bool Close() override { return true; }
  unsigned Read(void*, unsigned, unsigned) override { return 0; }
  unsigned Write(const void* buffer, unsigned size, unsigned count) override {
    lastSize = size;
    lastCount = count;
    // Bytes are recorded before accept is consulted, so a refused write still appears in written.
    written += std::string(static_cast<const char*>(buffer), size * count);
    return accept ? count : 0;
  }
  bool Seek(int32_t, int) override { return false; }
  int32_t Tell() override { return 0; }
  int32_t GetLength() override { return -1; }
  bool Flush() override { return false; }
  bool IsEof() override { return true; }
  int GetError() override { return -1; }
  int GetChar() override { return -1; }
  unsigned lastSize = 0, lastCount = 0;
  bool accept = true;
  std::string written;
};

TEST_F(CIOFileTest, EmptyObjectNeverReachesAStream) {
  CIOFile f;
  char buf[4] = {};
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.GetLength(), -1);
  EXPECT_EQ(f.Tell(), 0);  // 0, not -1
  EXPECT_TRUE(f.IsEof());
  EXPECT_EQ(f.GetError(), -1);
  EXPECT_EQ(f.GetChar(), -1);
  EXPECT_FALSE(f.PutChar('x'));
  EXPECT_EQ(f.Read(buf, 1, 4), 0u);
  EXPECT_EQ(f.Write(buf, 1, 4), 0u);
  EXPECT_FALSE(f.Seek(0, 0));
  EXPECT_FALSE(f.Flush());
  EXPECT_TRUE(f.Close());
}

TEST_F(CIOFileTest, OpenFailsOnMissingFileAndOnSecondOpen) {
  CIOFile f;
  EXPECT_FALSE(f.Open(Path("missing"), u"r"));
  EXPECT_FALSE(f.IsOpen());
  std::u16string a = Put("a", "AAAA");
  std::u16string b = Put("b", "BB");
  ASSERT_TRUE(f.Open(a, u"r"));
  EXPECT_FALSE(f.Open(b, u"r"));  // the first stream stays attached
  // Length 4 and 'A' can come only from file a; b holds two bytes and starts with 'B'.
  EXPECT_EQ(f.GetLength(), 4);
  EXPECT_EQ(f.GetChar(), 'A');
  EXPECT_TRUE(f.Close());
  EXPECT_TRUE(f.Close());  // the second close does nothing
  EXPECT_TRUE(f.Open(b, u"r"));
  EXPECT_EQ(f.GetLength(), 2);
}

TEST_F(CIOFileTest, LengthKeepsPositionAndEmptyFileIsZero) {
  CIOFile f;
  ASSERT_TRUE(f.Open(Put("empty", ""), u"r"));
  EXPECT_EQ(f.GetLength(), 0);
  f.Close();
  ASSERT_TRUE(f.Open(Put("ten", "0123456789"), u"r"));
  ASSERT_TRUE(f.Seek(3, 0));
  EXPECT_EQ(f.GetLength(), 10);
  EXPECT_EQ(f.Tell(), 3);
  EXPECT_EQ(f.GetChar(), '3');
}

TEST_F(CIOFileTest, ReadCountsWholeElementsOnly) {
  CIOFile f;
  ASSERT_TRUE(f.Open(Put("twenty", std::string(20, 'z')), u"r"));
  char buf[24] = {};
  EXPECT_EQ(f.Read(buf, 24, 1), 0u);  // 20 bytes arrive, no whole element
  EXPECT_EQ(buf[19], 'z');
  ASSERT_TRUE(f.Seek(0, 0));
  // Counted in elements of one byte, the same 20 bytes give 20. Asking for 24 runs into the end,
  // which is what makes IsEof true below.
  EXPECT_EQ(f.Read(buf, 1, 24), 20u);
  EXPECT_TRUE(f.IsEof());
  EXPECT_EQ(f.GetChar(), -1);
}

TEST_F(CIOFileTest, SeekPastEndSucceedsBeforeStartFails) {
  CIOFile f;
  ASSERT_TRUE(f.Open(Put("s", "abcdef"), u"r"));
  struct Case {
    int32_t offset;
    int origin;
    bool ok;
    int32_t position;  // after the seek
  } cases[] = {
      {2, 0, true, 2}, {1, 1, true, 3}, {-1, 2, true, 5}, {100, 0, true, 100},
      {-200, 1, false, 100}, {-7, 2, false, 100}, {-1, 0, false, 100}, {0, 0, true, 0},
  };
  // The cases share one stream, so their order matters. {1, 1} starts from the 2 left by the first
  // case and gives 3; {-1, 2} gives 6 - 1 = 5. The three failing cases aim at -100, -1 and -1, and
  // the position stays at 100.
  for (const Case& c : cases) {
    EXPECT_EQ(f.Seek(c.offset, c.origin), c.ok) << c.offset << "/" << c.origin;
    EXPECT_EQ(f.Tell(), c.position) << c.offset << "/" << c.origin;
  }
}

TEST_F(CIOFileTest, ModeRIsByteExact) {
  // The literal is split because "\x1ac" would read c as a further hex digit. The explicit length
  // 9 keeps the bytes from the embedded zero onwards.
  std::string bytes("a\r\nb\x1a" "c\n\0d", 9);
  CIOFile f;
  ASSERT_TRUE(f.Open(Put("bin", bytes), u"r"));
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, 1, sizeof buf), bytes.size());
  EXPECT_EQ(std::string(buf, bytes.size()), bytes);
}

TEST_F(CIOFileTest, WritesPutCharAndFlushReachTheFile) {
  {
    CIOFile f;
    ASSERT_TRUE(f.Open(Path("w"), u"w+b"));
    EXPECT_EQ(f.Write("hello", 1, 5), 5u);
    EXPECT_TRUE(f.PutChar('!'));
    EXPECT_TRUE(f.PutChar('\xff'));  // a byte above 127 is reported back as written
    EXPECT_TRUE(f.Flush());
    // Five bytes from Write and two from PutChar.
    EXPECT_EQ(f.GetLength(), 7);
    EXPECT_EQ(f.GetError(), 0);
  }  // the destructor closes
  EXPECT_EQ(Slurp("w"), "hello!\xff");
}

TEST_F(CIOFileTest, FailedCloseStillEmptiesTheObject) {
  CIOFile f;
  ASSERT_TRUE(f.Open(Path("c"), u"wb"));
  f.Write("data", 1, 4);
  handset::faults::FailAfter(handset::faults::HostCall::kFileClose);
  EXPECT_FALSE(f.Close());
  EXPECT_FALSE(f.IsOpen());
  // The failed close already detached the stream, so this one finds an empty object and succeeds.
  EXPECT_TRUE(f.Close());
}

TEST(CFileObjectTest, BasePutCharWritesOneElementOfOneByte) {
  CountingFile f;
  // The qualified name picks the base version of PutChar, but the Write it calls is still
  // dispatched to CountingFile.
  EXPECT_TRUE(f.CFileObject::PutChar('q'));
  EXPECT_EQ(f.lastSize, 1u);
  EXPECT_EQ(f.lastCount, 1u);
  EXPECT_EQ(f.written, "q");
  f.accept = false;
  EXPECT_FALSE(f.PutChar('r'));  // not overridden: goes through Write, which refused
}

}  // namespace
