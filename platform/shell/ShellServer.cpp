// The shell's server loop: one thread polls the programs' socket, the page's socket, the
// store's changes and every connection, and hands each message to its row of the handler
// table.
#include "ShellServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "../process/RunFolder.h"
#include "handset/Device.h"
#include "handset/Dialog.h"
#include "handset/Process.h"
#include "handset/Shell.h"
#include "handset/Text.h"

namespace handset::shell {

namespace {

constexpr size_t kMaxPageConnections = 32;

std::string RandomToken() {
  unsigned char bytes[16] = {};
  std::ifstream random("/dev/urandom", std::ios::binary);
  random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  if (!random) return {};
  static const char* hex = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += hex[b >> 4];
    token += hex[b & 0xF];
  }
  return token;
}

intptr_t PassiveProcedure(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) { return DefWindowProc(w, m, wp, lp); }

}  // namespace

ShellServer::ShellServer()
    : input_([this](const InputQueue::Step& step) { return step.kind == InputQueue::Step::Kind::kTap && ShellTap(step.text); },
             [this](const InputQueue::Step& step, uint64_t seq) { return SendStep(step, seq); }) {
  windows::ActAsShell(this);
}

ShellServer::~ShellServer() {
  windows::ActAsShell(nullptr);
  for (auto& [id, c] : connections_) ::close(c.fd);
  if (programSocket_ >= 0) {
    ::close(programSocket_);
    ::unlink(socketPath_.c_str());
  }
  if (pageSocket_ >= 0) ::close(pageSocket_);
  if (!urlFile_.empty()) ::unlink(urlFile_.c_str());
}

bool ShellServer::Start() {
  auto run = RunFolder();
  if (Device::Current() == nullptr || !run) {
    std::fprintf(stderr, "shell: not on a device\n");
    return false;
  }
  socketPath_ = (*run / "shell.sock").string();
  urlFile_ = (*run / "screen.url").string();
  int existing = windows::ConnectToShell();
  if (existing >= 0) {
    ::close(existing);
    std::fprintf(stderr, "shell: a shell already runs on this device\n");
    urlFile_.clear();
    return false;
  }
  ::unlink(socketPath_.c_str());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath_.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
  programSocket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The socket is made private before anyone can connect to it.
  mode_t old = ::umask(077);
  bool bound = programSocket_ >= 0 && ::bind(programSocket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::umask(old);
  if (!bound || ::listen(programSocket_, 64) != 0) {
    std::fprintf(stderr, "shell: cannot listen on %s: %s\n", socketPath_.c_str(), std::strerror(errno));
    return false;
  }
  ::chmod(socketPath_.c_str(), 0600);

  token_ = RandomToken();
  if (token_.empty()) {
    std::fprintf(stderr, "shell: no random source for the page's token\n");
    return false;
  }
  pageSocket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
      std::string line = url_ + "\n";
      bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      ::close(fd);
      if (ok) ::rename(tmp.c_str(), urlFile_.c_str());
    }
  }

  // The task bar and the input-panel button are the shell's own windows.
  bool smartphone = EqualsNoCase(PlatformTypeText(), u"SmartPhone");
  ScreenSize screen = GetScreenSize();
  std::u16string barClass = smartphone ? u"MSStart" : u"HHTaskBar";
  for (const std::u16string& name : {barClass, std::u16string(u"MS_SIPBUTTON")}) {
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
  registry_.SetBackground(CurrentProcessId());
  PublishOwnWindows();
  if (!store_.Start(Device::Current()->Store()))
    std::fprintf(stderr, "shell: cannot watch the store; no file-change notifications\n");
  return true;
}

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
    JsonValue rect = JsonValue::Array();
    for (int v : {r.left, r.top, r.Width(), r.Height()}) rect.Push(v);
    d["rect"] = std::move(rect);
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
      fds.push_back({c.fd, POLLIN, 0});
      ids.push_back(id);
    }
    int n = ::poll(fds.data(), fds.size(), 200);
    if (n < 0 && errno != EINTR) return 1;
    input_.CheckTimeout(Clock::now());
    tray_.Expire(Clock::now());
    if (Clock::now() - lastCardCheck_ > std::chrono::milliseconds(500)) {
      lastCardCheck_ = Clock::now();
      for (const FileChange& change : store_.CheckCard()) Deliver(change);
    }
    if (n <= 0) continue;
    if (fds[0].revents & POLLIN) Accept(programSocket_, false);
    if (fds[1].revents & POLLIN) Accept(pageSocket_, true);
    if (fds[2].revents & POLLIN) {
      for (const FileChange& change : store_.Read()) Deliver(change);
    }
    for (size_t i = 3; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      Connection* c = ById(ids[i - 3]);
      if (c == nullptr) continue;
      OnReadable(*c);
    }
  }
  return 0;
}

void ShellServer::Accept(int listener, bool http) {
  int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  if (!http) {
    // The run folder is private already; a peer of another user is refused all the same.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
      ::close(fd);
      return;
    }
  } else {
    size_t open = 0;
    for (const auto& [id, c] : connections_) open += c.http ? 1 : 0;
    // A page needs few connections at a time; more are dropped rather than kept for ever.
    if (open >= kMaxPageConnections) {
      ::close(fd);
      return;
    }
  }
  uint64_t id = nextConnection_++;
  Connection c;
  c.id = id;
  c.fd = fd;
  c.http = http;
  connections_[id] = std::move(c);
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
  ::close(c->fd);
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
  if (!windows::ReadLines(c.fd, c.in)) {
    Close(id);
    return;
  }
  if (c.http) {
    OnHttp(c);
    return;
  }
  while (Connection* live = ById(id)) {
    auto m = windows::NextLine(live->in);
    if (!m) break;
    OnMessage(*live, *m);
  }
}

template <class M, auto Method>
ShellServer::Handler ShellServer::Answered(bool programsOnly) {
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
  return {M::kName, programsOnly, [](ShellServer& s, Connection& c, const JsonValue& m) {
            (s.*Method)(c, ReplyTo{c.id, m["seq"]}, protocol::Decode<M>(m));
          }};
}

const std::vector<ShellServer::Handler>& ShellServer::Handlers() {
  namespace p = protocol::shell;
  constexpr bool kPrograms = true, kAnyone = false;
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
  for (const Handler& h : Handlers()) {
    if (h.name != name) continue;
    // A message of a program from a connection that never said hello is ignored.
    if (h.programsOnly && !c.program) return;
    h.handle(*this, c, m);
    return;
  }
}

bool ShellServer::Send(Connection& c, const JsonValue& message) { return windows::SendLine(c.fd, message); }

}  // namespace handset::shell
