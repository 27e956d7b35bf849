// The shell's server: the programs' socket in the run folder, the screen page on the
// loopback interface, the window registry, the tray, the notification bubbles, and the
// input that goes to the foreground program.
#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "../window/ShellLink.h"
#include "BubbleHtml.h"
#include "StoreWatcher.h"
#include "WindowRegistry.h"
#include "handset/Json.h"

namespace handset::shell {

using Clock = std::chrono::steady_clock;

class ShellServer : public windows::ShellSide {
 public:
  ShellServer();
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
  struct Connection {
    uint64_t id = 0;
    int fd = -1;
    std::string in;
    bool http = false;
    bool program = false;
    ProcessId pid = 0;
    std::u16string name;
  };
  struct Step {
    bool tap = false;
    bool type = false;  // text typed into the focused field
    uint32_t key = 0;
    std::u16string text;
  };
  struct Job {
    std::vector<Step> steps;
    size_t next = 0;
    bool matched = true;
    std::function<void(bool matched)> done;
  };
  struct TrayIcon {
    ProcessId pid = 0;
    std::string handle;
    uint32_t id = 0;
    uint32_t callback = 0;
    JsonValue icon;
    std::string tip;
  };
  struct Bubble {
    ProcessId pid = 0;
    std::string clsid;
    uint32_t id = 0;
    std::string sink;
    std::string title;
    std::string html;
    std::vector<BubbleButton> buttons;
    std::optional<Clock::time_point> expires;  // none: shown until removed
  };

  void Accept(int listener, bool http);
  void Close(uint64_t id);
  Connection* ById(uint64_t id);
  Connection* ProgramConnection(ProcessId pid);
  void OnReadable(Connection& c);
  void OnMessage(Connection& c, const JsonValue& m);
  void OnHttp(Connection& c);
  void Reply(Connection& c, const JsonValue& request, JsonValue reply);
  void SendHttp(int fd, int status, const std::string& type, const std::string& body);

  void Enqueue(Job job);
  void Pump();
  void StepDone(bool matched);
  bool ShellTap(const std::u16string& text);
  bool PostToProgram(const std::string& handle, uint32_t message, uintptr_t wParam, intptr_t lParam);
  void PublishOwnWindows();
  void Deliver(const FileChange& change);
  void RestoreForeground();
  // A picture file beside the program `pid`, for the page.
  bool Picture(const std::string& pid, const std::string& file, std::string* type, std::string* body) const;

  WindowRegistry registry_;
  std::map<uint64_t, Connection> connections_;
  uint64_t nextConnection_ = 1;
  int programSocket_ = -1;
  int pageSocket_ = -1;
  std::string socketPath_;
  std::string urlFile_;
  std::string token_;
  std::string url_;
  bool stopping_ = false;

  std::deque<Job> jobs_;
  bool waiting_ = false;
  uint64_t waitSeq_ = 0;
  ProcessId waitPid_ = 0;
  std::chrono::steady_clock::time_point waitSince_;
  uint64_t nextSeq_ = 1;

  std::vector<TrayIcon> tray_;
  std::vector<Bubble> bubbles_;
  std::vector<WindowHandle> ownWindows_;
  std::string restored_;  // the sent-behind window last asked to come back

  struct FileWatch {
    ProcessId pid;
    std::string handle;
    uint32_t mask;
    std::u16string dir;  // upper case, without a trailing backslash; empty for all
    bool recursive;
  };
  StoreWatcher store_;
  std::vector<FileWatch> fileWatches_;
  Clock::time_point lastCardCheck_{};
};

}  // namespace handset::shell
