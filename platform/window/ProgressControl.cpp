// The progress bar: a position inside a range.
#include <algorithm>

#include "WindowSystem.h"

namespace handset::windows {

namespace {

// Keeps a progress bar as a position, a range and a step, attached to its window when kWmCreate
// arrives. Messages before that, and those the bar does not know, go to DefWindowProc. Position
// changes go through Set, which keeps the position in range, marks the window table as changed and
// returns the old position as the message's result.
struct ProgressData : ControlData {
  int low = 0;
  int high = 100;
  int position = 0;
  int step = 10;

  void Describe(WindowHandle self, JsonValue& out) override {
    out["position"] = position;
    out["min"] = low;
    out["max"] = high;
  }
  int Set(int p) {
    int old = position;
    // The range may be given backwards, such as 100 to 0, and std::clamp needs its lower bound
    // first.
    position = std::clamp(p, std::min(low, high), std::max(low, high));
    WindowTable::Get().Touch();
    return old;
  }
};

intptr_t ProgressProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kWmCreate) {
    SetData(window, std::make_shared<ProgressData>());
    return 0;
  }
  auto data = DataOf<ProgressData>(window);
  if (!data) return DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case kPbmSetRange: {
      intptr_t old = static_cast<intptr_t>(MakeParam(data->low, data->high));
      data->low = static_cast<int>(LowWord(static_cast<uintptr_t>(lParam)));
      data->high = static_cast<int>(HighWord(static_cast<uintptr_t>(lParam)));
      // Set again so that the position fits the new range: 80 becomes 50 when the range shrinks to
      // 0 to 50.
      data->Set(data->position);
      return old;
    }
    case kPbmSetRange32: {
      intptr_t old = static_cast<intptr_t>(MakeParam(data->low, data->high));
      data->low = static_cast<int>(wParam);
      data->high = static_cast<int>(lParam);
      data->Set(data->position);
      return old;
    }
    case kPbmSetPos: return data->Set(static_cast<int>(wParam));
    case kPbmDeltaPos: return data->Set(data->position + static_cast<int>(wParam));
    case kPbmSetStep: {
      int old = data->step;
      data->step = static_cast<int>(wParam);
      return old;
    }
    case kPbmStepIt: {
      // Stepping past the end starts again from the beginning, as the handset's bar does.
      int next = data->position + data->step;
      // The overshoot is kept: in 0 to 100, a step of 10 from 95 gives 105 and lands on 5.
      if (next > data->high) next = data->low + (next - data->high);
      return data->Set(next);
    }
    case kPbmGetPos: return data->position;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

void RegisterProgressClass() {
  WindowClass c;
  c.procedure = ProgressProcedure;
  c.className = kProgressClass;
  RegisterClass(c);
}

}  // namespace handset::windows
