// The shell's server: the programs' socket in the run folder, the screen page on the
// loopback interface, the window registry, the tray, the notification bubbles, the
// subscriptions to file changes, the input that goes to the foreground program, and the
// watch that starts the service host again when it ends without a stop.
//
// Where a message of the shell's protocol (handset/internal/protocol/ShellProtocol.h) is handled:
//   ShellServer.cpp        sockets, connections, the handler table
//   ProgramMessages.cpp    hello, publish, done, find, front, post
//   TrayMessages.cpp       tray, notify, unnotify (rules in TrayAndBubbles)
//   FileWatchMessages.cpp  watch, unwatch, and the changes sent out (rules in FileWatchList)
//   CommandMessages.cpp    screen, input, stop (the steps in InputQueue)
//   ScreenHttp.cpp         the screen page's requests
//   HomeMessages.cpp       the home screen's input, state and pictures (rules in HomeScreen)
#pragma once
#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "handset/internal/protocol/ShellProtocol.h"
#include "handset/internal/ConnectionToShell.h"
#include "handset/internal/ShellSocket.h"
#include "FileWatchList.h"
#include "HomeScreen.h"
#include "InputQueue.h"
#include "ServiceHostWatch.h"
#include "StoreWatcher.h"
#include "TrayAndBubbles.h"
#include "WindowRegistry.h"
#include "handset/Json.h"

namespace handset::shell {

using Clock = std::chrono::steady_clock;

class ShellServer : public windows::ShellSide {
 public:
  struct Limits {
    // A page connection must have sent its whole request within this time.
    std::chrono::milliseconds requestTimeout{3000};
    // Page connections that passed the token, at a time; more get 503.
    size_t maxPageConnections = 32;
    // Page connections still without a whole request; a new one closes the oldest.
    size_t maxWaitingPageConnections = 128;
    // Output a client has not read yet beyond which it is dropped.
    size_t maxQueued = 64 * 1024 * 1024;
    // Output all clients together have not read yet beyond which the client with the most
    // of it unread (the slowest reader) is dropped, until the rest fits.
    size_t maxQueuedTotal = 128 * 1024 * 1024;
    // File changes a program has not read yet beyond which its subscriptions end.
    size_t maxQueuedFileChanges = 1024 * 1024;
  };
  explicit ShellServer(Limits limits);
  ShellServer() : ShellServer(Limits{}) {}
  ~ShellServer() override;
  // Opens the socket and the page; false (with a message on standard error) when another
  // shell runs or a socket cannot be opened.
  bool Start();
  // Serves until asked to stop; the exit code.
  int Run();

  // The screen page's address, with its token.
  const std::string& Url() const { return url_; }

  // The foreground screen as the page and `handset screen` see it.
  JsonValue State() const;

  // ShellSide: the shell's own window requests.
  WindowHandle Find(std::u16string_view className, std::u16string_view title, Rect* rect) override;
  bool BringToFront(WindowHandle window) override;
  bool Post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  WindowHandle Foreground() override;

 private:
  struct Outgoing {
    std::string bytes;
    bool fileChange;
  };
  struct Connection {
    uint64_t id = 0;
    int fd = -1;  // not blocking
    std::string in;
    bool http = false;
    bool program = false;  // said hello
    ProcessId pid = 0;
    std::u16string name;
    Clock::time_point opened;
    bool requestTaken = false;  // a page connection's request was read whole
    bool passedToken = false;
    // What waits to be sent, the front one partly sent; closed once sent, or at the end
    // of the loop's round when dropped.
    std::deque<Outgoing> out;
    size_t sentOfFront = 0;
    size_t queued = 0;
    size_t queuedFileChanges = 0;
    bool closeWhenSent = false;
    bool drop = false;
  };
  // The answer to a request the shell does not serve.
  struct Refusal {
    bool ok = false;
    std::string error;
    static void Fields(auto& m, auto& f) {
      f("ok", m.ok);
      f("error", m.error);
    }
  };
  // Where an answer that comes later goes.
  struct ReplyTo {
    uint64_t connection = 0;
    JsonValue seq;
  };
  // One row of the handler table.
  struct Handler {
    std::string_view name;
    bool programsOnly;  // only a connection that said hello may send it
    void (*handle)(ShellServer& server, Connection& from, const JsonValue& message);
  };
  static const std::vector<Handler>& Handlers();
  // Rows for a message answered at once, one not answered, one answered later.
  template <class M, auto Method>
  static Handler Answered(bool programsOnly);
  template <class M, auto Method>
  static Handler OneWay(bool programsOnly);
  template <class M, auto Method>
  static Handler Deferred(bool programsOnly);

