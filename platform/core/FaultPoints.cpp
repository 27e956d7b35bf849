// The actions tests set at named points, and the kill point read from the environment.
#include "handset/FaultPoints.h"

#include <signal.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace handset::faults {

namespace {

// The names HANDSET_KILL_AT uses, in the order of Point.
constexpr std::array<std::string_view, static_cast<size_t>(Point::kCount)> kPointNames = {
    "store-copy-messages", "store-delete-messages", "store-delete-folder", "installer-change"};

std::mutex actionLock;
std::array<std::function<void()>, static_cast<size_t>(Point::kCount)> actions;
std::atomic<bool> anyAction{false};

// The point and the count of HANDSET_KILL_AT; kCount when it names none.
struct KillPlan {
  Point point = Point::kCount;
  unsigned long at = 0;
};

KillPlan ReadKillPlan() {
  KillPlan plan;
  const char* text = std::getenv("HANDSET_KILL_AT");
  if (text == nullptr) return plan;
  std::string_view spec(text);
  size_t colon = spec.rfind(':');
  if (colon == std::string_view::npos) return plan;
  char* end = nullptr;
  unsigned long at = std::strtoul(text + colon + 1, &end, 10);
  if (end == text + colon + 1 || *end != '\0' || at == 0) return plan;
  for (size_t i = 0; i < kPointNames.size(); ++i) {
    if (kPointNames[i] == spec.substr(0, colon)) {
      plan.point = static_cast<Point>(i);
      plan.at = at;
    }
  }
  return plan;
}

}  // namespace

void AtPoint(Point point, std::function<void()> action) {
  std::lock_guard lock(actionLock);
  actions[static_cast<size_t>(point)] = std::move(action);
  anyAction = false;
  for (const auto& a : actions) {
    if (a) anyAction = true;
  }
}

void Reached(Point point) {
  static const KillPlan kill = ReadKillPlan();
  static std::atomic<unsigned long> reached{0};
  if (kill.point == point && ++reached == kill.at) ::raise(SIGKILL);
  if (!anyAction.load(std::memory_order_relaxed)) return;
  std::function<void()> action;
  {
    std::lock_guard lock(actionLock);
    // Taken before it runs, so that the action may reach the point again without recursion.
    action = std::move(actions[static_cast<size_t>(point)]);
    actions[static_cast<size_t>(point)] = nullptr;
  }
  if (action) action();
}

}  // namespace handset::faults
