// The buffered stream against a plain model of a file: every mix of reads, writes, seeks
// and single characters gives the bytes, positions and end flags the model gives, and
// the file holds the model's bytes afterwards. Also: files opened while their folder is
// enumerated.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "TempDevice.h"
#include "TestFiles.h"
#include "handset/FaultInjection.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace fs = std::filesystem;
using namespace handset;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file as the stream library defines it: bytes, a position, appends at the end.
struct Model {
  std::string bytes;
  size_t position = 0;
  bool append = false;

  std::string Read(size_t size, size_t count) {
    size_t want = size * count;
    size_t n = position < bytes.size() ? std::min(want, bytes.size() - position) : 0;
    std::string out = bytes.substr(std::min(position, bytes.size()), n);
    position += n;
    return out;
  }
  void Write(const std::string& data) {
    if (append) position = bytes.size();
    if (bytes.size() < position + data.size()) bytes.resize(position + data.size(), '\0');
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(position));
    position += data.size();
  }
};

class StreamModelTest : public ::testing::TestWithParam<const char16_t*> {
 protected:
  void SetUp() override {
    Device::Use({});
    dir_ = handset::testing::MakeTempDir("stream-model");
  }
  void TearDown() override {
    faults::Reset();
    handset::testing::RemoveTree(dir_);
  }
  fs::path dir_;
};

TEST_P(StreamModelTest, AgreesWithThePlainModelOverRandomOperations) {
  const std::u16string mode = GetParam();
  const fs::path file = dir_ / "f.bin";
  const auto initial = handset::testing::RandomBytes(10000, 7);
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    handset::testing::WriteBytes(file, initial);
    Model model;
    if (mode[0] != u'w') model.bytes.assign(initial.begin(), initial.end());
    model.append = mode[0] == u'a';
    auto stream = Stream::Open(Utf8ToUtf16(file.string()), mode);
    ASSERT_NE(stream, nullptr);
    std::mt19937 rng(seed);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    // Sizes around the stream's buffer and small samples, as the scanner reads them.
    const size_t sizes[] = {1, 3, 16, 100, 4095, 4096, 4097, 9000};
    for (int step = 0; step < 200; ++step) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
      switch (pick(7)) {
        case 0: {  // read whole elements
          size_t size = pick(3) == 0 ? 7 : 1, count = sizes[pick(8)];
          std::string expect = model.Read(size, count);
          std::string got(size * count, '\0');
          size_t elements = stream->Read(got.data(), size, count);
          EXPECT_EQ(elements, expect.size() / size);
          got.resize(expect.size());
          EXPECT_EQ(got, expect);
          EXPECT_EQ(stream->IsEof(), expect.size() < size * count);
          break;
        }
        case 1: {
          std::string data(sizes[pick(8)], '\0');
          for (char& c : data) c = static_cast<char>(rng());
          EXPECT_EQ(stream->Write(data.data(), 1, data.size()), data.size());
          model.Write(data);
          break;
        }
        case 2: {
          int origin = static_cast<int>(pick(3));
          int32_t offset = static_cast<int32_t>(pick(14000)) - 2000;
          int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(model.position)
                                                       : static_cast<int64_t>(model.bytes.size());
          bool valid = base + offset >= 0;
          EXPECT_EQ(stream->Seek(offset, origin), valid);
          if (valid) {
            model.position = static_cast<size_t>(base + offset);
            EXPECT_FALSE(stream->IsEof());
          }
          break;
        }
        case 3: {
          std::string expect = model.Read(1, 1);
          EXPECT_EQ(stream->GetChar(), expect.empty() ? -1 : static_cast<uint8_t>(expect[0]));
          break;
        }
        case 4: {
          int c = static_cast<int>(rng() & 0xFF);
          EXPECT_EQ(stream->PutChar(c), c);
          model.Write(std::string(1, static_cast<char>(c)));
          break;
        }
        case 5:
          EXPECT_TRUE(stream->Flush());
          break;
        default:
          EXPECT_EQ(stream->Tell(), static_cast<int32_t>(model.position));
          break;
      }
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(stream->GetError(), 0);
    EXPECT_TRUE(stream->Close());
    EXPECT_EQ(Slurp(file), model.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(ReadAndWriteModes, StreamModelTest, ::testing::Values(u"r+b", u"w+b", u"a+b"));

TEST(StreamTest, ReadOnlyAndWriteOnlyStreamsRefuseTheOtherDirection) {
  Device::Use({});
  fs::path dir = handset::testing::MakeTempDir("stream-direction");
  std::u16string path = Utf8ToUtf16((dir / "f").string());
  {
    auto w = Stream::Open(path, u"wb");
    ASSERT_NE(w, nullptr);
    char c;
    EXPECT_EQ(w->Read(&c, 1, 1), 0u);
    EXPECT_EQ(w->GetChar(), -1);
    EXPECT_NE(w->GetError(), 0);
    EXPECT_EQ(w->Write("abc", 1, 3), 3u);
  }
  {
    auto a = Stream::Open(path, u"ab");  // appending only: starts at the end
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Tell(), 3);
    EXPECT_EQ(a->Write("de", 2, 1), 1u);
    EXPECT_EQ(a->Tell(), 5);
  }
  auto r = Stream::Open(path, u"rb");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Write("x", 1, 1), 0u);
  EXPECT_EQ(r->PutChar('x'), -1);
  EXPECT_NE(r->GetError(), 0);
  ASSERT_TRUE(r->Seek(0, 2));
  EXPECT_EQ(r->Tell(), 5);
  // A partial element counts as none, but its bytes are read and the position moves.
  ASSERT_TRUE(r->Seek(1, 0));
  char four[4] = {};
  EXPECT_EQ(r->Read(four, 4, 2), 1u);
  EXPECT_EQ(std::string(four, 4), "bcde");
  EXPECT_TRUE(r->IsEof());
  r.reset();
  EXPECT_EQ(Slurp(dir / "f"), "abcde");
  handset::testing::RemoveTree(dir);
}

