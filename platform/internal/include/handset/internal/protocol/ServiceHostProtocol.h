// Every message between the service functions of coredll.dll (and the handset command)
// and the device's service host, on the host's socket "services.sock" in the run folder.
// Framing and encoding as in Message.h: one request per connection, answered once.
//
// Where each is handled: platform/services/host/ServiceHost.cpp (ServiceHost::Handlers).
// Adding a message: declare it here and give it a row in that table.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Message.h"

#pragma GCC visibility push(default)

namespace handset::protocol::services {

// Every answer has "ok" and, when it is false, "error": the host's last error. Status is
// the answer of the requests that carry nothing more.
struct Status {
  bool ok = false;
  std::optional<uint32_t> error;
  static void Fields(auto& m, auto& f) {
    f("ok", m.ok);
    f("error", m.error);
  }
};

// Loads the registered service `name` and calls its Init with `context`.
struct Activate {
  static constexpr std::string_view kName = "activate";
  std::u16string name;
  uint32_t context = 0;
  static void Fields(auto& m, auto& f) {
    f("name", m.name);
    f("context", m.context);
  }
  struct Answer {
    bool ok = false;
    std::optional<uint32_t> error;
    uint64_t handle = 0;
    std::u16string handleName;  // "KVS0:"
    static void Fields(auto& m, auto& f) {
      f("ok", m.ok);
      f("error", m.error);
      f("handle", m.handle);
      f("handleName", m.handleName);
    }
  };
};

// The running service with that handle name.
struct FindHandle {
  static constexpr std::string_view kName = "handle";
  std::u16string handleName;
  static void Fields(auto& m, auto& f) { f("handleName", m.handleName); }
  struct Answer {
    bool ok = false;
    std::optional<uint32_t> error;
    uint64_t handle = 0;
    std::u16string dll;  // the library's device path
    static void Fields(auto& m, auto& f) {
      f("ok", m.ok);
      f("error", m.error);
      f("handle", m.handle);
      f("dll", m.dll);
    }
  };
};

// Calls the service's Deinit and forgets it.
struct Deregister {
  static constexpr std::string_view kName = "deregister";
  uint64_t handle = 0;
  static void Fields(auto& m, auto& f) { f("handle", m.handle); }
  using Answer = Status;
};

// The running services, in the order they started: an array of objects with "name",
// "handleName", "dll" and "handle".
struct List {
  static constexpr std::string_view kName = "list";
  static void Fields(auto&, auto&) {}
  struct Answer {
    bool ok = false;
    std::optional<uint32_t> error;
    JsonValue services;
    static void Fields(auto& m, auto& f) {
      f("ok", m.ok);
      f("error", m.error);
      f("services", m.services);
    }
  };
};

// Deinit of every running service; the host waits (up to `wait` seconds) for the threads
// the services started, answers, and ends.
struct Stop {
  static constexpr std::string_view kName = "stop";
  uint32_t wait = 10;
  static void Fields(auto& m, auto& f) { f("wait", m.wait); }
  using Answer = Status;
};

}  // namespace handset::protocol::services

#pragma GCC visibility pop
