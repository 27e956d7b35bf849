// The radio's event loop: one thread polls the listener and every connection.
#include "RadioServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "handset/Process.h"
#include "handset/Telephony.h"

namespace handset::radio {

namespace {

constexpr long long kDefaultRingMs = 3000;
constexpr long long kLongestRingMs = 600000;
// Messages handed to the inbox before it has answered for them; the rest wait here.
constexpr size_t kInboxWindow = 8;
// How long a started inbox has to take its connection, and how often one message is tried.
constexpr auto kInboxStartTime = std::chrono::seconds(15);
constexpr int kMostAttempts = 3;

JsonValue Reply(bool ok, int32_t error = 0) {
  JsonValue reply = JsonValue::Object();
  reply["ok"] = ok;
  if (!ok) reply["error"] = error;
  return reply;
}

}  // namespace

void RadioServer::Run() {
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({listener_, POLLIN, 0});
    for (const auto& [fd, connection] : connections_) fds.push_back({fd, POLLIN, 0});
    int ready = ::poll(fds.data(), fds.size(), NextTimeoutMs());
    if (ready < 0 && errno != EINTR) return;
    ExpireCalls();
    if (ready <= 0) continue;
    if (fds[0].revents & (POLLERR | POLLNVAL)) return;
    if (fds[0].revents & POLLIN) Accept();
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents == 0 || !connections_.count(fds[i].fd)) continue;
      if (!Read(fds[i].fd)) Close(fds[i].fd);
    }
  }
}

void RadioServer::Accept() {
  int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  ucred peer{};
  socklen_t length = sizeof peer;
  // Only programs of this user reach the radio.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
    ::close(fd);
    return;
  }
  connections_[fd] = Connection{};
}

bool RadioServer::Read(int fd) {
  char chunk[4096];
  ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  std::string& buffer = connections_[fd].buffer;
  buffer.append(chunk, static_cast<size_t>(n));
  for (size_t end; (end = buffer.find('\n')) != std::string::npos;) {
    std::optional<JsonValue> request = JsonValue::Parse(std::string_view(buffer).substr(0, end));
    buffer.erase(0, end + 1);
    if (!request || !request->IsObject()) return false;
    if (!Handle(fd, *request)) return false;
    if (!connections_.count(fd)) return true;
  }
  return buffer.size() <= kMaxRadioLine;
}

const RadioServer::Handler RadioServer::kHandlers[] = {
    {kHello.op, &RadioServer::OnHello},
    {kOwner.op, &RadioServer::OnOwner},
    {kRing.op, &RadioServer::OnRing},
    {kDrop.op, &RadioServer::OnDrop},
    {kSms.op, &RadioServer::OnSms},
    {kInbox.op, &RadioServer::OnInbox},
    {kStored.op, &RadioServer::OnStored},
};

bool RadioServer::Handle(int fd, const JsonValue& request) {
  const std::string& op = request["op"].AsString();
  for (const Handler& h : kHandlers) {
    if (h.op == op) return (this->*h.handle)(fd, request);
  }
  return WriteLine(fd, Reply(false, kLineErrOperationFailed));
}

bool RadioServer::OnHello(int fd, const JsonValue&) {
  JsonValue reply = Reply(true);
  reply["line"] = kCellularLineName;
  return WriteLine(fd, reply);
}

bool RadioServer::OnOwner(int fd, const JsonValue&) {
  connections_[fd].owner = true;
  return WriteLine(fd, Reply(true));
}

bool RadioServer::OnDrop(int fd, const JsonValue& request) {
  auto id = static_cast<uint32_t>(request["call"].AsInt());
  if (!calls_.count(id)) return WriteLine(fd, Reply(false, kLineErrInvalCallHandle));
  // The drop is answered before the ring's result, so the dropper never waits on it.
  bool written = WriteLine(fd, Reply(true));
  EndCall(id, true);
  return written;
}

bool RadioServer::OnRing(int fd, const JsonValue& request) {
  std::u16string number = request["number"].AsText();
  if (number.size() > kMaxCallerIdUnits) return WriteLine(fd, Reply(false, kLineErrInvalPointer));
  long long ringMs = request["ringMs"].AsInt(kDefaultRingMs);
  if (ringMs < 0 || ringMs > kLongestRingMs) ringMs = kDefaultRingMs;
  uint32_t id = nextCall_++;
  Call call;
  call.ringFd = fd;
  call.rang = Clock::now();
  call.deadline = call.rang + std::chrono::milliseconds(ringMs);
  calls_[id] = call;
  JsonValue event = JsonValue::Object();
  event["event"] = "call";
  event["call"] = id;
  event["hidden"] = request["hidden"].AsBool();
  event["number"] = request["hidden"].AsBool() ? std::u16string() : number;
  Broadcast(event);
  return true;
}

void RadioServer::EndCall(uint32_t id, bool dropped) {
  auto it = calls_.find(id);
  if (it == calls_.end()) return;
  Call call = it->second;
  calls_.erase(it);
  JsonValue result = Reply(true);
  result["result"] = dropped ? "dropped" : "rang";
  result["ms"] = static_cast<long long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - call.rang).count());
  if (connections_.count(call.ringFd)) WriteLine(call.ringFd, result);
  JsonValue event = JsonValue::Object();
  event["event"] = "ended";
  event["call"] = id;
  Broadcast(event);
}

void RadioServer::Broadcast(const JsonValue& event) {
  std::vector<int> failed;
  for (const auto& [fd, connection] : connections_) {
    if (connection.owner && !WriteLine(fd, event)) failed.push_back(fd);
  }
  for (int fd : failed) Close(fd);
}

