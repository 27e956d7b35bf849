// The shell's server loop: one thread polls the programs' socket, the page's socket and
// every connection; input runs one step at a time, each step answered by the program
// once it has handled it and published its new screen.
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
#include "BubbleHtml.h"
#include "KeyNames.h"
#include "ScreenPage.h"
#include "ScreenText.h"
#include "handset/Device.h"
#include "handset/Dialog.h"
#include "handset/FileStore.h"
#include "handset/Process.h"
#include "handset/Shell.h"
#include "handset/Text.h"
#include "handset/Time.h"

namespace handset::shell {

namespace {

constexpr auto kStepTimeout = std::chrono::seconds(10);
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

std::string ClockText() {
  LocalTime t = GetLocalTime();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u:%02u", static_cast<unsigned>(t.hour % 24), static_cast<unsigned>(t.minute % 60));
  return buf;
}

intptr_t PassiveProcedure(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) { return DefWindowProc(w, m, wp, lp); }

}  // namespace

ShellServer::ShellServer() { windows::ActAsShell(this); }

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
    if (waiting_ && Clock::now() - waitSince_ > kStepTimeout) StepDone(false);
    bubbles_.erase(std::remove_if(bubbles_.begin(), bubbles_.end(),
                                  [](const Bubble& b) { return b.expires && Clock::now() >= *b.expires; }),
                   bubbles_.end());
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
    tray_.erase(std::remove_if(tray_.begin(), tray_.end(), [&](const TrayIcon& t) { return t.pid == pid; }), tray_.end());
    bubbles_.erase(std::remove_if(bubbles_.begin(), bubbles_.end(), [&](const Bubble& b) { return b.pid == pid; }),
                   bubbles_.end());
    fileWatches_.erase(std::remove_if(fileWatches_.begin(), fileWatches_.end(),
                                      [&](const FileWatch& w) { return w.pid == pid; }),
                       fileWatches_.end());
    connections_.erase(id);
    RestoreForeground();
    // The program had the step and ended before answering: the step acted (a menu's Exit).
    if (waiting_ && waitPid_ == pid) StepDone(true);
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

void ShellServer::Reply(Connection& c, const JsonValue& request, JsonValue reply) {
  reply["reply"] = true;
  reply["seq"] = request["seq"];
  windows::SendLine(c.fd, reply);
}

void ShellServer::OnMessage(Connection& c, const JsonValue& m) {
  const std::string& op = m["op"].AsString();
  if (op == "hello") {
    c.program = true;
    c.pid = static_cast<ProcessId>(m["pid"].AsInt());
    c.name = m["name"].AsText();
  } else if (op == "publish" && c.program) {
    registry_.Publish(c.pid, c.name, m["screen"]);
    RestoreForeground();
  } else if (op == "done" && c.program) {
    if (waiting_ && c.pid == waitPid_ && static_cast<uint64_t>(m["seq"].AsInt()) == waitSeq_) StepDone(m["matched"].AsBool());
  } else if (op == "find") {
    JsonValue r = JsonValue::Object();
    if (auto found = registry_.Find(m["class"].AsText(), m["title"].AsText())) {
      r["handle"] = found->handle;
      r["rect"] = found->rect;
    }
    Reply(c, m, std::move(r));
  } else if (op == "front") {
    std::string handle = m["handle"].AsString();
    ProcessId owner = registry_.OwnerOf(handle);
    if (owner != 0) {
      registry_.ToFront(owner);
      // The owner activates the window itself; a program that asked for its own window
      // has done so already.
      if (owner != c.pid) {
        if (Connection* target = ProgramConnection(owner)) {
          JsonValue f = JsonValue::Object();
          f["op"] = "front";
          f["handle"] = handle;
          windows::SendLine(target->fd, f);
        }
      }
    }
  } else if (op == "post") {
    PostToProgram(m["handle"].AsString(), static_cast<uint32_t>(m["message"].AsInt()),
                  static_cast<uintptr_t>(m["wParam"].AsInt()), static_cast<intptr_t>(m["lParam"].AsInt()));
  } else if (op == "tray" && c.program) {
    std::string handle = m["handle"].AsString();
    uint32_t id = static_cast<uint32_t>(m["id"].AsInt());
    auto it = std::find_if(tray_.begin(), tray_.end(), [&](const TrayIcon& t) { return t.handle == handle && t.id == id; });
    const std::string& action = m["action"].AsString();
    bool ok = false;
    if (action == "add" && it == tray_.end()) {
      TrayIcon icon;
      icon.pid = c.pid;
      icon.handle = handle;
      icon.id = id;
      if (m.Has("callback")) icon.callback = static_cast<uint32_t>(m["callback"].AsInt());
      if (m.Has("icon")) icon.icon = m["icon"];
      icon.tip = m["tip"].AsString();
      tray_.push_back(std::move(icon));
      ok = true;
    } else if (action == "modify" && it != tray_.end()) {
      if (m.Has("callback")) it->callback = static_cast<uint32_t>(m["callback"].AsInt());
      if (m.Has("icon")) it->icon = m["icon"];
      if (m.Has("tip")) it->tip = m["tip"].AsString();
      ok = true;
    } else if (action == "delete" && it != tray_.end()) {
      tray_.erase(it);
      ok = true;
    }
    JsonValue r = JsonValue::Object();
    r["ok"] = ok;
    Reply(c, m, std::move(r));
  } else if (op == "notify" && c.program) {
    Bubble b;
    b.pid = c.pid;
    b.clsid = m["clsid"].AsString();
    b.id = static_cast<uint32_t>(m["id"].AsInt());
    b.sink = m["sink"].AsString();
    b.title = m["title"].AsString();
    b.html = m["html"].AsString();
    b.buttons = BubbleButtons(b.html);
    if (uint32_t seconds = static_cast<uint32_t>(m["duration"].AsInt())) b.expires = Clock::now() + std::chrono::seconds(seconds);
    bubbles_.erase(std::remove_if(bubbles_.begin(), bubbles_.end(),
                                  [&](const Bubble& o) { return o.pid == b.pid && o.clsid == b.clsid && o.id == b.id; }),
                   bubbles_.end());
    bubbles_.push_back(std::move(b));
    JsonValue r = JsonValue::Object();
    r["ok"] = true;
    Reply(c, m, std::move(r));
  } else if (op == "unnotify" && c.program) {
    size_t before = bubbles_.size();
    std::string clsid = m["clsid"].AsString();
    uint32_t id = static_cast<uint32_t>(m["id"].AsInt());
    bubbles_.erase(std::remove_if(bubbles_.begin(), bubbles_.end(),
                                  [&](const Bubble& o) { return o.pid == c.pid && o.clsid == clsid && o.id == id; }),
                   bubbles_.end());
    JsonValue r = JsonValue::Object();
    r["ok"] = bubbles_.size() != before;
    Reply(c, m, std::move(r));
  } else if ((op == "watch" || op == "unwatch") && c.program) {
    std::string handle = m["handle"].AsString();
    size_t before = fileWatches_.size();
    fileWatches_.erase(std::remove_if(fileWatches_.begin(), fileWatches_.end(),
                                      [&](const FileWatch& w) { return w.handle == handle; }),
                       fileWatches_.end());
    bool ok = fileWatches_.size() != before;
    if (op == "watch") {
      std::u16string dir = ToUpper(m["dir"].AsText());
      while (!dir.empty() && dir.back() == u'\\') dir.pop_back();
      fileWatches_.push_back({c.pid, handle, static_cast<uint32_t>(m["mask"].AsInt()), dir, m["recursive"].AsBool(true)});
      ok = true;
    }
    JsonValue r = JsonValue::Object();
    r["ok"] = ok;
    Reply(c, m, std::move(r));
  } else if (op == "screen") {
    JsonValue r = JsonValue::Object();
    r["text"] = ScreenText(State());
    r["state"] = State();
    Reply(c, m, std::move(r));
  } else if (op == "windows") {
    JsonValue r = JsonValue::Object();
    r["windows"] = registry_.List();
    Reply(c, m, std::move(r));
  } else if (op == "input") {
    Job job;
    for (const JsonValue& k : m["keys"].Items()) {
      auto key = KeyFromName(k.AsString());
      if (!key) {
        JsonValue r = JsonValue::Object();
        r["ok"] = false;
        r["error"] = "unknown key '" + k.AsString() + "'";
        Reply(c, m, std::move(r));
        return;
      }
      job.steps.push_back(Step{false, false, *key, {}});
    }
    if (m.Has("tap")) job.steps.push_back(Step{true, false, 0, m["tap"].AsText()});
    if (m.Has("type")) job.steps.push_back(Step{false, true, 0, m["type"].AsText()});
    uint64_t id = c.id;
    JsonValue request = m;
    job.done = [this, id, request](bool matched) {
      if (Connection* live = ById(id)) {
        JsonValue r = JsonValue::Object();
        r["ok"] = true;
        r["matched"] = matched;
        Reply(*live, request, std::move(r));
      }
    };
    Enqueue(std::move(job));
  } else if (op == "stop") {
    JsonValue r = JsonValue::Object();
    r["ok"] = true;
    Reply(c, m, std::move(r));
    stopping_ = true;
  }
}

void ShellServer::RestoreForeground() {
  const JsonValue* w = registry_.ForegroundWindow();
  if (w == nullptr || !(*w)["minimized"].AsBool()) {
    restored_.clear();
    return;
  }
  // The window that now shows was sent behind; its program brings it back, once.
  std::string handle = (*w)["handle"].AsString();
  if (handle == restored_) return;
  restored_ = handle;
  if (Connection* target = ProgramConnection(registry_.ForegroundProgram()->pid)) {
    JsonValue f = JsonValue::Object();
    f["op"] = "front";
    f["handle"] = handle;
    windows::SendLine(target->fd, f);
  }
}

void ShellServer::Deliver(const FileChange& change) {
  auto inside = [](const FileWatch& w, const std::u16string& path) {
    if (w.dir.empty()) return true;
    std::u16string p = ToUpper(path);
    if (p.size() <= w.dir.size() || p.compare(0, w.dir.size(), w.dir) != 0 || p[w.dir.size()] != u'\\') return false;
    return w.recursive || p.find(u'\\', w.dir.size() + 1) == std::u16string::npos;
  };
  for (const FileWatch& w : fileWatches_) {
    if (!(w.mask & change.event)) continue;
    if (!inside(w, change.item1) && (change.item2.empty() || !inside(w, change.item2))) continue;
    Connection* target = ProgramConnection(w.pid);
    if (target == nullptr) continue;
    JsonValue m = JsonValue::Object();
    m["op"] = "filechange";
    m["handle"] = w.handle;
    m["event"] = change.event;
    if (!change.item1.empty()) m["item1"] = change.item1;
    if (!change.item2.empty()) m["item2"] = change.item2;
    windows::SendLine(target->fd, m);
  }
}

void ShellServer::Enqueue(Job job) {
  jobs_.push_back(std::move(job));
  Pump();
}

void ShellServer::Pump() {
  while (!waiting_ && !jobs_.empty()) {
    Job& job = jobs_.front();
    if (job.next >= job.steps.size()) {
      Job finished = std::move(job);
      jobs_.pop_front();
      if (finished.done) finished.done(finished.matched);
      continue;
    }
    const Step step = job.steps[job.next++];
    if (step.tap && ShellTap(step.text)) continue;
    const ProgramScreen* foreground = registry_.ForegroundProgram();
    Connection* target = foreground ? ProgramConnection(foreground->pid) : nullptr;
    if (target == nullptr) {
      job.matched = false;
      continue;
    }
    JsonValue m = JsonValue::Object();
    uint64_t seq = nextSeq_++;
    m["op"] = step.tap ? "tap" : step.type ? "type" : "key";
    if (step.tap || step.type) m["text"] = step.text;
    else m["key"] = step.key;
    m["seq"] = static_cast<unsigned long long>(seq);
    if (!windows::SendLine(target->fd, m)) {
      job.matched = false;
      continue;
    }
    waiting_ = true;
    waitSeq_ = seq;
    waitPid_ = target->pid;
    waitSince_ = Clock::now();
  }
}

void ShellServer::StepDone(bool matched) {
  waiting_ = false;
  if (!jobs_.empty() && !matched) jobs_.front().matched = false;
  Pump();
}

bool ShellServer::PostToProgram(const std::string& handle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  ProcessId owner = registry_.OwnerOf(handle);
  Connection* target = owner ? ProgramConnection(owner) : nullptr;
  if (target == nullptr) return false;
  JsonValue p = JsonValue::Object();
  p["op"] = "post";
  p["handle"] = handle;
  p["message"] = message;
  p["wParam"] = static_cast<unsigned long long>(wParam);
  p["lParam"] = static_cast<long long>(lParam);
  return windows::SendLine(target->fd, p);
}

bool ShellServer::ShellTap(const std::u16string& text) {
  std::string t = Utf16ToUtf8(text);
  // "tray:N" taps the tray icon N; the owner gets its callback message.
  if (t.rfind("tray:", 0) == 0) {
    uint32_t id = static_cast<uint32_t>(std::strtoul(t.c_str() + 5, nullptr, 10));
    for (const TrayIcon& icon : tray_) {
      if (icon.id != id) continue;
      PostToProgram(icon.handle, icon.callback, icon.id, kWmLButtonDown);
      return true;
    }
    return false;
  }
  // A bubble's button sends its command to the sink and closes its bubble.
  for (auto it = bubbles_.rbegin(); it != bubbles_.rend(); ++it) {
    for (const BubbleButton& button : it->buttons) {
      if (button.label != t && ("cmd:" + std::to_string(button.command)) != t) continue;
      const std::string sink = it->sink;
      const uint32_t command = button.command;
      bubbles_.erase(std::next(it).base());
      PostToProgram(sink, kWmCommand, command, 0);
      return true;
    }
  }
  return false;
}

JsonValue ShellServer::State() const {
  JsonValue s = JsonValue::Object();
  ScreenSize size = GetScreenSize();
  s["width"] = size.width;
  s["height"] = size.height;
  s["platform"] = PlatformTypeText();
  s["clock"] = ClockText();
  const ProgramScreen* p = registry_.ForegroundProgram();
  const JsonValue* w = registry_.ForegroundWindow();
  s["window"] = w ? *w : JsonValue();
  s["program"] = p ? JsonValue(p->name) : JsonValue();
  s["pid"] = p ? JsonValue(static_cast<unsigned long long>(p->pid)) : JsonValue();
  s["menu"] = p ? p->screen["menu"] : JsonValue::Array();
  JsonValue tray = JsonValue::Array();
  for (const TrayIcon& icon : tray_) {
    JsonValue t = JsonValue::Object();
    t["id"] = icon.id;
    t["pid"] = static_cast<unsigned long long>(icon.pid);
    t["tip"] = icon.tip;
    t["icon"] = icon.icon;
    tray.Push(std::move(t));
  }
  s["tray"] = std::move(tray);
  JsonValue bubbles = JsonValue::Array();
  for (const Bubble& b : bubbles_) {
    JsonValue v = JsonValue::Object();
    v["title"] = b.title;
    v["html"] = b.html;
    JsonValue buttons = JsonValue::Array();
    for (const BubbleButton& b2 : b.buttons) {
      JsonValue button = JsonValue::Object();
      button["command"] = b2.command;
      button["text"] = b2.label;
      buttons.Push(std::move(button));
    }
    v["buttons"] = std::move(buttons);
    bubbles.Push(std::move(v));
  }
  s["bubbles"] = std::move(bubbles);
  return s;
}

void ShellServer::OnHttp(Connection& c) {
  ScreenPage::Request request;
  switch (ScreenPage::Parse(c.in, &request)) {
    case ScreenPage::ParseResult::kIncomplete: return;
    case ScreenPage::ParseResult::kBad:
      SendHttp(c.fd, 400, "text/plain", "bad request\n");
      Close(c.id);
      return;
    case ScreenPage::ParseResult::kComplete: break;
  }
  c.in.clear();
  if (!ScreenPage::TokenMatches(request.token, token_)) {
    SendHttp(c.fd, 403, "text/plain", "forbidden\n");
    Close(c.id);
    return;
  }
  if (request.method == "GET") {
    if (request.path == "/state") {
      SendHttp(c.fd, 200, "application/json", State().Serialize());
    } else if (request.path == "/picture") {
      std::string type, body;
      if (Picture(request.query["pid"], request.query["file"], &type, &body)) SendHttp(c.fd, 200, type, body);
      else SendHttp(c.fd, 404, "text/plain", "no such picture\n");
    } else if (const ScreenPage::Asset* asset = ScreenPage::Find(request.path)) {
      std::string body = asset->body;
      for (size_t at; (at = body.find("@TOKEN@")) != std::string::npos;) body.replace(at, 7, token_);
      SendHttp(c.fd, 200, asset->type, body);
    } else {
      SendHttp(c.fd, 404, "text/plain", "not found\n");
    }
    Close(c.id);
    return;
  }
  if (request.method == "POST" && request.path == "/input") {
    auto body = JsonValue::Parse(request.body);
    Job job;
    if (body && body->IsObject()) {
      if (auto key = KeyFromName((*body)["key"].AsString())) job.steps.push_back(Step{false, false, *key, {}});
      if ((*body).Has("tap")) job.steps.push_back(Step{true, false, 0, (*body)["tap"].AsText()});
      if ((*body).Has("type")) job.steps.push_back(Step{false, true, 0, (*body)["type"].AsText()});
      if ((*body).Has("tray"))
        job.steps.push_back(Step{true, false, 0, Utf8ToUtf16("tray:" + std::to_string((*body)["tray"].AsInt()))});
    }
    if (job.steps.empty()) {
      SendHttp(c.fd, 400, "text/plain", "no input\n");
      Close(c.id);
      return;
    }
    uint64_t id = c.id;
    job.done = [this, id](bool matched) {
      if (Connection* live = ById(id)) {
        JsonValue r = JsonValue::Object();
        r["matched"] = matched;
        SendHttp(live->fd, 200, "application/json", r.Serialize());
        Close(id);
      }
    };
    Enqueue(std::move(job));
    return;
  }
  SendHttp(c.fd, 405, "text/plain", "method not allowed\n");
  Close(c.id);
}

void ShellServer::SendHttp(int fd, int status, const std::string& type, const std::string& body) {
  std::string response = ScreenPage::Response(status, type, body);
  size_t sent = 0;
  while (sent < response.size()) {
    ssize_t n = ::send(fd, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

bool ShellServer::Picture(const std::string& pidText, const std::string& file, std::string* type,
                          std::string* body) const {
  // Only a picture beside a program that shows a window, named without any folder.
  static const std::pair<const char*, const char*> kTypes[] = {
      {".png", "image/png"}, {".bmp", "image/bmp"}, {".gif", "image/gif"}, {".jpg", "image/jpeg"}, {".ico", "image/x-icon"}};
  if (file.empty() || file.size() > 64 || file.find_first_of("/\\") != std::string::npos || file.find("..") != std::string::npos)
    return false;
  std::string lower;
  for (char ch : file) lower += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  const char* mime = nullptr;
  for (const auto& [ext, t] : kTypes)
    if (lower.size() > std::strlen(ext) && lower.compare(lower.size() - std::strlen(ext), std::string::npos, ext) == 0) mime = t;
  char* stop = nullptr;
  unsigned long pid = std::strtoul(pidText.c_str(), &stop, 10);
  if (mime == nullptr || pidText.empty() || *stop != '\0' || registry_.Program(static_cast<ProcessId>(pid)) == nullptr)
    return false;
  std::u16string image = GetProcessImagePath(static_cast<ProcessId>(pid));
  size_t slash = image.find_last_of(u'\\');
  if (slash == std::u16string::npos) return false;
  auto host = ResolvePath(image.substr(0, slash + 1) + Utf8ToUtf16(file));
  if (!host) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*host, ec) || std::filesystem::file_size(*host, ec) > 1024 * 1024 || ec)
    return false;
  std::ifstream in(*host, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return false;
  if (data.empty() || data.size() > 1024 * 1024) return false;
  *type = mime;
  *body = std::move(data);
  return true;
}

WindowHandle ShellServer::Find(std::u16string_view className, std::u16string_view title, Rect* rect) {
  auto found = registry_.Find(className, title);
  if (!found) return nullptr;
  return windows::HandleFromText(found->handle);
}

bool ShellServer::BringToFront(WindowHandle window) {
  ProcessId owner = registry_.OwnerOf(windows::HandleText(window));
  if (owner == 0) return false;
  registry_.ToFront(owner);
  return true;
}

bool ShellServer::Post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return PostToProgram(windows::HandleText(window), message, wParam, lParam);
}

WindowHandle ShellServer::Foreground() {
  const JsonValue* w = registry_.ForegroundWindow();
  return w ? windows::HandleFromText((*w)["handle"].AsString()) : nullptr;
}

}  // namespace handset::shell
