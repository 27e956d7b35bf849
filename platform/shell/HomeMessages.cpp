// The home screen in the shell: its share of the input, its window in the screen's state,
// the programs it starts and the pictures of its rows.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ScreenPage.h"
#include "ShellServer.h"
#include "handset/Dialog.h"
#include "handset/Errors.h"
#include "handset/Process.h"
#include "handset/Text.h"
#include "handset/internal/HostPaths.h"
#include "handset/internal/WindowInspection.h"

namespace handset::shell {

namespace {

constexpr uintmax_t kMaxPicture = 1024 * 1024;

// The picture file `file` beside the program `program`, when it may be served.
bool PictureBeside(const std::u16string& program, const std::u16string& file, std::string* type, std::string* body) {
  const char* mime = ScreenPage::PictureType(Utf16ToUtf8(file));
  size_t slash = program.find_last_of(u'\\');
  if (mime == nullptr || slash == std::u16string::npos) return false;
  auto host = ResolvePath(program.substr(0, slash + 1) + file);
  if (!host) return false;
  std::error_code ec;
  if (std::filesystem::is_symlink(*host, ec) || !std::filesystem::is_regular_file(*host, ec) ||
      std::filesystem::file_size(*host, ec) > kMaxPicture || ec)
    return false;
  std::ifstream in(*host, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || data.empty() || data.size() > kMaxPicture) return false;
  *type = mime;
  *body = std::move(data);
  return true;
}

}  // namespace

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
