// The program's connection to the device's shell: it publishes what the program shows
// whenever that changes, answers the shell's input (keys, taps, bring to front, posted
// messages) on the windows' thread, and asks the shell about other processes' windows.
// Without a shell the program keeps to its own windows.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <thread>

#include "handset/internal/RunSocket.h"
#include "handset/internal/protocol/ShellProtocol.h"
#include "handset/internal/ConnectionToShell.h"
#include "WindowSystem.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/internal/HostCalls.h"

namespace handset::windows {

int ConnectToShell() { return ConnectRunSocket(ShellSocketPath()); }

namespace {

namespace p = protocol::shell;

std::atomic<ShellSide*> shellSide{nullptr};

struct RemoteWindow {
  Rect rect;
};

// One connection per process, made when the program first shows a window.
class ConnectionToShell {
 public:
  static ConnectionToShell& Get() {
    static auto* connection = new ConnectionToShell();
    return *connection;
  }

  // Connects when a shell listens; tried again at most every 200 ms while none does.
  bool EnsureConnected() {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) return true;
    auto now = std::chrono::steady_clock::now();
    if (now - lastAttempt_ < std::chrono::milliseconds(200)) return false;
    lastAttempt_ = now;
    if (!ConnectLocked()) return false;
    if (!started_) {
      started_ = true;
      std::thread([this] { ReadLoop(); }).detach();
      std::thread([this] { PublishLoop(); }).detach();
    }
    return true;
  }

  // What the shell must know again after it restarted (tray icons, subscriptions): each
  // request under a key, sent again on every new connection.
  void KeepStanding(const std::string& key, JsonValue request) {
    std::lock_guard lock(mutex_);
    standing_[key] = std::move(request);
  }
  void DropStanding(const std::string& key) {
    std::lock_guard lock(mutex_);
    standing_.erase(key);
  }

  bool Send(const JsonValue& message) {
    std::lock_guard lock(sendMutex_);
    int fd;
    {
      std::lock_guard l(mutex_);
      fd = fd_;
    }
    return fd >= 0 && WriteJsonLine(fd, message);
  }

  void Changed() { wake_.notify_all(); }

  // Sends a request and waits for the answer with the same sequence number.
  std::optional<JsonValue> Request(const JsonValue& request, std::chrono::milliseconds timeout) {
    if (!EnsureConnected()) return std::nullopt;
    uint64_t seq;
    {
      std::lock_guard lock(mutex_);
      seq = nextSeq_++;
      replies_[seq] = std::nullopt;
    }
    JsonValue numbered = request;
    numbered["seq"] = static_cast<unsigned long long>(seq);
    if (!Send(numbered)) {
      std::lock_guard lock(mutex_);
      replies_.erase(seq);
      return std::nullopt;
    }
    std::unique_lock lock(mutex_);
    const uint64_t connection = connection_;
    replyArrived_.wait_for(lock, timeout,
                           [&] { return replies_[seq].has_value() || fd_ < 0 || connection_ != connection; });
    auto reply = std::move(replies_[seq]);
    replies_.erase(seq);
    return reply;
  }

  void Remember(WindowHandle w, const Rect& r) {
    std::lock_guard lock(mutex_);
    remote_[RawHandle(w)] = RemoteWindow{r};
  }
  std::optional<Rect> RemoteRect(WindowHandle w) {
    std::lock_guard lock(mutex_);
    auto it = remote_.find(RawHandle(w));
    if (it == remote_.end()) return std::nullopt;
    return it->second.rect;
  }

 private:
  struct InputJob {
    uint64_t seq;
    ThreadId thread;
    uintptr_t tap;  // the tap's id, 0 for a key
  };

  // The thread whose windows are on the screen: the active window's, else the frontmost.
  static ThreadId UiThread() {
    WindowHandle w = GetActiveWindow();
    if (!w) w = NextActiveCandidate(nullptr);
    if (!w) {
      auto all = TopLevelWindows();
      if (!all.empty()) w = all.front();
    }
    auto o = Object(w);
    return o ? o->thread : 0;
  }

