// The shell's server on a temporary device, with clients that misbehave: programs that
// never read, page clients that never finish their request or never take the answer.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "handset/internal/RunSocket.h"
#include "handset/internal/protocol/ShellProtocol.h"
#include "ShellServer.h"
#include "TempDevice.h"
#include "handset/Shell.h"

namespace handset::shell {
namespace {

namespace fs = std::filesystem;
namespace p = protocol::shell;
using namespace std::chrono_literals;

// One end of a connection to the shell: the programs' socket, or the page's.
class Client {
 public:
  explicit Client(int fd) : fd_(fd) {}
  Client(Client&& other) noexcept : fd_(other.fd_), in_(std::move(other.in_)) { other.fd_ = -1; }
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  static Client Program() { return Client(windows::ConnectToShell()); }
  // A page client; `receiveBuffer` small makes it a client that takes its answer slowly.
  static Client Page(uint16_t port, int receiveBuffer = 0) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      fd = -1;
    }
    return Client(fd);
  }
  bool Connected() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  bool Write(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  template <class M>
  bool Send(const M& message, uint64_t seq = 0) {
    JsonValue m = seq ? protocol::EncodeRequest(message, seq) : protocol::Encode(message);
    return Write(m.Serialize() + "\n");
  }
  // The next message whose "op" is `name` (or, for "", the next answer), within `timeout`.
  std::optional<JsonValue> Next(std::string_view name, std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      while (auto m = TakeJsonObjectLine(in_)) {
        if (name.empty() ? protocol::IsAnswer(*m) : protocol::NameOf(*m) == name) return m;
      }
      if (!Read(until)) return std::nullopt;
    }
  }
  template <class M>
  std::optional<typename M::Answer> Ask(const M& request, std::chrono::milliseconds timeout = 5s) {
    if (!Send(request, ++seq_)) return std::nullopt;
    auto answer = Next("", timeout);
    if (!answer) return std::nullopt;
    return protocol::Decode<typename M::Answer>(*answer);
  }
  // Everything until the peer closes (true), or what came within `timeout` (false).
  bool ReadToEnd(std::string* out, std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd pfd{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[65536];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return true;
      out->append(buf, static_cast<size_t>(n));
    }
  }

