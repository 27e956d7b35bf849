// The shell's server loop: one thread polls the programs' socket, the page's socket, the
// store's changes and every connection, and hands each message to its row of the handler
// table.
#include "ShellServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "handset/Device.h"
#include "handset/Dialog.h"
#include "handset/Process.h"
#include "handset/Shell.h"
#include "handset/Text.h"
#include "handset/internal/RunFolder.h"
#include "handset/internal/RunSocket.h"
#include "handset/internal/WindowInspection.h"
#include "handset/internal/HostCalls.h"

namespace handset::shell {

namespace {

// Runs the shell on one thread: Start opens two listening sockets and the shell's own windows, and
// Run polls the sockets together with the connections. Bytes read by OnReadable become either one
// HTTP request or JSON lines, which OnMessage passes through the handler table; answers leave
// through Queue and Flush. A connection found finished only gets its drop mark, and CloseDropped
// removes it at the end of the round, so a reference to it holds while its message is handled.
// Accept is the exception: it erases a waiting page connection itself.
std::string RandomToken() {
  unsigned char bytes[16] = {};
  std::ifstream random("/dev/urandom", std::ios::binary);
  random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  // A failed or short read gives an empty token, with which Start refuses to run.
  if (!random) return {};
  return HexText(bytes, sizeof bytes);
}

intptr_t PassiveProcedure(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) { return DefWindowProc(w, m, wp, lp); }

}  // namespace

ShellServer::ShellServer(Limits limits)
    : limits_(limits),
      input_([this](const InputQueue::Step& step) {
               if (step.kind == InputQueue::Step::Kind::kTouch) return ShellTouch(step);
               if (step.kind == InputQueue::Step::Kind::kTap && ShellTap(step.text)) return true;
               return HomeStep(step);
             },
             [this](const InputQueue::Step& step, uint64_t seq) { return SendStep(step, seq); }),
      home_(!EqualsNoCase(PlatformTypeText(), u"SmartPhone")),
      hostWatch_([](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
      }) {
  windows::ActAsShell(this);
}

ShellServer::~ShellServer() {
  windows::ActAsShell(nullptr);
  for (auto& [id, c] : connections_) host::Close(c.fd);
  if (programSocket_ >= 0) {
    host::Close(programSocket_);
    host::Unlink(socketPath_.c_str());
  }
  if (pageSocket_ >= 0) host::Close(pageSocket_);
  if (!urlFile_.empty()) host::Unlink(urlFile_.c_str());
}

bool ShellServer::Start() {
  auto run = RunFolder();
  if (Device::Current() == nullptr || !run) {
    std::fprintf(stderr, "shell: not on a device\n");
    return false;
  }
  socketPath_ = windows::ShellSocketPath();
  urlFile_ = (*run / "screen.url").string();
  if (RunSocketAnswers(socketPath_)) {
    std::fprintf(stderr, "shell: a shell already runs on this device\n");
    urlFile_.clear();
    return false;
  }
  token_ = RandomToken();
  if (token_.empty()) {
    std::fprintf(stderr, "shell: no random source for the page's token\n");
    return false;
  }
  pageSocket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int yes = 1;
  ::setsockopt(pageSocket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in inet{};
  inet.sin_family = AF_INET;
  inet.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const char* port = std::getenv("HANDSET_SCREEN_PORT");
  inet.sin_port = htons(static_cast<uint16_t>(port ? std::atoi(port) : 0));
  if (::bind(pageSocket_, reinterpret_cast<sockaddr*>(&inet), sizeof inet) != 0 || ::listen(pageSocket_, 16) != 0) {
    std::fprintf(stderr, "shell: cannot open the screen page: %s\n", std::strerror(errno));
    return false;
  }
  socklen_t len = sizeof inet;
  ::getsockname(pageSocket_, reinterpret_cast<sockaddr*>(&inet), &len);
  url_ = "http://127.0.0.1:" + std::to_string(ntohs(inet.sin_port)) + "/screen?token=" + token_;
  {
    std::string tmp = urlFile_ + ".new";
    int fd = host::Open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      std::string line = url_ + "\n";
      bool ok = host::Write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      host::Close(fd);
      if (ok) host::Rename(tmp.c_str(), urlFile_.c_str());
    }
  }

  // The programs' socket comes last: once it answers, the page's address is written.
  programSocket_ = ListenRunSocket(socketPath_, 64, SocketMode::kNonBlocking);
  if (programSocket_ < 0) {
    std::fprintf(stderr, "shell: cannot listen on %s: %s\n", socketPath_.c_str(), std::strerror(errno));
    return false;
  }

  // The task bar, the input-panel button and the home screen are the shell's own windows.
  const bool smartphone = !home_.PocketPc();
  ScreenSize screen = GetScreenSize();
  std::u16string barClass = smartphone ? u"MSStart" : u"HHTaskBar";
  for (const std::u16string& name : {barClass, std::u16string(u"MS_SIPBUTTON"), std::u16string(HomeScreen::kClassName)}) {
    WindowClass c;
    c.className = name;
    c.procedure = PassiveProcedure;
    RegisterClass(c);
  }
  ownWindows_.push_back(CreateWindow(barClass, u"", kWsVisible, 0, 0, screen.width, kTitleBarHeight, nullptr, 0,
                                     nullptr, nullptr, kWsExNoActivate));
  ownWindows_.push_back(CreateWindow(u"MS_SIPBUTTON", u"", kWsVisible, screen.width / 2 - 20,
                                     screen.height - kSoftKeyBarHeight, 40, kSoftKeyBarHeight, nullptr, 0, nullptr,
                                     nullptr, kWsExNoActivate));
  homeWindow_ = CreateWindow(std::u16string(HomeScreen::kClassName), u"", kWsVisible, 0, kTitleBarHeight, screen.width,
                             screen.height - kTitleBarHeight - kSoftKeyBarHeight, nullptr, 0, nullptr, nullptr,
                             kWsExNoActivate);
  ownWindows_.push_back(homeWindow_);
  registry_.SetBackground(CurrentProcessId());
  PublishOwnWindows();
  if (!store_.Start(Device::Current()->Store()))
    std::fprintf(stderr, "shell: cannot watch the store; no file-change notifications\n");
  home_.Reload();
  return true;
}

// Describes the shell's windows and enters them in the registry under its own process id, the way
// OnPublish does for a program, so that a search by class or title covers them too.
void ShellServer::PublishOwnWindows() {
  JsonValue own = JsonValue::Object();
  own["windows"] = JsonValue::Array();
  for (WindowHandle w : ownWindows_) {
    JsonValue d = JsonValue::Object();
    Rect r;
    GetWindowRect(w, &r);
    d["handle"] = windows::HandleText(w);
    d["class"] = GetClassName(w);
    d["title"] = GetWindowText(w);
    d["visible"] = IsWindowVisible(w);
    d["rect"] = windows::RectValue(r);
    own["windows"].Push(std::move(d));
  }
  registry_.Publish(CurrentProcessId(), u"shell32.exe", std::move(own));
}

int ShellServer::Run() {
  std::printf("screen: %s\n", url_.c_str());
  std::fflush(stdout);
  while (!stopping_) {
    std::vector<pollfd> fds;
    std::vector<uint64_t> ids;
    fds.push_back({programSocket_, POLLIN, 0});
    fds.push_back({pageSocket_, POLLIN, 0});
    fds.push_back({store_.Fd(), POLLIN, 0});
    for (auto& [id, c] : connections_) {
      short events = c.requestTaken ? 0 : POLLIN;
      if (!c.out.empty()) events |= POLLOUT;
      fds.push_back({c.fd, events, 0});
      ids.push_back(id);
    }
    int n = ::poll(fds.data(), fds.size(), 200);
    if (n < 0 && errno != EINTR) return 1;
    Clock::time_point now = Clock::now();
    input_.CheckTimeout(now);
    tray_.Expire(now);
    if (now - lastCardCheck_ > std::chrono::milliseconds(500)) {
      lastCardCheck_ = now;
      Deliver(store_.CheckCard());
      hostWatch_.Check(now);
    }
    if (n > 0) {
      if (fds[0].revents & POLLIN) Accept(programSocket_, false);
      if (fds[1].revents & POLLIN) Accept(pageSocket_, true);
      if (fds[2].revents & POLLIN) {
        Deliver(store_.Read());
      }
      for (size_t i = 3; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        Connection* c = ById(ids[i - 3]);
        if (c == nullptr) continue;
        if (fds[i].revents & POLLOUT) Flush(*c);
        // A page client gone while its answer is still to come (an input step under way)
        // is not polled for reading any more; its hang-up ends it.
        if (c->requestTaken && (fds[i].revents & (POLLHUP | POLLERR))) c->drop = true;
        else if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) OnReadable(*c);
      }
    }
    // A page connection that has not sent its request in time is closed.
    for (auto& [id, c] : connections_) {
      if (c.http && !c.requestTaken && now - c.opened > limits_.requestTimeout) c.drop = true;
    }
    CloseDropped();
  }
  FlushBeforeEnd();
  return 0;
}

