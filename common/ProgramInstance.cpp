// The single running copy of a program, by a named object and the first copy's window.
#include "ProgramInstance.h"

#include "handset/Window.h"

namespace {
constexpr int kInstanceTries = 5;
constexpr uint32_t kFindRetryMs = 500;
}  // namespace

std::unique_ptr<handset::NamedMutex> ClaimProgramInstance(std::u16string_view className, std::u16string_view title) {
  for (int attempt = 0; attempt < kInstanceTries; ++attempt) {
    bool existed = false;
    auto mutex = handset::NamedMutex::Create(className, &existed);
    if (!mutex) return nullptr;
    if (!existed) return mutex;
    mutex.reset();
    handset::WindowHandle running = handset::FindWindow(className, title);
    if (!running) {
      handset::Sleep(kFindRetryMs);
      running = handset::FindWindow(className, title);
    }
    if (running) {
      handset::SetForegroundWindow(running);
      return nullptr;
    }
  }
  return nullptr;
}
