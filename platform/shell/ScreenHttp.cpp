// The screen page's HTTP on the loopback interface: the page's files, its state, its
// pictures and its input, each only with the token; and the state itself.
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "KeyNames.h"
#include "ScreenPage.h"
#include "ShellServer.h"
#include "handset/Device.h"
#include "handset/FileStore.h"
#include "handset/internal/HostPaths.h"
#include "handset/Process.h"
#include "handset/Text.h"
#include "handset/Time.h"
#include "handset/internal/WindowInspection.h"

namespace handset::shell {

namespace {

// Turns the bytes gathered on a page connection into one answer. OnHttp parses them, checks the
// token and the connection limit, then serves the state, a picture or a page file at once; input
// is queued instead and answered from the queue's callback when its job is done. SendHttp marks
// the connection to close before it queues the bytes. State reads the registry and the tray afresh
// on each call.
std::string ClockText() {
  LocalTime t = GetLocalTime();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u:%02u", static_cast<unsigned>(t.hour % 24), static_cast<unsigned>(t.minute % 60));
  return buf;
}

}  // namespace

JsonValue ShellServer::State() const {
  JsonValue s = JsonValue::Object();
  ScreenSize size = GetScreenSize();
  s["width"] = size.width;
  s["height"] = size.height;
  s["platform"] = PlatformTypeText();
  s["clock"] = ClockText();
  // The input goes to `input` (the program with an open menu first); the window shown is
  // `shows`'s, which is another program's when the menu's own program shows none.
  const ProgramScreen* input = registry_.ForegroundProgram();
  const ProgramScreen* shows = registry_.WindowProgram();
  const JsonValue* w = registry_.ForegroundWindow();
  s["window"] = w ? *w : JsonValue();
  s["program"] = shows ? JsonValue(shows->name) : JsonValue();
  s["pid"] = shows ? JsonValue(static_cast<unsigned long long>(shows->pid)) : JsonValue();
  s["menu"] = input ? input->screen["menu"] : JsonValue::Array();
  // A message box shows over the window it belongs to.
  if (w && shows && (*w)["kind"].AsString() == "messagebox") {
    bool after = false;
    for (const JsonValue& other : shows->screen["windows"].Items()) {
      if (&other == w) {
        after = true;
        continue;
      }
      if (after && other["visible"].AsBool() && !other["minimized"].AsBool()) {
        s["under"] = other;
        break;
      }
    }
    // A program that shows only the box (a service) shows it over the window in front.
    if (!s.Has("under")) {
      if (const JsonValue* behind = registry_.WindowBehind(shows->pid)) {
        s["under"] = *behind;
        s["underPid"] = static_cast<unsigned long long>(registry_.OwnerOf((*behind)["handle"].AsString()));
      }
    }
  }
  JsonValue bar = JsonValue::Object();
  bar["clock"] = windows::RectValue(TrayAndBubbles::ClockRect(size.width));
  if (w && (*w)["done"].AsBool()) bar["done"] = windows::RectValue(TrayAndBubbles::DoneRect(tray_.Icons().size(), size.width));
  s["titlebar"] = std::move(bar);
  s["tray"] = tray_.TrayState(size.width);
  s["bubbles"] = tray_.BubbleState(size.width);
  AddHomeState(s, w == nullptr);
  return s;
}

void ShellServer::OnHttp(Connection& c) {
  ScreenPage::Request request;
  switch (ScreenPage::Parse(c.in, &request)) {
    case ScreenPage::ParseResult::kIncomplete: return;
    case ScreenPage::ParseResult::kBad:
      c.requestTaken = true;
      SendHttp(c, 400, "text/plain", "bad request\n");
      return;
    case ScreenPage::ParseResult::kComplete: break;
  }
  c.in.clear();
  c.requestTaken = true;
  // The browser asks for the page's icon without the token; there is none.
  if (request.method == "GET" && request.path == "/favicon.ico") {
    SendHttp(c, 404, "text/plain", "not found\n");
    return;
  }
  if (!ScreenPage::TokenMatches(request.token, token_)) {
    SendHttp(c, 403, "text/plain", "forbidden\n");
    return;
  }
  // Only connections that passed the token count against the page's limit.
  size_t passed = 0;
  for (const auto& [id, other] : connections_) passed += other.http && other.passedToken && !other.drop ? 1 : 0;
  if (passed >= limits_.maxPageConnections) {
    SendHttp(c, 503, "text/plain", "busy\n");
    return;
  }
  c.passedToken = true;
  if (request.method == "GET") {
    if (request.path == "/state") {
      SendHttp(c, 200, "application/json", State().Serialize());
    } else if (request.path == "/picture") {
      std::string type, body;
      bool found = request.query.count("program")
                       ? HomePicture(request.query["program"], &type, &body)
                       : Picture(request.query["pid"], request.query["module"], request.query["file"], &type, &body);
      if (found) SendHttp(c, 200, type, body);
      else SendHttp(c, 404, "text/plain", "no such picture\n");
    } else if (const ScreenPage::Asset* asset = ScreenPage::Find(request.path)) {
      std::string body = asset->body;
      for (size_t at; (at = body.find("@TOKEN@")) != std::string::npos;) body.replace(at, 7, token_);
      SendHttp(c, 200, asset->type, body);
    } else {
      SendHttp(c, 404, "text/plain", "not found\n");
    }
    return;
  }
  if (request.method == "POST" && request.path == "/input") {
    auto body = JsonValue::Parse(request.body);
    using Step = InputQueue::Step;
    std::vector<Step> steps;
    bool badTouch = false;
    if (body && body->IsObject()) {
      if (auto key = KeyFromName((*body)["key"].AsString())) steps.push_back(Step::Key(*key));
      // A tap at a point ({"tap": [x, y]}), or a drag's press, move or release.
      for (const char* action : {"tap", "press", "move", "release"}) {
        const JsonValue& at = (*body)[action];
        if (!at.IsArray()) continue;
        if (at.Size() != 2 || !TouchStep(action, at[0].AsInt(-1), at[1].AsInt(-1), &steps)) badTouch = true;
      }
      if ((*body).Has("tap") && !(*body)["tap"].IsArray()) steps.push_back(Step::Tap((*body)["tap"].AsText()));
      if ((*body).Has("type")) steps.push_back(Step::Type((*body)["type"].AsText()));
      if ((*body).Has("tray"))
        steps.push_back(Step::Tap(Utf8ToUtf16("tray:" + std::to_string((*body)["tray"].AsInt()))));
    }
    if (steps.empty() || badTouch) {
      SendHttp(c, 400, "text/plain", badTouch ? "a touch needs a point of the screen\n" : "no input\n");
      return;
    }
    uint64_t id = c.id;
    input_.Add(std::move(steps), [this, id](bool matched) {
      if (Connection* live = ById(id)) {
        JsonValue r = JsonValue::Object();
        r["matched"] = matched;
        SendHttp(*live, 200, "application/json", r.Serialize());
      }
    });
    return;
  }
  SendHttp(c, 405, "text/plain", "method not allowed\n");
}

void ShellServer::SendHttp(Connection& c, int status, const std::string& type, const std::string& body) {
  // One answer per connection: it closes once the answer is out.
  c.closeWhenSent = true;
  Queue(c, ScreenPage::Response(status, type, body), false);
}

namespace {

// Whether the process has the library `module` (a device path) loaded: the host's list of
// what the process maps names its file.
bool ProcessHasLoaded(ProcessId pid, const std::u16string& module) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line, last;
  while (std::getline(maps, line)) {
    size_t path = line.find(" /");
    if (path == std::string::npos) continue;
    std::string file = line.substr(path + 1);
    if (file == last) continue;
    last = file;
    auto device = DevicePathOf(file);
    if (device && EqualsNoCase(*device, module)) return true;
  }
  return false;
}

}  // namespace

