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
#include "handset/internal/HostCalls.h"

namespace handset::radio {

namespace {

namespace wire = protocol::radio;

// Moves calls and text messages along whenever poll wakes, be it for a request, a lost connection
// or a deadline. Requests pass from Read through Handle and the handler table to an On... method.
// A ring or a text gets no immediate answer once accepted: EndCall, OnStored or FailSms sends it
// later. A text stays in messages_ until it is stored or given up, and its id is in queued_ only
// while no inbox has it. There are no locks, but Close can end calls, requeue texts and close
// further connections, so loops that may reach it must not keep iterators across the call.
constexpr int64_t kLongestRingMs = 600000;
// Messages handed to the inbox before it has answered for them; the rest wait here.
constexpr size_t kInboxWindow = 8;
// How long a started inbox has to take its connection, and how often one message is tried.
constexpr auto kInboxStartTime = std::chrono::seconds(15);
constexpr int kMostAttempts = 3;

// An answer that succeeded, or failed with `error`.
template <class A>
A Reply(bool ok, int32_t error = 0) {
  A answer;
  answer.ok = ok;
  if (!ok) answer.error = error;
  return answer;
}

}  // namespace

void RadioServer::Run() {
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({listener_, POLLIN, 0});
    for (const auto& [fd, connection] : connections_) fds.push_back({fd, POLLIN, 0});
    int ready = ::poll(fds.data(), fds.size(), NextTimeoutMs());
    if (ready < 0 && errno != EINTR) return;
    // Deadlines are checked on every wakeup, not just on a timeout, so steady traffic cannot hold
    // back a call's end.
    ExpireCalls();
    if (ready <= 0) continue;
    if (fds[0].revents & (POLLERR | POLLNVAL)) return;
    if (fds[0].revents & POLLIN) Accept();
    for (size_t i = 1; i < fds.size(); ++i) {
      // An earlier turn of this loop, or ExpireCalls, may have closed this connection after fds
      // was filled. Hang-ups and errors go to Read as well, which then reports the end.
      if (fds[i].revents == 0 || !connections_.count(fds[i].fd)) continue;
      if (!Read(fds[i].fd)) Close(fds[i].fd);
    }
  }
}

void RadioServer::Accept() {
  // Only programs of this user reach the radio.
  int fd = AcceptRunSocket(listener_, SocketMode::kNonBlocking);
  if (fd < 0) return;
  connections_[fd] = Connection{};
}

bool RadioServer::Read(int fd) {
  char chunk[4096];
  ssize_t n = host::Read(fd, chunk, sizeof chunk);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  std::string& buffer = connections_[fd].buffer;
  buffer.append(chunk, static_cast<size_t>(n));
  for (std::optional<JsonValue> request; TakeJsonLine(buffer, request);) {
    if (!request || !request->IsObject()) return false;
    if (!Handle(fd, *request)) return false;
    if (!connections_.count(fd)) return true;
  }
  return !LineTooLong(buffer, kMaxRadioLine);
}

// One row per message to the radio.
template <class M, bool (RadioServer::*Method)(int fd, const M& message)>
RadioServer::Handler RadioServer::On() {
  // The method is a template argument, so the lambda captures nothing and converts to the plain
  // function pointer that Handler holds.
  return {M::kName, [](RadioServer& server, int fd, const JsonValue& message) {
            return (server.*Method)(fd, protocol::Decode<M>(message));
          }};
}

const std::vector<RadioServer::Handler>& RadioServer::Handlers() {
  static const std::vector<Handler> handlers = {
      On<wire::Hello, &RadioServer::OnHello>(),   On<wire::Owner, &RadioServer::OnOwner>(),
      On<wire::Ring, &RadioServer::OnRing>(),     On<wire::Drop, &RadioServer::OnDrop>(),
      On<wire::Sms, &RadioServer::OnSms>(),       On<wire::Inbox, &RadioServer::OnInbox>(),
      On<wire::Stored, &RadioServer::OnStored>(),
  };
  return handlers;
}