bool RadioServer::OnSms(int fd, const JsonValue& request) {
  std::u16string from = request["from"].AsText();
  std::u16string text = request["text"].AsText();
  if (from.size() > kMaxSenderUnits || text.size() > kMaxSmsUnits) {
    JsonValue reply = Reply(false, kLineErrInvalPointer);
    reply["reason"] = "too long";
    return WriteLine(fd, reply);
  }
  uint32_t id = nextMessage_++;
  Sms sms;
  sms.senderFd = fd;
  sms.event = JsonValue::Object();
  sms.event["event"] = "message";
  sms.event["message"] = id;
  if (request.Has("from")) sms.event["from"] = from;
  sms.event["text"] = text;
  messages_[id] = std::move(sms);
  queued_.push_back(id);
  HandToInbox();
  return true;
}

bool RadioServer::OnInbox(int fd, const JsonValue&) {
  // One inbox at a time.
  if (inboxFd_ >= 0 && inboxFd_ != fd) return WriteLine(fd, Reply(false, kLineErrOperationFailed));
  if (!WriteLine(fd, Reply(true))) return false;
  inboxFd_ = fd;
  inboxStarting_ = false;
  HandToInbox();
  return true;
}

bool RadioServer::OnStored(int fd, const JsonValue& answer) {
  if (fd != inboxFd_) return true;
  auto id = static_cast<uint32_t>(answer["message"].AsInt());
  auto it = messages_.find(id);
  if (it == messages_.end()) return true;
  int sender = it->second.senderFd;
  messages_.erase(it);
  JsonValue reply = Reply(answer["ok"].AsBool(), kLineErrOperationFailed);
  if (answer["ok"].AsBool()) reply["where"] = answer["where"];
  else reply["reason"] = "the inbox could not store it";
  if (sender >= 0 && connections_.count(sender)) WriteLine(sender, reply);
  HandToInbox();
  return true;
}

void RadioServer::HandToInbox() {
  if (queued_.empty()) return;
  if (inboxFd_ < 0) {
    StartInbox();
    return;
  }
  size_t handed = messages_.size() - queued_.size();
  while (!queued_.empty() && handed < kInboxWindow) {
    uint32_t id = queued_.front();
    queued_.pop_front();
    Sms& sms = messages_[id];
    ++sms.attempts;
    ++handed;
    if (!WriteLine(inboxFd_, sms.event)) {
      Close(inboxFd_);
      return;
    }
  }
}

void RadioServer::StartInbox() {
  if (inboxStarting_) return;
  inboxStarting_ = true;
  inboxDeadline_ = Clock::now() + kInboxStartTime;
  if (!CreateProcess(u"\\Windows\\tmail.exe", u"")) {
    inboxStarting_ = false;
    while (!queued_.empty()) FailSms(queued_.front(), "the inbox cannot be started");
  }
}

void RadioServer::FailSms(uint32_t id, const char* reason) {
  auto it = messages_.find(id);
  if (it == messages_.end()) return;
  int sender = it->second.senderFd;
  messages_.erase(it);
  for (auto q = queued_.begin(); q != queued_.end();) q = *q == id ? queued_.erase(q) : q + 1;
  JsonValue reply = Reply(false, kLineErrOperationFailed);
  reply["reason"] = reason;
  if (sender >= 0 && connections_.count(sender)) WriteLine(sender, reply);
}

void RadioServer::Close(int fd) {
  connections_.erase(fd);
  ::close(fd);
  // A sender who hangs up no longer hears where its message went, but it is still delivered.
  for (auto& [id, sms] : messages_) {
    if (sms.senderFd == fd) sms.senderFd = -1;
  }
  if (fd == inboxFd_) {
    // Messages handed to an inbox that went away are handed to the next one.
    inboxFd_ = -1;
    std::vector<uint32_t> handed;
    for (const auto& [id, sms] : messages_) {
      if (std::find(queued_.begin(), queued_.end(), id) == queued_.end()) handed.push_back(id);
    }
    for (auto it = handed.rbegin(); it != handed.rend(); ++it) {
      if (messages_[*it].attempts >= kMostAttempts) FailSms(*it, "the inbox ended while storing it");
      else queued_.push_front(*it);
    }
    HandToInbox();
  }
  // A ringing caller who hangs up ends the call.
  for (auto it = calls_.begin(); it != calls_.end();) {
    if (it->second.ringFd == fd) {
      uint32_t id = it->first;
      it->second.ringFd = -1;
      ++it;
      EndCall(id, false);
      it = calls_.upper_bound(id);
    } else {
      ++it;
    }
  }
}

int RadioServer::NextTimeoutMs() const {
  if (calls_.empty() && !inboxStarting_) return -1;
  Clock::time_point first = inboxStarting_ ? inboxDeadline_ : Clock::time_point::max();
  for (const auto& [id, call] : calls_) first = std::min(first, call.deadline);
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left) + 1;
}

void RadioServer::ExpireCalls() {
  std::vector<uint32_t> due;
  Clock::time_point now = Clock::now();
  if (inboxStarting_ && inboxDeadline_ <= now) {
    inboxStarting_ = false;
    while (!queued_.empty()) FailSms(queued_.front(), "the inbox did not start");
  }
  for (const auto& [id, call] : calls_) {
    if (call.deadline <= now) due.push_back(id);
  }
  for (uint32_t id : due) EndCall(id, false);
}

}  // namespace handset::radio