bool ShellServer::Picture(const std::string& pidText, const std::string& moduleText, const std::string& file,
                          std::string* type, std::string* body) const {
  // Only a picture in or below the folder of a program that talks to the shell, or of a
  // library that program has loaded (a service's own pictures lie beside the service).
  const char* mime = ScreenPage::PictureType(file);
  char* stop = nullptr;
  unsigned long pid = std::strtoul(pidText.c_str(), &stop, 10);
  if (mime == nullptr || pidText.empty() || *stop != '\0' || registry_.Program(static_cast<ProcessId>(pid)) == nullptr)
    return false;
  std::u16string image = GetProcessImagePath(static_cast<ProcessId>(pid));
  if (!moduleText.empty()) {
    const std::u16string module = Utf8ToUtf16(moduleText);
    if (module.empty() || module.front() != u'\\' || module.size() > 260 || !ProcessHasLoaded(static_cast<ProcessId>(pid), module))
      return false;
    image = module;
  }
  return PictureBeside(image, Utf8ToUtf16(file), type, body);
}

bool ShellServer::PictureBeside(const std::u16string& image, const std::u16string& file, std::string* type,
                                std::string* body) {
  constexpr uintmax_t kMaxPicture = 1024 * 1024;
  const char* mime = ScreenPage::PictureType(Utf16ToUtf8(file));
  size_t slash = image.find_last_of(u'\\');
  if (mime == nullptr || slash == std::u16string::npos) return false;
  auto host = ResolvePath(image.substr(0, slash + 1) + file);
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

}  // namespace handset::shell
