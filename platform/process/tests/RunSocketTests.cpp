// The run folder's sockets: listening replaces a dead one, connecting to nothing fails
// with its error, and the line framing keeps what follows a line and refuses what it cannot read.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "../RunSocket.h"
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
  EXPECT_EQ(st.st_mode & 077, 0u);  // no one else may connect

  int client = ConnectRunSocket(path);
  ASSERT_GE(client, 0);
  int served = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(served, 0);
  EXPECT_TRUE(PeerIsThisUser(served));
  ::close(served);
  ::close(client);
  ::close(listener);

  const std::filesystem::path tooLong = root_ / std::string(120, 'n');
  EXPECT_EQ(ListenRunSocket(tooLong, 4), -1);
  EXPECT_EQ(ListenRunSocket({}, 4), -1);
  error = 0;
  EXPECT_EQ(ConnectRunSocket(tooLong, &error), -1);
  EXPECT_EQ(error, kErrorPathNotFound);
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