  // Makes a connection: hello, then what the shell must know again. The socket becomes
  // the connection's only once that is sent, so nothing else goes before it.
  bool ConnectLocked() {
    int fd = ConnectToShell();
    if (fd < 0) return false;
    std::u16string module = GetModuleFileName();
    size_t slash = module.find_last_of(u"\\/");
    p::Hello hello{CurrentProcessId(), slash == std::u16string::npos ? module : module.substr(slash + 1)};
    bool sent = WriteJsonLine(fd, protocol::Encode(hello));
    for (const auto& [key, request] : standing_) {
      if (!sent) break;
      // The answers find no waiting request and are dropped.
      JsonValue again = request;
      again["seq"] = static_cast<unsigned long long>(nextSeq_++);
      sent = WriteJsonLine(fd, again);
    }
    if (!sent) {
      host::Close(fd);
      return false;
    }
    fd_ = fd;
    ++connection_;
    wake_.notify_all();
    return true;
  }

  // Reads the shell's messages. When the shell goes away the program keeps trying to
  // reach the next one; once it answers, the program shows there again.
  void ReadLoop() {
    for (;;) {
      int fd;
      {
        std::lock_guard lock(mutex_);
        fd = fd_;
      }
      if (fd >= 0) {
        // Only this loop closes the connection, so fd stays this connection's while it reads.
        JsonLineReader reader(fd, kMaxLine, OtherLines::kAreSkipped);
        while (auto message = reader.Next(-1)) Handle(*message);
      }
      {
        // Closed while no send is under way, so that no sender still holds its number
        // when a new connection reuses it.
        std::lock_guard sending(sendMutex_);
        std::lock_guard lock(mutex_);
        if (fd_ >= 0 && fd_ == fd) {
          host::Close(fd_);
          fd_ = -1;
        }
        replyArrived_.notify_all();
        wake_.notify_all();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      std::lock_guard lock(mutex_);
      if (fd_ < 0) ConnectLocked();
    }
  }

  void Handle(const JsonValue& m) {
    if (protocol::IsAnswer(m)) {
      std::lock_guard lock(mutex_);
      uint64_t seq = static_cast<uint64_t>(m["seq"].AsInt());
      auto it = replies_.find(seq);
      if (it != replies_.end()) it->second = m;
      replyArrived_.notify_all();
      return;
    }
    const std::string& name = protocol::NameOf(m);
    for (const Route& route : Routes()) {
      if (route.name == name) {
        route.handle(*this, m);
        return;
      }
    }
  }

  // The shell's messages to the program, one row each.
  struct Route {
    std::string_view name;
    void (*handle)(ConnectionToShell& connection, const JsonValue& message);
  };
  template <class M, void (ConnectionToShell::*Method)(const M&)>
  static Route On() {
    return {M::kName, [](ConnectionToShell& c, const JsonValue& m) { (c.*Method)(protocol::Decode<M>(m)); }};
  }
  static const std::vector<Route>& Routes() {
    static const std::vector<Route> routes = {
        On<p::Key, &ConnectionToShell::OnKey>(),
        On<p::Tap, &ConnectionToShell::OnTap>(),
        On<p::Touch, &ConnectionToShell::OnTouch>(),
        On<p::TypeText, &ConnectionToShell::OnTypeText>(),
        On<p::FileChanged, &ConnectionToShell::OnFileChanged>(),
        On<p::WatchEnded, &ConnectionToShell::OnWatchEnded>(),
        On<p::Front, &ConnectionToShell::OnFront>(),
        On<p::Post, &ConnectionToShell::OnPost>(),
    };
    return routes;
  }

  // An input step goes to the thread whose windows are on the screen; the publishing
  // thread answers it once that thread has handled it.
  void OnKey(const p::Key& m) {
    ThreadId ui = UiThread();
    bool posted = ui != 0 && PostThreadMessage(ui, kInputKey, m.key, 0);
    QueueAnswer(m.seq, posted ? ui : 0, 0);
  }
  void OnTap(const p::Tap& m) { PostText(m.seq, kInputTap, m.text); }
  void OnTypeText(const p::TypeText& m) { PostText(m.seq, kInputText, m.text); }
  void OnTouch(const p::Touch& m) {
    static const std::pair<std::string_view, uint32_t> kActions[] = {
        {"tap", kTouchTap}, {"press", kTouchPress}, {"move", kTouchMove}, {"release", kTouchRelease}};
    ThreadId ui = UiThread();
    uintptr_t id = 0;
    bool posted = false;
    for (const auto& [name, action] : kActions) {
      if (name != m.action || ui == 0) continue;
      id = StoreTouch(PendingTouch{action, Point{static_cast<int>(m.x), static_cast<int>(m.y)}});
      posted = PostThreadMessage(ui, kInputPoint, id, 0);
    }
    QueueAnswer(m.seq, posted ? ui : 0, id);
  }
  void PostText(uint64_t seq, uint32_t message, const std::u16string& text) {
    ThreadId ui = UiThread();
    uintptr_t tap = 0;
    bool posted = false;
    if (ui != 0) {
      tap = StoreTapText(text);
      posted = PostThreadMessage(ui, message, tap, 0);
    }
    QueueAnswer(seq, posted ? ui : 0, tap);
  }
  void QueueAnswer(uint64_t seq, ThreadId thread, uintptr_t tap) {
    std::lock_guard lock(mutex_);
    jobs_.push_back({seq, thread, tap});
    wake_.notify_all();
  }
  void OnFileChanged(const p::FileChanged& m) { DeliverFileChange(m); }
  void OnWatchEnded(const p::WatchEnded& m) { DeliverSubscriptionEnded(m); }
  void OnFront(const p::Front& m) {
    WindowHandle w = HandleFromText(m.handle);
    if (auto o = Object(w)) PostThreadMessage(o->thread, kInputFront, reinterpret_cast<uintptr_t>(w), 0);
  }
  void OnPost(const p::Post& m) {
    WindowHandle w = HandleFromText(m.handle);
    if (Object(w)) PostMessage(w, m.message, static_cast<uintptr_t>(m.wParam), static_cast<intptr_t>(m.lParam));
  }

  // Waits until the thread has handled what is queued for it (bounded, so a thread that
  // never rests does not hold the answer back for ever).
  static void WaitIdle(ThreadId thread) {
    for (int round = 0; round < 100; ++round) {
      bool busy = false;
      if (!CallOnThread(thread, [&] {
            Message m;
            busy = PeekMessage(&m, nullptr, 0, 0, kPmNoRemove) && m.message != kWmTimer;
          }))
        return;
      if (!busy) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  void PublishLoop() {
    uint64_t published = 0;
    uint64_t publishedOn = 0;  // the connection the last publication went to
    for (;;) {
      std::deque<InputJob> jobs;
      uint64_t connection;
      {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(100));
        if (fd_ < 0) continue;
        connection = connection_;
        jobs.swap(jobs_);
      }
      for (const auto& job : jobs)
        if (job.thread) WaitIdle(job.thread);
      uint64_t generation = WindowTable::Get().Generation();
      if (generation != published || connection != publishedOn || !jobs.empty()) {
        ThreadId ui = UiThread();
        JsonValue screen;
        bool described = false;
        if (ui != 0) {
          described = CallOnThread(ui, [&] { screen = DescribeProcess(); });
        }
        if (!described) screen = DescribeProcessWithoutWindows();
        if (Send(protocol::Encode(p::Publish{std::move(screen)}))) {
          published = generation;
          publishedOn = connection;
        }
      }
      for (const auto& job : jobs) {
        bool matched = job.thread != 0;
        // A tap whose action opened a modal loop (a message box, a menu) is still being
        // dispatched; it has no outcome yet, but it did match something.
        if (job.tap) matched = TapOutcome(job.tap).value_or(!TapPending(job.tap));
        Send(protocol::Encode(p::StepDone{job.seq, matched}));
      }
    }
  }

  static JsonValue DescribeProcessWithoutWindows() {
    JsonValue p = JsonValue::Object();
    p["pid"] = static_cast<unsigned long long>(CurrentProcessId());
    p["windows"] = JsonValue::Array();
    return p;
  }

  std::mutex mutex_;
  std::mutex sendMutex_;
  std::condition_variable wake_;
  std::condition_variable replyArrived_;
  int fd_ = -1;
  uint64_t connection_ = 0;  // counts the connections made
  bool started_ = false;
  std::map<std::string, JsonValue> standing_;
  std::chrono::steady_clock::time_point lastAttempt_{};
  uint64_t nextSeq_ = 1;
  std::map<uint64_t, std::optional<JsonValue>> replies_;
  std::map<uint64_t, RemoteWindow> remote_;
  std::deque<InputJob> jobs_;
};

}  // namespace

void ActAsShell(ShellSide* side) { shellSide = side; }

void OnTopLevelChanged() {
  if (shellSide.load() != nullptr) return;
  auto& connection = ConnectionToShell::Get();
  if (connection.EnsureConnected()) connection.Changed();
}

bool ShellPostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (ShellSide* side = shellSide.load()) return side->Post(window, message, wParam, lParam);
  p::Post m{HandleText(window), message, static_cast<uint64_t>(wParam), static_cast<int64_t>(lParam)};
  auto& connection = ConnectionToShell::Get();
  if (!connection.EnsureConnected() || !connection.Send(protocol::Encode(m))) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  return true;
}

WindowHandle ShellFindWindow(std::u16string_view className, std::u16string_view title) {
  if (ShellSide* side = shellSide.load()) {
    Rect r;
    WindowHandle w = side->Find(className, title, &r);
    return IsLocalHandle(w) ? nullptr : w;
  }
  auto reply = AskShell(p::Find{std::u16string(className), std::u16string(title)});
  if (!reply || !reply->handle) return nullptr;
  WindowHandle w = HandleFromText(*reply->handle);
  if (w == nullptr || IsLocalHandle(w)) return nullptr;
  ConnectionToShell::Get().Remember(w, (reply->rect ? RectFromValue(*reply->rect) : std::nullopt).value_or(Rect{}));
  return w;
}

bool ShellBringToFront(WindowHandle window) {
  if (ShellSide* side = shellSide.load()) return side->BringToFront(window);
  if (IsLocalHandle(window)) {
    // The shell learns about a local change from the next publication.
    ConnectionToShell::Get().Changed();
    return true;
  }
  auto& connection = ConnectionToShell::Get();
  return connection.EnsureConnected() && connection.Send(protocol::Encode(p::Front{HandleText(window)}));
}

WindowHandle ShellForegroundWindow() {
  if (ShellSide* side = shellSide.load()) {
    WindowHandle w = side->Foreground();
    return IsLocalHandle(w) ? nullptr : w;
  }
  return nullptr;
}

std::optional<Rect> ShellWindowRect(WindowHandle window) { return ConnectionToShell::Get().RemoteRect(window); }

}  // namespace handset::windows

namespace handset::windows {

void KeepWithShell(const std::string& key, JsonValue request) {
  if (shellSide.load() == nullptr) ConnectionToShell::Get().KeepStanding(key, std::move(request));
}

void ForgetWithShell(const std::string& key) { ConnectionToShell::Get().DropStanding(key); }

std::optional<JsonValue> RequestOfShell(const JsonValue& request) {
  if (shellSide.load() != nullptr) return std::nullopt;
  return ConnectionToShell::Get().Request(request, std::chrono::seconds(5));
}

}  // namespace handset::windows