bool RadioServer::Handle(int fd, const JsonValue& message) {
  const std::string& name = protocol::NameOf(message);
  for (const Handler& h : Handlers()) {
    if (h.name == name) return h.handle(*this, fd, message);
  }
  // A message the radio does not know gets an answer of "ok" and "error" alone.
  return SendAnswer(fd, Reply<wire::Status>(false, kLineErrOperationFailed));
}

bool RadioServer::OnHello(int fd, const wire::Hello&) {
  auto answer = Reply<wire::Hello::Answer>(true);
  answer.line = kCellularLineName;
  return SendAnswer(fd, answer);
}

bool RadioServer::OnOwner(int fd, const wire::Owner&) {
  // Set until the connection closes. Calls already ringing are not offered again, so an owner that
  // joins late may hear only a call's end.
  connections_[fd].owner = true;
  return SendAnswer(fd, Reply<wire::Owner::Answer>(true));
}

bool RadioServer::OnDrop(int fd, const wire::Drop& m) {
  if (!calls_.count(m.call)) return SendAnswer(fd, Reply<wire::Drop::Answer>(false, kLineErrInvalCallHandle));
  // The drop is answered before the ring's result, so the dropper never waits on it.
  bool written = SendAnswer(fd, Reply<wire::Drop::Answer>(true));
  EndCall(m.call, true);
  return written;
}

// Success sends nothing back here; the caller's answer comes from EndCall.
bool RadioServer::OnRing(int fd, const wire::Ring& m) {
  if (m.number.size() > kMaxCallerIdUnits) return SendAnswer(fd, Reply<wire::Ring::Answer>(false, kLineErrInvalPointer));
  int64_t ringMs = m.ringMs;
  // A length out of range is replaced by the message's default, not clamped: 600000 is kept,
  // 600001 and -1 are not.
  if (ringMs < 0 || ringMs > kLongestRingMs) ringMs = wire::Ring{}.ringMs;
  uint32_t id = nextCall_++;
  Call call;
  call.ringFd = fd;
  call.rang = Clock::now();
  call.deadline = call.rang + std::chrono::milliseconds(ringMs);
  // Stored before the broadcast, because a failed owner is closed there and Close must find the
  // call if that owner is also the caller.
  calls_[id] = call;
  // A hidden number is blanked here, so it never reaches the owners.
  Broadcast(wire::CallOffered{id, m.hidden ? std::u16string() : m.number, m.hidden});
  return true;
}

void RadioServer::EndCall(uint32_t id, bool dropped) {
  auto it = calls_.find(id);
  if (it == calls_.end()) return;
  Call call = it->second;
  // Erased before anything is sent: the broadcast may run Close, which walks calls_ and must not
  // end this call twice.
  calls_.erase(it);
  auto result = Reply<wire::Ring::Answer>(true);
  result.result = dropped ? "dropped" : "rang";
  result.ms = static_cast<int64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - call.rang).count());
  if (connections_.count(call.ringFd)) SendAnswer(call.ringFd, result);
  Broadcast(wire::CallEnded{id});
}

template <class E>
void RadioServer::Broadcast(const E& event) {
  // Failures are collected first because Close erases from the map being walked.
  std::vector<int> failed;
  for (const auto& [fd, connection] : connections_) {
    if (connection.owner && !Send(fd, event)) failed.push_back(fd);
  }
  for (int fd : failed) Close(fd);
}

bool RadioServer::OnSms(int fd, const wire::Sms& m) {
  if (m.from.value_or(u"").size() > kMaxSenderUnits || m.text.size() > kMaxSmsUnits) {
    auto answer = Reply<wire::Sms::Answer>(false, kLineErrInvalPointer);
    answer.reason = "too long";
    return SendAnswer(fd, answer);
  }
  uint32_t id = nextMessage_++;
  Sms sms;
  sms.senderFd = fd;
  sms.event = wire::IncomingMessage{id, m.from, m.text};
  messages_[id] = std::move(sms);
  queued_.push_back(id);
  HandToInbox();
  return true;
}