void ShellServer::CloseDropped() {
  // The ids are collected first, since Close erases from the map this loop walks through.
  std::vector<uint64_t> dropped;
  for (const auto& [id, c] : connections_) {
    if (c.drop) dropped.push_back(id);
  }
  for (uint64_t id : dropped) Close(id);
}

void ShellServer::FlushBeforeEnd() {
  // The answers of the last round (the stop's among them) still go out, for a moment.
  auto until = Clock::now() + std::chrono::milliseconds(500);
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<uint64_t> ids;
    for (auto& [id, c] : connections_) {
      if (c.out.empty() || c.drop) continue;
      fds.push_back({c.fd, POLLOUT, 0});
      ids.push_back(id);
    }
    // Computed anew on each pass, so that all passes together stay within the half second.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (fds.empty() || left <= 0) return;
    if (::poll(fds.data(), fds.size(), static_cast<int>(left)) <= 0) return;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (Connection* c = ById(ids[i])) Flush(*c);
    }
  }
}

void ShellServer::Accept(int listener, bool http) {
  // The listeners do not block: whatever a client does, the loop goes on.
  for (int round = 0; round < 64; ++round) {
    // The programs' socket takes only programs of this user; a refused one makes room for the next.
    bool refused = false;
    int fd = http ? host::Accept(listener, SOCK_CLOEXEC | SOCK_NONBLOCK)
                  : AcceptRunSocket(listener, SocketMode::kNonBlocking, &refused);
    if (refused) continue;
    if (fd < 0) return;
    if (http) {
      // Connections still without a request are few and short-lived: the oldest gives way.
      size_t waiting = 0;
      Connection* oldest = nullptr;
      for (auto& [id, c] : connections_) {
        if (!c.http || c.requestTaken || c.drop) continue;
        ++waiting;
        if (oldest == nullptr || c.opened < oldest->opened) oldest = &c;
      }
      if (waiting >= limits_.maxWaitingPageConnections && oldest != nullptr) Close(oldest->id);
    }
    uint64_t id = nextConnection_++;
    Connection c;
    c.id = id;
    c.fd = fd;
    c.http = http;
    c.opened = Clock::now();
    connections_[id] = std::move(c);
  }
}

