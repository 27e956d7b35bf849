// The radio's calls and connections: line owners that receive call events, rings that
// wait for their call to end, drops.
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "../telephony/RadioProtocol.h"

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

  void Accept();
  // Reads what arrived on fd; false when the connection is to be closed.
  bool Read(int fd);
  // Handles one request through the handler table; false when the connection is to be closed.
  bool Handle(int fd, const JsonValue& request);
  // The handlers, one per declared message.
  struct Handler {
    std::string_view op;
    bool (RadioServer::*handle)(int fd, const JsonValue& request);
  };
  static const Handler kHandlers[];
  bool OnHello(int fd, const JsonValue& request);
  bool OnOwner(int fd, const JsonValue& request);
  bool OnRing(int fd, const JsonValue& request);
  bool OnDrop(int fd, const JsonValue& request);
  void EndCall(uint32_t id, bool dropped);
  void Broadcast(const JsonValue& event);
  void Close(int fd);
  int NextTimeoutMs() const;
  void ExpireCalls();

  int listener_;
  std::map<int, Connection> connections_;
  std::map<uint32_t, Call> calls_;
  uint32_t nextCall_ = 1;
};

}  // namespace handset::radio
