// The run folder's sockets: listening replaces a dead one, connecting to nothing fails
// with its error, and the line framing keeps what follows a line and refuses what it cannot read.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <string>

#include "handset/internal/RunSocket.h"
#include "TempDevice.h"
#include "handset/Errors.h"

namespace handset::testing {
namespace {

using RunSocketTest = DeviceTest;

TEST_F(RunSocketTest, AListenerReplacesALeftSocketAndOnlyThisUserGetsIn) {
  std::filesystem::path path = RunSocketPath("test.sock");
  ASSERT_EQ(path, root_ / "run" / "test.sock");

  uint32_t error = 0;
  EXPECT_EQ(ConnectRunSocket(path, &error), -1);
  EXPECT_EQ(error, kErrorPathNotFound);
  // What a listener that died leaves behind: a file at the socket's path.
  std::ofstream(path) << "left";
  int listener = ListenRunSocket(path, 4);
  ASSERT_GE(listener, 0);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // no one else may connect
  EXPECT_FALSE(RunSocketAnswers(root_ / "run" / "none.sock"));
  EXPECT_TRUE(RunSocketAnswers(path));
  // What the probe left waiting is taken; the listener blocks, the connection is as asked.
  bool refused = true;
  int probed = AcceptRunSocket(listener, SocketMode::kNonBlocking, &refused);
  ASSERT_GE(probed, 0);
  EXPECT_FALSE(refused);
  EXPECT_NE(::fcntl(probed, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(::fcntl(listener, F_GETFL) & O_NONBLOCK, 0);
  ::close(probed);

  int client = ConnectRunSocket(path);
  ASSERT_GE(client, 0);
  int served = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(served, 0);
  EXPECT_TRUE(PeerIsThisUser(served));
  ::close(served);
  ::close(client);
  ::close(listener);

  const std::filesystem::path tooLong = root_ / std::string(120, 'n');
  errno = 0;
  EXPECT_EQ(ListenRunSocket(tooLong, 4), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(ListenRunSocket({}, 4), -1);
  error = 0;
  EXPECT_EQ(ConnectRunSocket(tooLong, &error), -1);
  EXPECT_EQ(error, kErrorPathNotFound);
}

TEST_F(RunSocketTest, ANonBlockingListenerSaysAtOnceThatNoOneWaits) {
  std::filesystem::path path = RunSocketPath("quiet.sock");
  int listener = ListenRunSocket(path, 4, SocketMode::kNonBlocking);
  ASSERT_GE(listener, 0);
  EXPECT_NE(::fcntl(listener, F_GETFL) & O_NONBLOCK, 0);
  bool refused = true;
  errno = 0;
  EXPECT_EQ(AcceptRunSocket(listener, SocketMode::kNonBlocking, &refused), -1);
  EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
  EXPECT_FALSE(refused);  // nothing waited: the caller stops rather than trying the next

  int client = ConnectRunSocket(path);
  ASSERT_GE(client, 0);
  int served = AcceptRunSocket(listener, SocketMode::kBlocking);
  ASSERT_GE(served, 0);
  EXPECT_EQ(::fcntl(served, F_GETFL) & O_NONBLOCK, 0);
  ::close(served);
  ::close(client);
  ::close(listener);
}

// What a non-blocking reader hands out of its own buffer, and what it leaves there.
TEST(JsonLineReaderTest, TakingObjectLinesDropsOtherLinesAndKeepsALineStillComing) {
  struct Case {
    const char* buffer;
    std::optional<long long> taken;  // the "n" of the object taken, none when nothing is
    const char* left;
  };
  const Case cases[] = {
      {"", std::nullopt, ""},
      {"{\"n\":1}", std::nullopt, "{\"n\":1}"},  // no line's end yet
      {"{\"n\":1}\n{\"n\":2", 1, "{\"n\":2"},
      {"not json\n[1,2]\n7\n{\"n\":3}\nrest", 3, "rest"},
      {"{\"n\":\n\n", std::nullopt, ""},  // only lines that are dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffer);
    std::string buffer = c.buffer;
    std::optional<JsonValue> taken = TakeJsonObjectLine(buffer);
    ASSERT_EQ(taken.has_value(), c.taken.has_value());
    if (taken) {
      EXPECT_EQ((*taken)["n"].AsInt(), *c.taken);
    }
    EXPECT_EQ(buffer, c.left);
  }
  EXPECT_FALSE(LineTooLong(std::string(64, 'x'), 64));
  EXPECT_TRUE(LineTooLong(std::string(65, 'x'), 64));
  EXPECT_FALSE(LineTooLong(std::string(100, 'x') + "\n", 64));  // a whole line can still be taken
}

TEST(JsonLineReaderTest, AReaderThatSkipsOtherLinesReadsOnToTheNextObject) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  const std::string lines = "{\"n\":\n[1]\n\n{\"n\":4}\n";
  ASSERT_EQ(::write(ends[0], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  JsonLineReader reader(ends[1], 64, OtherLines::kAreSkipped);
  std::optional<JsonValue> line = reader.Next(1000);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ((*line)["n"].AsInt(), 4);
  const std::string endless(200, 'x');  // an overlong line still ends the reading
  ASSERT_EQ(::write(ends[0], endless.data(), endless.size()), static_cast<ssize_t>(endless.size()));
  EXPECT_FALSE(reader.Next(1000).has_value());
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(JsonLineReaderTest, LinesComeOneByOneAndWhatCannotBeReadEndsTheReading) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  JsonValue first = JsonValue::Object();
  first["n"] = 1;
  JsonValue second = JsonValue::Object();
  second["n"] = 2;
  // Two lines in one write: the second waits in the reader for the next call.
  std::string both = first.Serialize() + "\n" + second.Serialize() + "\n";
  ASSERT_EQ(::write(ends[0], both.data(), both.size()), static_cast<ssize_t>(both.size()));
  JsonLineReader reader(ends[1], 64);
  std::optional<JsonValue> line = reader.Next(1000);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ((*line)["n"].AsInt(), 1);
  line = reader.Next(0);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ((*line)["n"].AsInt(), 2);
  EXPECT_FALSE(reader.Next(50).has_value());  // nothing more within the time

  ASSERT_TRUE(WriteJsonLine(ends[0], first));
  EXPECT_EQ((*reader.Next(1000))["n"].AsInt(), 1);
  const std::string notJson = "{\"n\":\n";
  ASSERT_EQ(::write(ends[0], notJson.data(), notJson.size()), static_cast<ssize_t>(notJson.size()));
  EXPECT_FALSE(reader.Next(1000).has_value());
  const std::string endless(200, 'x');  // longer than the reader's limit, without a line feed
  ASSERT_EQ(::write(ends[0], endless.data(), endless.size()), static_cast<ssize_t>(endless.size()));
  EXPECT_FALSE(JsonLineReader(ends[1], 64).Next(1000).has_value());

  ::close(ends[0]);
  EXPECT_FALSE(reader.Next(1000).has_value());  // the peer closed
  EXPECT_FALSE(WriteJsonLine(ends[1], first));
  ::close(ends[1]);
}

}  // namespace
}  // namespace handset::testing