ShellServer::Connection* ShellServer::ById(uint64_t id) {
  auto it = connections_.find(id);
  return it == connections_.end() ? nullptr : &it->second;
}

ShellServer::Connection* ShellServer::ProgramConnection(ProcessId pid) {
  for (auto& [id, c] : connections_)
    if (c.program && c.pid == pid) return &c;
  return nullptr;
}

void ShellServer::Close(uint64_t id) {
  Connection* c = ById(id);
  if (c == nullptr) return;
  queuedTotal_ -= c->queued;
  host::Close(c->fd);
  if (c->program) {
    ProcessId pid = c->pid;
    registry_.Remove(pid);
    tray_.RemoveProgram(pid);
    fileWatches_.RemoveProgram(pid);
    connections_.erase(id);
    RestoreForeground();
    input_.Ended(pid);
    return;
  }
  connections_.erase(id);
}

void ShellServer::OnReadable(Connection& c) {
  uint64_t id = c.id;
  bool closed = false;
  // At most a few chunks a round, so that one busy client does not starve the others.
  for (int chunk = 0; chunk < 64 && !c.requestTaken; ++chunk) {
    char buffer[16384];
    ssize_t n = host::Read(c.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      closed = true;
      break;
    }
    c.in.append(buffer, static_cast<size_t>(n));
    if (!c.http && LineTooLong(c.in, windows::kMaxLine)) {
      c.drop = true;
      return;
    }
  }
  if (c.http) {
    if (!c.requestTaken) OnHttp(c);
  } else {
    while (Connection* live = ById(id)) {
      if (live->drop) break;
      auto m = TakeJsonObjectLine(live->in);
      if (!m) break;
      OnMessage(*live, *m);
    }
  }
  Connection* live = ById(id);
  if (closed && live != nullptr) {
    // A page client that closed its side after its request still gets the answer.
    if (live->http && live->requestTaken) live->closeWhenSent = true;
    else live->drop = true;
    if (live->out.empty() && live->closeWhenSent) live->drop = true;
  }
}

template <class M, auto Method>
ShellServer::Handler ShellServer::Answered(bool programsOnly) {
  // Makes a table row for a method that returns its answer, which goes back at once under the
  // message's seq. Method is a template argument, so the lambda captures nothing.
  return {M::kName, programsOnly, [](ShellServer& s, Connection& c, const JsonValue& m) {
            ReplyTo to{c.id, m["seq"]};
            s.Reply(to, (s.*Method)(c, protocol::Decode<M>(m)));
          }};
}

template <class M, auto Method>
ShellServer::Handler ShellServer::OneWay(bool programsOnly) {
  return {M::kName, programsOnly,
          [](ShellServer& s, Connection& c, const JsonValue& m) { (s.*Method)(c, protocol::Decode<M>(m)); }};
}

