// The radio's calls and connections: line owners that receive call events, rings that
// wait for their call to end, drops.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "handset/internal/RadioSocket.h"

namespace handset::radio {

class RadioServer {
 public:
  // Serves the connections accepted on `listener` until Stop or the listener fails.
  explicit RadioServer(int listener) : listener_(listener) {}
  void Run();

 private:
  using Clock = std::chrono::steady_clock;
  struct Connection {
    std::string buffer;
    bool owner = false;
  };
  struct Call {
    int ringFd = -1;
    Clock::time_point rang;
    Clock::time_point deadline;
  };

  // A text message on its way: who sent it, what the inbox gets, how often it was handed over.
  struct Sms {
    int senderFd = -1;
    protocol::radio::IncomingMessage event;
    int attempts = 0;
  };

  void Accept();
  // Reads what arrived on fd; false when the connection is to be closed.
  bool Read(int fd);
  // Handles one message through the handler table; false when the connection is to be closed.
  bool Handle(int fd, const JsonValue& message);
  // The handlers, one per declared message (handset/internal/protocol/RadioProtocol.h).
  struct Handler {
    std::string_view name;
    bool (*handle)(RadioServer& server, int fd, const JsonValue& message);
  };
  template <class M, bool (RadioServer::*Method)(int fd, const M& message)>
  static Handler On();
  static const std::vector<Handler>& Handlers();
  bool OnHello(int fd, const protocol::radio::Hello& m);
  bool OnOwner(int fd, const protocol::radio::Owner& m);
  bool OnRing(int fd, const protocol::radio::Ring& m);
  bool OnDrop(int fd, const protocol::radio::Drop& m);
  bool OnSms(int fd, const protocol::radio::Sms& m);
  bool OnInbox(int fd, const protocol::radio::Inbox& m);
  bool OnStored(int fd, const protocol::radio::Stored& m);
  // Hands queued messages to the inbox, a few at a time, or starts it when none is there.
  void HandToInbox();
  void StartInbox();
  void FailSms(uint32_t id, const char* reason);
  void AnswerSender(int sender, const protocol::radio::Sms::Answer& answer);
  void EndCall(uint32_t id, bool dropped);
  template <class E>
  void Broadcast(const E& event);
  void Close(int fd);
  int NextTimeoutMs() const;
  void ExpireCalls();

  int listener_;
  std::map<int, Connection> connections_;
  std::map<uint32_t, Call> calls_;
  uint32_t nextCall_ = 1;
  std::map<uint32_t, Sms> messages_;  // not yet stored by the inbox
  std::deque<uint32_t> queued_;       // not yet handed to the inbox
  int inboxFd_ = -1;
  bool inboxStarting_ = false;
  Clock::time_point inboxDeadline_;
  uint32_t nextMessage_ = 1;
};

}  // namespace handset::radio
