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

namespace handset::shell {

namespace {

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
  const ProgramScreen* p = registry_.ForegroundProgram();
  const JsonValue* w = registry_.ForegroundWindow();
  s["window"] = w ? *w : JsonValue();
  s["program"] = p ? JsonValue(p->name) : JsonValue();
  s["pid"] = p ? JsonValue(static_cast<unsigned long long>(p->pid)) : JsonValue();
  s["menu"] = p ? p->screen["menu"] : JsonValue::Array();
  s["tray"] = tray_.TrayState();
  s["bubbles"] = tray_.BubbleState();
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
      bool found = request.query.count("program") ? HomePicture(request.query["program"], &type, &body)
                                                  : Picture(request.query["pid"], request.query["file"], &type, &body);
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
    if (body && body->IsObject()) {
      if (auto key = KeyFromName((*body)["key"].AsString())) steps.push_back(Step{Step::Kind::kKey, *key, {}});
      if ((*body).Has("tap")) steps.push_back(Step{Step::Kind::kTap, 0, (*body)["tap"].AsText()});
      if ((*body).Has("type")) steps.push_back(Step{Step::Kind::kType, 0, (*body)["type"].AsText()});
      if ((*body).Has("tray"))
        steps.push_back(Step{Step::Kind::kTap, 0, Utf8ToUtf16("tray:" + std::to_string((*body)["tray"].AsInt()))});
    }
    if (steps.empty()) {
      SendHttp(c, 400, "text/plain", "no input\n");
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

bool ShellServer::Picture(const std::string& pidText, const std::string& file, std::string* type,
                          std::string* body) const {
  // Only a picture in or below the folder of a program that shows a window.
  const char* mime = ScreenPage::PictureType(file);
  char* stop = nullptr;
  unsigned long pid = std::strtoul(pidText.c_str(), &stop, 10);
  if (mime == nullptr || pidText.empty() || *stop != '\0' || registry_.Program(static_cast<ProcessId>(pid)) == nullptr)
    return false;
  std::u16string image = GetProcessImagePath(static_cast<ProcessId>(pid));
  size_t slash = image.find_last_of(u'\\');
  if (slash == std::u16string::npos) return false;
  auto host = ResolvePath(image.substr(0, slash + 1) + Utf8ToUtf16(file));
  if (!host) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*host, ec) || std::filesystem::file_size(*host, ec) > 1024 * 1024 || ec)
    return false;
  std::ifstream in(*host, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return false;
  if (data.empty() || data.size() > 1024 * 1024) return false;
  *type = mime;
  *body = std::move(data);
  return true;
}

}  // namespace handset::shell
