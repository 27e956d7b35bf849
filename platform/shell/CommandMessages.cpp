// The handset command's requests: the screen, input for the foreground program, and the
// shell's end; and the input steps as they go to the program in front.
#include <algorithm>

#include "KeyNames.h"
#include "handset/Device.h"
#include "ScreenText.h"
#include "ShellServer.h"

namespace handset::shell {

namespace p = protocol::shell;

// Answers the screen, input and stop requests, and passes input steps to the program in front.
// Screen and stop are answered by the return value. An input request becomes a list of steps that
// joins the queue as a whole, and its reply comes from the queue's callback or at once on bad
// input. SendStep turns one step into the message for its kind.
p::Screen::Answer ShellServer::OnScreen(Connection&, const p::Screen& m) {
  p::Screen::Answer answer;
  answer.state = State();
  answer.text = ScreenText(answer.state, m.rects.value_or(false));
  return answer;
}

void ShellServer::OnInput(Connection&, ReplyTo to, const p::Input& m) {
  using Step = InputQueue::Step;
  // Steps are collected first, so an unknown key or bad touch queues nothing. Their order is
  // fixed: keys, tap, touch, text.
  std::vector<Step> steps;
  for (const std::string& name : m.keys) {
    auto key = KeyFromName(name);
    if (!key) {
      Reply(to, p::Input::Answer{false, std::nullopt, "unknown key '" + name + "'"});
      return;
    }
    steps.push_back(Step::Key(*key));
  }
  if (m.tap) steps.push_back(Step::Tap(*m.tap));
  if (m.touch) {
    // A missing coordinate becomes -1, which refuses a tap or press but puts a move or release at
    // the edge, 0.
    if (!TouchStep(*m.touch, m.x.value_or(-1), m.y.value_or(-1), &steps)) {
      const ScreenSize screen = GetScreenSize();
      Reply(to, p::Input::Answer{false, std::nullopt,
                                 "a touch is a tap, press, move or release at a point of the " + std::to_string(screen.width) +
                                     "x" + std::to_string(screen.height) + " screen"});
      return;
    }
  }
  if (m.type) steps.push_back(Step::Type(*m.type));
  input_.Add(std::move(steps), [this, to](bool matched) { Reply(to, p::Input::Answer{true, matched, std::nullopt}); });
}

protocol::Ok ShellServer::OnStop(Connection&, const p::Stop&) {
  stopping_ = true;
  return {true};
}

bool ShellServer::TouchStep(const std::string& action, long long x, long long y, std::vector<InputQueue::Step>* steps) {
  if (action != "tap" && action != "press" && action != "move" && action != "release") return false;
  const ScreenSize screen = GetScreenSize();
  // A drag may leave the screen; it goes on at its edge. A tap or press must be on it.
  if (action == "tap" || action == "press") {
    if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return false;
  }
  // On a screen 240 wide, a move to x 300 is sent as 239.
  steps->push_back(InputQueue::Step::Touch(action, static_cast<int>(std::clamp<long long>(x, 0, screen.width - 1)),
                                            static_cast<int>(std::clamp<long long>(y, 0, screen.height - 1))));
  return true;
}

ProcessId ShellServer::SendStep(const InputQueue::Step& step, uint64_t seq) {
  // Looked up for each step, so a step goes to the program in front at that moment. The result is
  // 0 when there is none, it has no connection or sending fails.
  const ProgramScreen* foreground = registry_.ForegroundProgram();
  Connection* target = foreground ? ProgramConnection(foreground->pid) : nullptr;
  if (target == nullptr) return 0;
  bool sent = false;
  switch (step.kind) {
    case InputQueue::Step::Kind::kKey: sent = SendMessage(*target, p::Key{seq, step.key}); break;
    case InputQueue::Step::Kind::kTap: sent = SendMessage(*target, p::Tap{seq, step.text}); break;
    case InputQueue::Step::Kind::kType: sent = SendMessage(*target, p::TypeText{seq, step.text}); break;
    case InputQueue::Step::Kind::kTouch: sent = SendMessage(*target, p::Touch{seq, step.touch, step.x, step.y}); break;
  }
  return sent ? target->pid : 0;
}

}  // namespace handset::shell
