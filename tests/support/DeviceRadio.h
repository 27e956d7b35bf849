// The device's radio for tests that ring calls or hand over messages: started on the test's
// device, ended with it.
#pragma once
#include <chrono>
#include <optional>
#include <thread>

#include "handset/internal/ConnectionToRadio.h"
#include "TempDevice.h"

namespace handset::testing {

// Starts the radio on `device` (current) and waits until it answers; its process id, or
// nullopt when it did not start or did not answer within 30 s of host time (the platform's
// clock may run fast in a test binary).
inline std::optional<ProcessId> StartRadio(TempDevice& device) {
  std::optional<ProcessId> pid = device.Start(u"\\Windows\\radio.exe", u"");
  if (!pid) return std::nullopt;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    std::optional<protocol::radio::Hello::Answer> hello = radio::Ask(protocol::radio::Hello{}, 1000);
    if (hello && hello->ok) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

}  // namespace handset::testing
