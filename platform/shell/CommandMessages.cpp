// The handset command's requests: the screen, input for the foreground program, and the
// shell's end; and the input steps as they go to the program in front.
#include "KeyNames.h"
#include "ScreenText.h"
#include "ShellServer.h"

namespace handset::shell {

namespace p = protocol::shell;

// The text is made from the state already in the answer, so both describe the same moment.
p::Screen::Answer ShellServer::OnScreen(Connection&, const p::Screen&) {
  p::Screen::Answer answer;
  answer.state = State();
  answer.text = ScreenText(answer.state);
  return answer;
}

// The reply is sent through `to`, not returned, because it waits for the input queue's callback.
// All key names are resolved before anything is queued, so one unknown name means that no step of
// the request is carried out.
void ShellServer::OnInput(Connection&, ReplyTo to, const p::Input& m) {
  using Step = InputQueue::Step;
  std::vector<Step> steps;
  for (const std::string& name : m.keys) {
    auto key = KeyFromName(name);
    if (!key) {
      Reply(to, p::Input::Answer{false, std::nullopt, "unknown key '" + name + "'"});
      return;
    }
    steps.push_back(Step{Step::Kind::kKey, *key, {}});
  }
  // Steps run in a fixed order: the keys, then the tap, then the typed text.
  if (m.tap) steps.push_back(Step{Step::Kind::kTap, 0, *m.tap});
  if (m.type) steps.push_back(Step{Step::Kind::kType, 0, *m.type});
  // `to` is captured by value, since the callback may run after this call has returned.
  input_.Add(std::move(steps), [this, to](bool matched) { Reply(to, p::Input::Answer{true, matched, std::nullopt}); });
}

protocol::Ok ShellServer::OnStop(Connection&, const p::Stop&) {
  stopping_ = true;
  return {true};
}

// Returns the program the step went to, or 0 when no program is in front, it has no connection, or
// the send failed. `seq` travels with the message.
ProcessId ShellServer::SendStep(const InputQueue::Step& step, uint64_t seq) {
  const ProgramScreen* foreground = registry_.ForegroundProgram();
  Connection* target = foreground ? ProgramConnection(foreground->pid) : nullptr;
  if (target == nullptr) return 0;
  bool sent = false;
  switch (step.kind) {
    case InputQueue::Step::Kind::kKey: sent = SendMessage(*target, p::Key{seq, step.key}); break;
    case InputQueue::Step::Kind::kTap: sent = SendMessage(*target, p::Tap{seq, step.text}); break;
    case InputQueue::Step::Kind::kType: sent = SendMessage(*target, p::TypeText{seq, step.text}); break;
  }
  return sent ? target->pid : 0;
}

}  // namespace handset::shell