 private:
  bool Read(std::chrono::steady_clock::time_point until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd pfd{fd_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[65536];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    in_.append(buf, static_cast<size_t>(n));
    return true;
  }
  int fd_;
  std::string in_;
  uint64_t seq_ = 0;
};

class ShellServerTest : public testing::DeviceTest {
 protected:
  void StartShell(ShellServer::Limits limits) {
    server_ = std::make_unique<ShellServer>(limits);
    ASSERT_TRUE(server_->Start());
    const std::string& url = server_->Url();
    size_t colon = url.rfind(':'), slash = url.find('/', colon);
    port_ = static_cast<uint16_t>(std::stoi(url.substr(colon + 1, slash - colon - 1)));
    token_ = url.substr(url.find("token=") + 6);
    loop_ = std::thread([this] { server_->Run(); });
  }
  void TearDown() override {
    if (loop_.joinable()) {
      Client c = Client::Program();
      EXPECT_TRUE(c.Ask(p::Stop{}).has_value()) << "the shell still answers at the end";
      loop_.join();
    }
    server_.reset();
    DeviceTest::TearDown();
  }
  // A program that said hello and shows one window with `rows` rows in a list.
  Client ShowingProgram(uint64_t pid, size_t rows) {
    Client c = Client::Program();
    c.Send(p::Hello{pid, u"Rows.exe"});
    JsonValue list = JsonValue::Object();
    list["kind"] = "listview";
    list["visible"] = true;
    list["rows"] = JsonValue::Array();
    for (size_t i = 0; i < rows; ++i) {
      JsonValue row = JsonValue::Object();
      JsonValue cells = JsonValue::Array();
      cells.Push(JsonValue("Row " + std::to_string(i)));
      cells.Push(JsonValue("a file name long enough to make the row weigh what a real one does"));
      row["cells"] = std::move(cells);
      list["rows"].Push(std::move(row));
    }
    JsonValue w = JsonValue::Object();
    w["handle"] = "7f01";
    w["class"] = "RowsWindow";
    w["title"] = "Rows";
    w["visible"] = true;
    w["active"] = true;
    w["controls"] = JsonValue::Array();
    w["controls"].Push(std::move(list));
    JsonValue screen = JsonValue::Object();
    screen["windows"] = JsonValue::Array();
    screen["windows"].Push(std::move(w));
    screen["active"] = "7f01";
    c.Send(p::Publish{std::move(screen)});
    return c;
  }
  std::string Request(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n"; }

  std::unique_ptr<ShellServer> server_;
  std::thread loop_;
  uint16_t port_ = 0;
  std::string token_;
};

TEST_F(ShellServerTest, AClientThatDoesNotReadHoldsUpNoOneAndLosesOnlyWhatItLeftUnread) {
  ShellServer::Limits limits;
  limits.maxQueuedFileChanges = 64 * 1024;
  StartShell(limits);

  // A program with a list of 60,000 rows in front.
  Client shown = ShowingProgram(4100, 60000);
  // A program that subscribes to every change and then reads nothing.
  Client deaf = Client::Program();
  int small = 4096;
  ::setsockopt(deaf.Fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  deaf.Send(p::Hello{4200, u"Deaf.exe"});
  auto subscribed = deaf.Ask(p::Watch{"9a", kShcneAllEvents, u"", true});
  ASSERT_TRUE(subscribed && subscribed->ok);
  const fs::path folder = Device::Current()->Store() / "My Documents";
  for (int i = 0; i < 6000; ++i) std::ofstream(folder / std::string("f").append(std::to_string(i)).append(".txt")) << "x";

  // A page client that asks for the big screen and takes nothing of the answer.
  Client slowPage = Client::Page(port_, 1024);
  ASSERT_TRUE(slowPage.Write(Request("/state?token=" + token_)));

  // The command still gets the whole screen.
  Client command = Client::Program();
  std::optional<p::Screen::Answer> screen;
  for (int attempt = 0; attempt < 20 && !(screen && screen->text.find("Row 59999") != std::string::npos); ++attempt) {
    screen = command.Ask(p::Screen{}, 10s);
    ASSERT_TRUE(screen) << "the shell did not answer";
  }
  EXPECT_NE(screen->text.find("Row 59999"), std::string::npos);
  // And so does another page client.
  Client page = Client::Page(port_);
  ASSERT_TRUE(page.Write(Request("/state?token=" + token_)));
  std::string response;
  EXPECT_TRUE(page.ReadToEnd(&response, 10s));
  EXPECT_EQ(response.rfind("HTTP/1.1 200", 0), 0u);

  // The program that did not read is told that its subscription ended, after the changes
  // it had been sent.
  auto ended = deaf.Next("watchended", 20s);
  ASSERT_TRUE(ended);
  EXPECT_EQ(protocol::Decode<p::WatchEnded>(*ended).handle, "9a");
  EXPECT_FALSE(deaf.Ask(p::Unwatch{"9a"})->ok) << "the subscription is gone";
  std::ofstream(folder / "after.txt") << "x";
  EXPECT_FALSE(deaf.Next("filechange", 1s)) << "no change after the end";
}

struct Unknown {
  static constexpr std::string_view kName = "nosuchthing";
  static void Fields(auto&, auto&) {}
  using Answer = protocol::Ok;
};

TEST_F(ShellServerTest, RequestsTheShellDoesNotServeAreAnsweredAtOnce) {
  StartShell({});
  Client command = Client::Program();
  // Not a message of the shell; a program's message from a connection without hello.
  auto unknown = command.Ask(Unknown{}, 2s);
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(unknown->ok);
  auto refused = command.Ask(p::Watch{"9a", kShcneAllEvents, u"", true}, 2s);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->ok);
  // After its hello the same request is served.
  command.Send(p::Hello{4300, u"Late.exe"});
  auto served = command.Ask(p::Watch{"9a", kShcneAllEvents, u"", true}, 2s);
  ASSERT_TRUE(served);
  EXPECT_TRUE(served->ok);
}

// Programs that ask for the screen and never read the answers: each stays below its own
// limit, together they pass the shell's, and the one that left the most unread goes.
TEST_F(ShellServerTest, UnreadOutputIsCappedOverallAndTheSlowestReaderIsDropped) {
  ShellServer::Limits limits;
  limits.maxQueuedTotal = 9 * 1024 * 1024;  // about two and a half screens of 20,000 rows
  StartShell(limits);
  Client shown = ShowingProgram(4100, 20000);
  Client reader = Client::Program();
  std::optional<p::Screen::Answer> screen;
  for (int attempt = 0; attempt < 20 && !(screen && screen->text.find("Row 19999") != std::string::npos); ++attempt) {
    screen = reader.Ask(p::Screen{}, 10s);
    ASSERT_TRUE(screen) << "the shell did not answer";
  }
  const size_t answer = protocol::EncodeAnswer(*screen, JsonValue(1)).Serialize().size();
  ASSERT_GT(answer, limits.maxQueuedTotal / 3);
  ASSERT_LT(answer, limits.maxQueuedTotal / 2);

  // The shell serves its connections in the order they came in, so a request answered on
  // a connection made after the others comes after what they sent before it. The shell
  // makes each screen asked before it first, so the answer is given the time of a screen
  // for each of them.
  auto settled = [](int screens) { return Client::Program().Ask(Unknown{}, screens * 10s).has_value(); };
  // One screen left unread by one program, then two by another: the second goes.
  Client once = Client::Program();
  ASSERT_TRUE(once.Send(p::Screen{}, 1));
  ASSERT_TRUE(settled(1)) << "the shell did not answer after one screen";
  Client twice = Client::Program();
  for (uint64_t seq = 1; seq <= 3; ++seq) ASSERT_TRUE(twice.Send(p::Screen{}, seq));
  ASSERT_TRUE(settled(3)) << "the shell did not answer after three screens";

  std::string got;
  EXPECT_TRUE(twice.ReadToEnd(&got, 10s)) << "the slowest reader is closed";
  EXPECT_LT(got.size(), 2 * answer);
  auto kept = once.Next("", 10s);
  ASSERT_TRUE(kept) << "the other keeps its answer whole";
  EXPECT_NE(protocol::Decode<p::Screen::Answer>(*kept).text.find("Row 19999"), std::string::npos);
  screen = reader.Ask(p::Screen{}, 10s);
  ASSERT_TRUE(screen);
  EXPECT_NE(screen->text.find("Row 19999"), std::string::npos);
}

TEST_F(ShellServerTest, PageConnectionsWithoutAWholeRequestAreClosedAndDoNotLockOthersOut) {
  ShellServer::Limits limits;
  limits.requestTimeout = 500ms;
  StartShell(limits);
  std::vector<Client> stalled;
  for (int i = 0; i < 40; ++i) {
    stalled.push_back(Client::Page(port_));
    ASSERT_TRUE(stalled.back().Write("GET /state?tok"));
  }
  Client page = Client::Page(port_);
  ASSERT_TRUE(page.Write(Request("/state?token=" + token_)));
  std::string response;
  ASSERT_TRUE(page.ReadToEnd(&response, 5s));
  EXPECT_EQ(response.rfind("HTTP/1.1 200", 0), 0u) << response.substr(0, 40);
  // Each stalled one is closed after the request time, without an answer.
  for (Client& c : stalled) {
    std::string got;
    EXPECT_TRUE(c.ReadToEnd(&got, 5s));
    EXPECT_EQ(got, "");
  }
}

}  // namespace
}  // namespace handset::shell
