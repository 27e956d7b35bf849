// The programs' window messages to the shell: who is connected, what each shows, the
// answers to input steps, and the requests for other programs' windows.
#include "ShellServer.h"

namespace handset::shell {

namespace p = protocol::shell;

void ShellServer::OnHello(Connection& c, const p::Hello& m) {
  c.program = true;
  c.pid = static_cast<ProcessId>(m.pid);
  c.name = m.name;
}

void ShellServer::OnPublish(Connection& c, const p::Publish& m) {
  registry_.Publish(c.pid, c.name, m.screen);
  RestoreForeground();
}

void ShellServer::OnStepDone(Connection& c, const p::StepDone& m) { input_.Answered(c.pid, m.seq, m.matched); }

p::Find::Answer ShellServer::OnFind(Connection&, const p::Find& m) {
  p::Find::Answer answer;
  if (auto found = registry_.Find(m.className, m.title)) {
    answer.handle = found->handle;
    answer.rect = found->rect;
  }
  return answer;
}

void ShellServer::OnFront(Connection& c, const p::Front& m) {
  ProcessId owner = registry_.OwnerOf(m.handle);
  if (owner == 0) return;
  registry_.ToFront(owner);
  // The owner activates the window itself; a program that asked for its own window has
  // done so already.
  if (owner != c.pid) {
    if (Connection* target = ProgramConnection(owner)) SendMessage(*target, p::Front{m.handle});
  }
}

void ShellServer::OnPost(Connection&, const p::Post& m) {
  PostToProgram(m.handle, m.message, static_cast<uintptr_t>(m.wParam), static_cast<intptr_t>(m.lParam));
}

bool ShellServer::PostToProgram(const std::string& handle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  ProcessId owner = registry_.OwnerOf(handle);
  Connection* target = owner ? ProgramConnection(owner) : nullptr;
  if (target == nullptr) return false;
  return SendMessage(*target, p::Post{handle, message, static_cast<uint64_t>(wParam), static_cast<int64_t>(lParam)});
}

void ShellServer::RestoreForeground() {
  const JsonValue* w = registry_.ForegroundWindow();
  if (w == nullptr || !(*w)["minimized"].AsBool()) {
    restored_.clear();
    return;
  }
  // The window that now shows was sent behind; its program brings it back, once.
  std::string handle = (*w)["handle"].AsString();
  if (handle == restored_) return;
  restored_ = handle;
  if (Connection* target = ProgramConnection(registry_.WindowProgram()->pid)) SendMessage(*target, p::Front{handle});
}

WindowHandle ShellServer::Find(std::u16string_view className, std::u16string_view title, Rect*) {
  auto found = registry_.Find(className, title);
  if (!found) return nullptr;
  return windows::HandleFromText(found->handle);
}

bool ShellServer::BringToFront(WindowHandle window) {
  ProcessId owner = registry_.OwnerOf(windows::HandleText(window));
  if (owner == 0) return false;
  registry_.ToFront(owner);
  return true;
}

bool ShellServer::Post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return PostToProgram(windows::HandleText(window), message, wParam, lParam);
}

WindowHandle ShellServer::Foreground() {
  const JsonValue* w = registry_.ForegroundWindow();
  return w ? windows::HandleFromText((*w)["handle"].AsString()) : nullptr;
}

}  // namespace handset::shell