bool RadioServer::OnInbox(int fd, const wire::Inbox&) {
  // One inbox at a time.
  if (inboxFd_ >= 0 && inboxFd_ != fd) return SendAnswer(fd, Reply<wire::Inbox::Answer>(false, kLineErrOperationFailed));
  // The answer must go out before HandToInbox writes messages on the same connection, since
  // tmail.exe takes the first line it reads as the answer.
  if (!SendAnswer(fd, Reply<wire::Inbox::Answer>(true))) return false;
  inboxFd_ = fd;
  inboxStarting_ = false;
  HandToInbox();
  return true;
}

bool RadioServer::OnStored(int fd, const wire::Stored& m) {
  // Only the current inbox may settle a message; a report from another connection, or for an id no
  // longer held, is ignored.
  if (fd != inboxFd_) return true;
  auto it = messages_.find(m.message);
  if (it == messages_.end()) return true;
  int sender = it->second.senderFd;
  messages_.erase(it);
  auto answer = Reply<wire::Sms::Answer>(m.ok, kLineErrOperationFailed);
  if (m.ok) answer.where = m.where;
  else answer.reason = "the inbox could not store it";
  AnswerSender(sender, answer);
  HandToInbox();
  return true;
}

void RadioServer::AnswerSender(int sender, const wire::Sms::Answer& answer) {
  if (sender >= 0 && connections_.count(sender)) SendAnswer(sender, answer);
}

void RadioServer::HandToInbox() {
  if (queued_.empty()) return;
  if (inboxFd_ < 0) {
    StartInbox();
    return;
  }
  // Held minus queued is what the inbox has not yet answered for. With 12 held and 6 queued, 6 are
  // out, so two more go before the window of 8 is full.
  size_t handed = messages_.size() - queued_.size();
  while (!queued_.empty() && handed < kInboxWindow) {
    uint32_t id = queued_.front();
    queued_.pop_front();
    Sms& sms = messages_[id];
    // Counted before the write, so a failed write uses up an attempt too.
    ++sms.attempts;
    ++handed;
    if (!Send(inboxFd_, sms.event)) {
      // Close requeues the messages and may start a new inbox, so nothing from this loop may be
      // used afterwards.
      Close(inboxFd_);
      return;
    }
  }
}

void RadioServer::StartInbox() {
  // Messages that arrive during the start share the first one's deadline: one that comes 14
  // seconds in has about a second left.
  if (inboxStarting_) return;
  inboxStarting_ = true;
  inboxDeadline_ = Clock::now() + kInboxStartTime;
  if (!CreateProcess(u"\\Windows\\tmail.exe", u"")) {
    // Clearing the flag lets the next message try again. FailSms removes the front id, which is
    // what ends the loop.
    inboxStarting_ = false;
    while (!queued_.empty()) FailSms(queued_.front(), "the inbox cannot be started");
  }
}

// `id` is taken by value because callers pass queued_.front(), which is erased here.
void RadioServer::FailSms(uint32_t id, const char* reason) {
  auto it = messages_.find(id);
  if (it == messages_.end()) return;
  int sender = it->second.senderFd;
  messages_.erase(it);
  for (auto q = queued_.begin(); q != queued_.end();) q = *q == id ? queued_.erase(q) : q + 1;
  auto answer = Reply<wire::Sms::Answer>(false, kLineErrOperationFailed);
  answer.reason = reason;
  AnswerSender(sender, answer);
}

void RadioServer::Close(int fd) {
  connections_.erase(fd);
  host::Close(fd);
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
  // The cast drops fractions, so one is added to avoid waking before the deadline: 200.7 ms left
  // gives 201. With nothing pending, -1 above makes poll wait without limit.
  return left < 0 ? 0 : static_cast<int>(left) + 1;
}

void RadioServer::ExpireCalls() {
  // Ids are gathered first because EndCall changes calls_; one that a broadcast has already ended
  // is skipped there.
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
