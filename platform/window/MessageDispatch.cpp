// Messages to windows: calling procedures, sending across threads, posting, the default
// procedure, dispatching queued messages, the message loop and the modal loop.
#include <algorithm>
#include <map>
#include <mutex>

#include "handset/internal/LineEvents.h"
#include "WindowSystem.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/Text.h"

namespace handset {
namespace windows {

// Brings messages to window procedures, at once or through a thread's queue. SendMessage runs the
// procedure on the thread that owns the window and returns its result, while PostMessage leaves
// the message for RunMessageLoop or RunModalLoop to take out. The loops offer it to a dialog if
// there is one, let TranslateMessage post a character for it and pass it to DispatchMessage, which
// sends it to its window or handles a windowless one here. Windows without a procedure fall back
// on DefWindowProc.
intptr_t CallProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto object = Object(window);
  if (!object) return 0;
  WindowProcedure procedure;
  {
    // Copied under the lock but called after its release, since the procedure may need the same
    // lock, as DefWindowProc does.
    std::lock_guard lock(WindowTable::Get().Lock());
    procedure = object->procedure;
  }
  return procedure ? procedure(window, message, wParam, lParam) : DefWindowProc(window, message, wParam, lParam);
}

void NotifyParent(WindowHandle control, int32_t code, NotifyHeader* header) {
  auto o = Object(control);
  if (!o || o->parent == nullptr) return;
  NotifyHeader local;
  // Without a header from the caller a local one is sent, so the parent may use the pointer only
  // while handling the message.
  if (header == nullptr) header = &local;
  header->from = control;
  header->idFrom = static_cast<uintptr_t>(o->id);
  header->code = code;
  SendMessage(o->parent, kWmNotify, static_cast<uintptr_t>(o->id), reinterpret_cast<intptr_t>(header));
}

void CommandParent(WindowHandle control, uint32_t notification) {
  auto o = Object(control);
  if (!o || o->parent == nullptr) return;
  SendMessage(o->parent, kWmCommand, MakeParam(static_cast<uint32_t>(o->id), notification),
              reinterpret_cast<intptr_t>(control));
}

// Returns true once finished() holds, false on a quit request or when GetMessage fails. finished()
// is asked only between messages, so a change made without any message can go unnoticed while
// GetMessage waits.
bool RunModalLoop(const std::function<bool()>& finished, WindowHandle dialog) {
  while (!finished()) {
    Message message;
    int got = GetMessage(&message);
    if (got <= 0) {
      // The quit request belongs to the loop outside: it gets it again once this one ends.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    if (dialog != nullptr && IsDialogMessage(dialog, message)) continue;
    TranslateMessage(message);
    DispatchMessage(message);
  }
  return true;
}

}  // namespace windows

using namespace windows;

intptr_t CallWindowProc(WindowProcedure procedure, WindowHandle window, uint32_t message, uintptr_t wParam,
                        intptr_t lParam) {
  return procedure ? procedure(window, message, wParam, lParam) : DefWindowProc(window, message, wParam, lParam);
}

intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto object = Object(window);
  if (!object) {
    SetLastError(kErrorInvalidHandle);
    return 0;
  }
  if (object->thread == CurrentThreadId()) return CallProcedure(window, message, wParam, lParam);
  intptr_t result = 0;
  // CallProcedure looks the window up again on its own thread, so one destroyed meanwhile gives 0.
  // A failed call gives 0 too, which looks like a procedure's own 0.
  if (!CallOnThread(object->thread, [&] { result = CallProcedure(window, message, wParam, lParam); })) return 0;
  return result;
}

intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto object = Object(window);
  if (!object) return 0;
  auto& table = WindowTable::Get();
  switch (message) {
    case kWmSetText: {
      const auto* text = reinterpret_cast<const char16_t*>(lParam);
      {
        std::lock_guard lock(table.Lock());
        object->text = text ? std::u16string(text) : std::u16string();
      }
      table.Touch();
      if (object->parent == nullptr) OnTopLevelChanged();
      return 1;
    }
    case kWmGetText: {
      auto* buffer = reinterpret_cast<char16_t*>(lParam);
      if (buffer == nullptr || wParam == 0) return 0;
      std::lock_guard lock(table.Lock());
      // wParam counts the terminator: for the text Hello and wParam 4, n is min(5, 3) = 3, so Hel
      // and a zero are written and 3 is returned. Having ruled out wParam 0 keeps the subtraction
      // from wrapping.
      size_t n = std::min(object->text.size(), static_cast<size_t>(wParam) - 1);
      std::copy_n(object->text.data(), n, buffer);
      buffer[n] = 0;
      return static_cast<intptr_t>(n);
    }
    case kWmGetTextLength: {
      std::lock_guard lock(table.Lock());
      return static_cast<intptr_t>(object->text.size());
    }
    case kWmClose:
      DestroyWindow(window);
      return 0;
    case kWmPaint: {
      // A window that draws nothing still validates: its drawing becomes empty.
      PaintInfo paint;
      if (BeginPaint(window, &paint)) EndPaint(window, &paint);
      return 0;
    }
    case kWmActivate:
      if (LowWord(wParam) != kWaInactive) {
        WindowHandle restore;
        {
          std::lock_guard lock(table.Lock());
          restore = object->lastFocus;
        }
        // The remembered window may be gone or belong to another top-level window by now. A
        // top-level window then takes the focus itself, but only if nothing has it.
        if (restore && IsWindow(restore) && TopLevelOf(restore) == window) SetFocus(restore);
        else if (object->parent == nullptr && GetFocus() == nullptr) SetFocus(window);
      }
      return 0;
    case kWmHotKey:
      if (HighWord(static_cast<uintptr_t>(lParam)) == kVkTBack) SendBackToFocusWindow(message, wParam, lParam);
      return 0;
  }
  return 0;
}

// A null window means the calling thread's own queue, a handle of another process goes through the
// shell, and a local one to its owner's queue.
bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (window == nullptr) return PostThreadMessage(CurrentThreadId(), message, wParam, lParam);
  if (!IsLocalHandle(window)) return ShellPostMessage(window, message, wParam, lParam);
  auto object = Object(window);
  if (!object) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  return PostToQueue(object->thread, Message{window, message, wParam, lParam, 0});
}

bool TranslateMessage(const Message& message) {
  if (message.message != kWmKeyDown) return false;
  uint32_t key = static_cast<uint32_t>(message.wParam);
  bool printable = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == ' ';
  if (!printable) return false;
  // Posted, not sent, so the loops dispatch the key press before its character. The key code is
  // passed unchanged: key A, 65, gives character 65.
  return PostMessage(message.window, kWmChar, key, message.lParam);
}

intptr_t DispatchMessage(const Message& message) {
  if (message.window == nullptr) {
    switch (message.message) {
      case kInputKey:
        RouteKey(static_cast<uint32_t>(message.wParam));
        return 0;
      case kInputFront: {
        SetForegroundWindow(reinterpret_cast<WindowHandle>(message.wParam));
        return 0;
      }
      case kInputText: {
        bool matched = RouteText(TakeTapText(message.wParam));
        RecordTapOutcome(message.wParam, matched);
        return matched ? 1 : 0;
      }
      case kInputTap: {
        bool matched = RouteTap(TakeTapText(message.wParam));
        RecordTapOutcome(message.wParam, matched);
        return matched ? 1 : 0;
      }
      case kInputPoint: {
        auto touch = TakeTouch(message.wParam);
        bool matched = touch && RoutePoint(touch->action, touch->at);
        RecordTapOutcome(message.wParam, matched);
        return matched ? 1 : 0;
      }
      case kWmTimer:
        RunTimerCallback(nullptr, message.wParam, message.time);
        return 0;
      case telephony::kLineEventMessage:
        telephony::DeliverLineEvent(message.wParam);
        return 0;
    }
    return 0;
  }
  if (message.message == kWmTimer && RunTimerCallback(message.window, message.wParam, message.time)) return 0;
  return SendMessage(message.window, message.message, message.wParam, message.lParam);
}

int RunMessageLoop() {
  Message message;
  int got;
  while ((got = GetMessage(&message)) > 0) {
    // Asked anew for each message, because handling the previous one may have activated another
    // window.
    WindowHandle active = GetActiveWindow();
    if (active && IsDialog(active) && IsDialogMessage(active, message)) continue;
    TranslateMessage(message);
    DispatchMessage(message);
  }
  return got == 0 ? static_cast<int>(message.wParam) : -1;
}

}  // namespace handset
