// The home screen in the shell: its share of the input, its window in the screen's state,
// the programs it starts and the pictures of its rows.
#include <cstdio>

#include "ScreenPage.h"
#include "ShellServer.h"
#include "handset/Dialog.h"
#include "handset/Errors.h"
#include "handset/Process.h"
#include "handset/Text.h"
#include "handset/internal/WindowInspection.h"

namespace handset::shell {

bool ShellServer::HomeStep(const InputQueue::Step& step) {
  const bool shown = registry_.ForegroundProgram() == nullptr;
  HomeScreen::Outcome outcome;
  switch (step.kind) {
    case InputQueue::Step::Kind::kKey: outcome = home_.Key(step.key, shown); break;
    case InputQueue::Step::Kind::kTap: outcome = home_.Tap(step.text, shown); break;
    case InputQueue::Step::Kind::kTouch:
      if (step.touch != "tap") return false;
      outcome = home_.TapAt(step.x, step.y, shown, GetScreenSize());
      break;
    default: return false;
  }
  if (outcome.launch) Launch(*outcome.launch);
  return outcome.taken;
}

void ShellServer::Launch(const HomeScreen::Launch& launch) {
  if (!CreateProcess(launch.program, launch.arguments)) {
    std::fprintf(stderr, "shell: cannot start %s (%s)\n", TerminalText(launch.program).c_str(),
                 ErrorText(GetLastError()).c_str());
    std::fflush(stderr);
  }
}

void ShellServer::AddHomeState(JsonValue& s, bool homeShown) const {
  const ScreenSize size = GetScreenSize();
  if (homeShown) {
    s["window"] = home_.Window(windows::HandleText(homeWindow_), GetLocalTime(), size);
    s["program"] = std::u16string_view(u"shell32.exe");
    s["pid"] = static_cast<unsigned long long>(CurrentProcessId());
  }
  if (home_.PocketPc()) {
    s["start"] = home_.StartMenuState(size);
    s["titlebar"]["start"] = windows::RectValue(Rect{0, 0, HomeScreen::kStartWidth, kTitleBarHeight});
  }
}

bool ShellServer::HomePicture(const std::string& program, std::string* type, std::string* body) const {
  const StartMenuEntry* row = home_.RowStarting(Utf8ToUtf16(program));
  if (row == nullptr) return false;
  if (row->icon && PictureBeside(row->shortcut->target, row->icon->file, type, body)) return true;
  const ScreenPage::Asset* plain = ScreenPage::Find("/program.svg");
  *type = plain->type;
  *body = plain->body;
  return true;
}

}  // namespace handset::shell