template <class M, auto Method>
ShellServer::Handler ShellServer::Deferred(bool programsOnly) {
  // The method gets a ReplyTo and can answer in a later round. It holds the connection's id, which
  // can be looked up again, where a kept reference could dangle.
  return {M::kName, programsOnly, [](ShellServer& s, Connection& c, const JsonValue& m) {
            (s.*Method)(c, ReplyTo{c.id, m["seq"]}, protocol::Decode<M>(m));
          }};
}

const std::vector<ShellServer::Handler>& ShellServer::Handlers() {
  namespace p = protocol::shell;
  constexpr bool kPrograms = true, kAnyone = false;
  // Built on the first call and kept. Rows with kPrograms need a Hello on the same connection
  // first, so Hello itself is open to anyone.
  static const std::vector<Handler> table = {
      OneWay<p::Hello, &ShellServer::OnHello>(kAnyone),
      OneWay<p::Publish, &ShellServer::OnPublish>(kPrograms),
      OneWay<p::StepDone, &ShellServer::OnStepDone>(kPrograms),
      Answered<p::Find, &ShellServer::OnFind>(kAnyone),
      OneWay<p::Front, &ShellServer::OnFront>(kAnyone),
      OneWay<p::Post, &ShellServer::OnPost>(kAnyone),
      Answered<p::Tray, &ShellServer::OnTray>(kPrograms),
      Answered<p::Notify, &ShellServer::OnNotify>(kPrograms),
      Answered<p::Unnotify, &ShellServer::OnUnnotify>(kPrograms),
      Answered<p::Watch, &ShellServer::OnWatch>(kPrograms),
      Answered<p::Unwatch, &ShellServer::OnUnwatch>(kPrograms),
      Answered<p::Screen, &ShellServer::OnScreen>(kAnyone),
      Deferred<p::Input, &ShellServer::OnInput>(kAnyone),
      Answered<p::Stop, &ShellServer::OnStop>(kAnyone),
  };
  return table;
}

void ShellServer::OnMessage(Connection& c, const JsonValue& m) {
  const std::string& name = protocol::NameOf(m);
  const char* refusal = "unknown message";
  for (const Handler& h : Handlers()) {
    if (h.name != name) continue;
    if (!h.programsOnly || c.program) {
      h.handle(*this, c, m);
      return;
    }
    refusal = "only a program that said hello may send this";
    break;
  }
  // A request that is not served is answered at once, so that its sender does not wait
  // in vain; other messages are dropped.
  if (m.Has("seq")) Reply(ReplyTo{c.id, m["seq"]}, Refusal{false, refusal + (" '" + name + "'")});
}

bool ShellServer::Send(Connection& c, const JsonValue& message) {
  std::string line = message.Serialize();
  line += '\n';
  return Queue(c, std::move(line), false);
}

bool ShellServer::Queue(Connection& c, std::string bytes, bool fileChange) {
  if (c.drop) return false;
  c.queued += bytes.size();
  queuedTotal_ += bytes.size();
  if (fileChange) c.queuedFileChanges += bytes.size();
  c.out.push_back({std::move(bytes), fileChange});
  Flush(c);
  // A client that does not read what it asked for is dropped rather than held in memory.
  if (c.queued > limits_.maxQueued) Drop(c);
  // Many clients that each stay below their own limit must not add up to more than the
  // shell can hold: the slowest readers go first, whoever asked last.
  while (queuedTotal_ > limits_.maxQueuedTotal) {
    Connection* slowest = nullptr;
    for (auto& [id, other] : connections_) {
      if (!other.drop && (slowest == nullptr || other.queued > slowest->queued)) slowest = &other;
    }
    if (slowest == nullptr) break;
    Drop(*slowest);
  }
  return !c.drop;
}

void ShellServer::Drop(Connection& c) {
  c.drop = true;
  queuedTotal_ -= c.queued;
  c.queued = 0;
  c.queuedFileChanges = 0;
  c.out.clear();
  c.sentOfFront = 0;
}

void ShellServer::Unqueue(Connection& c, size_t bytes, bool fileChange) {
  c.queued -= bytes;
  queuedTotal_ -= bytes;
  if (fileChange) c.queuedFileChanges -= bytes;
}

void ShellServer::Flush(Connection& c) {
  while (!c.out.empty() && !c.drop) {
    Outgoing& front = c.out.front();
    ssize_t n = host::Send(c.fd, front.bytes.data() + c.sentOfFront, front.bytes.size() - c.sentOfFront,
                       MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      c.drop = true;
      return;
    }
    c.sentOfFront += static_cast<size_t>(n);
    if (c.sentOfFront < front.bytes.size()) continue;
    Unqueue(c, front.bytes.size(), front.fileChange);
    c.out.pop_front();
    c.sentOfFront = 0;
  }
  if (c.out.empty() && c.closeWhenSent) c.drop = true;
}

}  // namespace handset::shell