TEST(StreamTest, FaultHooksFailTheirCallsAndAFailedCloseIsReported) {
  Device::Use({});
  fs::path dir = handset::testing::MakeTempDir("stream-faults");
  std::u16string path = Utf8ToUtf16((dir / "f").string());
  faults::FailAfter(faults::HostCall::kFileOpen);
  EXPECT_EQ(Stream::Open(path, u"wb"), nullptr);
  auto w = Stream::Open(path, u"w+b");
  ASSERT_NE(w, nullptr);
  faults::FailAfter(faults::HostCall::kFileWrite, 1);
  EXPECT_EQ(w->Write("ab", 1, 2), 2u);
  EXPECT_EQ(w->Write("cd", 1, 2), 0u);
  EXPECT_EQ(w->PutChar('e'), 'e');
  ASSERT_TRUE(w->Seek(0, 0));
  faults::FailAfter(faults::HostCall::kFileRead);
  char got[3] = {};
  EXPECT_EQ(w->Read(got, 1, 3), 0u);
  EXPECT_EQ(w->Read(got, 1, 3), 3u);
  EXPECT_EQ(std::string(got, 3), "abe");
  faults::FailAfter(faults::HostCall::kFileClose);
  EXPECT_FALSE(w->Close());
  EXPECT_TRUE(w->Close());  // closed once only
  faults::Reset();
  // A stream that only read closes without the close hook.
  auto r = Stream::Open(path, u"rb");
  ASSERT_NE(r, nullptr);
  faults::FailAfter(faults::HostCall::kFileClose);
  EXPECT_TRUE(r->Close());
  faults::Reset();
  handset::testing::RemoveTree(dir);
}

// Files of a folder being listed open relative to it; what the resolver alone decides
// (links, letter case on a device) still comes out as the resolver decides it.
TEST(StreamTest, FilesOfAListedFolderOpenAsTheirWholePathWould) {
  handset::testing::TempDevice device("stream-listed");
  ASSERT_TRUE(device.Made());
  fs::path store = device.Store();
  fs::create_directories(store / "Docs");
  std::ofstream(store / "Docs" / "Plain.txt") << "plain";
  fs::path outside = device.HostFolder() / "outside.txt";
  std::ofstream(outside) << "outside";
  fs::create_symlink(outside, store / "Docs" / "away");
  std::ofstream(store / "inside.txt") << "inside";
  fs::create_symlink(store / "inside.txt", store / "Docs" / "near");

  auto read = [](const std::u16string& path) -> std::string {
    auto s = Stream::Open(path, u"rb");
    if (!s) return "(none)";
    char buf[32];
    size_t n = s->Read(buf, 1, sizeof buf);
    return std::string(buf, n);
  };
  const std::pair<std::u16string, std::string> cases[] = {
      {u"\\Docs\\Plain.txt", "plain"},
      {u"\\Docs\\PLAIN.TXT", "plain"},     // letter case: the resolver finds the entry
      {u"\\Docs\\away", "(none)"},         // a link out of the store is never followed
      {u"\\Docs\\near", "inside"},         // a link inside it is
      {u"\\Docs\\..", "(none)"},           // the parent is a folder, not a file
      {u"\\Docs\\missing", "(none)"},
  };
  for (const auto& [path, expect] : cases) EXPECT_EQ(read(path), expect) << Utf16ToUtf8(path);
  FindData entry;
  auto finder = FileFinder::First(u"\\Docs\\*.*", entry);
  ASSERT_NE(finder, nullptr);
  for (const auto& [path, expect] : cases) EXPECT_EQ(read(path), expect) << "listed: " << Utf16ToUtf8(path);
  {
    // A folder held open by a scope serves the same way; a missing one changes nothing.
    FolderScope scope(u"\\Docs");
    FolderScope missing(u"\\Nowhere");
    for (const auto& [path, expect] : cases) EXPECT_EQ(read(path), expect) << "scoped: " << Utf16ToUtf8(path);
  }
  // A file created while its folder is listed is made under its resolved name.
  auto w = Stream::Open(u"\\Docs\\plain.TXT", u"wb");
  ASSERT_NE(w, nullptr);
  w->Write("new", 1, 3);
  w.reset();
  EXPECT_EQ(Slurp(store / "Docs" / "Plain.txt"), "new");
  finder.reset();
}

}  // namespace
