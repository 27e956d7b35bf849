// The shell's watch over the device's service host: a host that ends without being
// stopped (killed, crashed) is started again, at most a few times a minute.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "handset/Process.h"

namespace handset::shell {

class ServiceHostWatch {
 public:
  using Clock = std::chrono::steady_clock;
  // Starts within this window, at most kMaxStarts of them.
  static constexpr std::chrono::seconds kWindow{60};
  static constexpr size_t kMaxStarts = 3;

  // `log` takes one line (without its line end) for the shell's log.
  explicit ServiceHostWatch(std::function<void(const std::string&)> log) : log_(std::move(log)) {}

  // Looks at the host: finds a running one to watch, or, when the watched one has ended
  // without a stop (a host ends with 0 only after it was asked to stop), starts it again
  // once the limit allows. The boot starts the first host; the watch never does.
  void Check(Clock::time_point now);
  // The process watched, 0 for none.
  ProcessId Watched() const { return host_ ? host_->Id() : 0; }

 private:
  bool FindRunning();
  void StartAgain(Clock::time_point now);

  std::function<void(const std::string&)> log_;
  std::unique_ptr<ProcessHandle> host_;
  bool restartDue_ = false;  // the watched host ended without a stop; not started yet
  bool toldWaiting_ = false;
  std::deque<Clock::time_point> starts_;
};

}  // namespace handset::shell