  void PublishOwnWindows();
  void Accept(int listener, bool http);
  void Close(uint64_t id);
  void CloseDropped();
  void FlushBeforeEnd();
  bool Queue(Connection& c, std::string bytes, bool fileChange);
  void Flush(Connection& c);
  // Marks the connection for closing and lets go of its unsent output at once.
  void Drop(Connection& c);
  // Takes `bytes` of `c`'s output off what waits to be sent (and off its file changes).
  void Unqueue(Connection& c, size_t bytes, bool fileChange);
  Connection* ById(uint64_t id);
  Connection* ProgramConnection(ProcessId pid);
  void OnReadable(Connection& c);
  void OnMessage(Connection& c, const JsonValue& m);
  bool Send(Connection& c, const JsonValue& message);
  template <class M>
  bool SendMessage(Connection& c, const M& message) {
    return Send(c, protocol::Encode(message));
  }
  template <class A>
  void Reply(const ReplyTo& to, const A& answer) {
    if (Connection* c = ById(to.connection)) Send(*c, protocol::EncodeAnswer(answer, to.seq));
  }

  // ProgramMessages.cpp
  void OnHello(Connection& c, const protocol::shell::Hello& m);
  void OnPublish(Connection& c, const protocol::shell::Publish& m);
  void OnStepDone(Connection& c, const protocol::shell::StepDone& m);
  protocol::shell::Find::Answer OnFind(Connection& c, const protocol::shell::Find& m);
  void OnFront(Connection& c, const protocol::shell::Front& m);
  void OnPost(Connection& c, const protocol::shell::Post& m);
  bool PostToProgram(const std::string& handle, uint32_t message, uintptr_t wParam, intptr_t lParam);
  void RestoreForeground();

  // TrayMessages.cpp
  protocol::Ok OnTray(Connection& c, const protocol::shell::Tray& m);
  protocol::Ok OnNotify(Connection& c, const protocol::shell::Notify& m);
  protocol::Ok OnUnnotify(Connection& c, const protocol::shell::Unnotify& m);
  bool ShellTap(const std::u16string& text);
  // A touch of the screen on the shell's own parts: a bubble, the title bar's tray icons
  // and a dialog's OK button. A drag that starts there stays there until it is released.
  bool ShellTouch(const InputQueue::Step& step);
  bool touchOnShell_ = false;

  // FileWatchMessages.cpp
  protocol::Ok OnWatch(Connection& c, const protocol::shell::Watch& m);
  protocol::Ok OnUnwatch(Connection& c, const protocol::shell::Unwatch& m);
  // Sends each change to the programs it reaches; the home screen reloads once if any alters its rows.
  void Deliver(const std::vector<FileChange>& changes);
  void Deliver(const FileChange& change);
  void EndSubscriptions(Connection& c);

  // CommandMessages.cpp
  protocol::shell::Screen::Answer OnScreen(Connection& c, const protocol::shell::Screen& m);
  void OnInput(Connection& c, ReplyTo to, const protocol::shell::Input& m);
  protocol::Ok OnStop(Connection& c, const protocol::shell::Stop& m);
  ProcessId SendStep(const InputQueue::Step& step, uint64_t seq);
  // A touch as a step; false when it is none (an unknown action, a tap off the screen).
  static bool TouchStep(const std::string& action, long long x, long long y, std::vector<InputQueue::Step>* steps);

  // ScreenHttp.cpp
  void OnHttp(Connection& c);
  void SendHttp(Connection& c, int status, const std::string& type, const std::string& body);
  // A picture file of the program `pid`, for the page: beside its program file, or beside
  // `module`, a library the process has loaded.
  bool Picture(const std::string& pid, const std::string& module, const std::string& file, std::string* type,
               std::string* body) const;
  // The picture file `file` in or below the folder of the device file `image`: a regular
  // file of a picture type, at most 1 MB.
  static bool PictureBeside(const std::u16string& image, const std::u16string& file, std::string* type,
                            std::string* body);

  // HomeMessages.cpp
  // A key or tap for the home screen or the Start menu; true when it took it.
  bool HomeStep(const InputQueue::Step& step);
  void Launch(const HomeScreen::Launch& launch);
  // The home window where no program's is in front, and the Start menu of a Pocket PC.
  void AddHomeState(JsonValue& state, bool homeShown) const;
  // The icon of a program that a row of the home screen starts, or the plain picture of
  // a program without one.
  bool HomePicture(const std::string& program, std::string* type, std::string* body) const;

  Limits limits_;
  WindowRegistry registry_;
  std::map<uint64_t, Connection> connections_;
  size_t queuedTotal_ = 0;  // the output of every connection not sent yet
  uint64_t nextConnection_ = 1;
  int programSocket_ = -1;
  int pageSocket_ = -1;
  std::filesystem::path socketPath_;
  std::string urlFile_;
  std::string token_;
  std::string url_;
  bool stopping_ = false;

  InputQueue input_;
  TrayAndBubbles tray_;
  std::vector<WindowHandle> ownWindows_;
  HomeScreen home_;
  WindowHandle homeWindow_ = nullptr;
  std::string restored_;  // the sent-behind window last asked to come back

  StoreWatcher store_;
  FileWatchList fileWatches_;
  Clock::time_point lastCardCheck_{};
  ServiceHostWatch hostWatch_;
};

}  // namespace handset::shell
