// Every message between the radio, the line API of coredll.dll, the inbox and the handset
// command, on the radio's socket "radio.sock" in the run folder (encoding as in Message.h).
//
// Framing: a request gets one answer on its connection, in order, without "seq" (the
// answer is the fields of its `Answer`). A line owner's and the inbox's connections stay
// open after their answer and receive the radio's events, which are declared messages too.
//
// Where each is handled:
//   to the radio           platform/radio/RadioServer.cpp (RadioServer::Handlers)
//   radio → line owner     platform/telephony/LineClient.cpp (ReadEvents)
//   radio → inbox          platform/programs/tmail/main.cpp
// Adding a message: declare it here and give it a row in the table of its receiver.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Message.h"

#pragma GCC visibility push(default)

namespace handset::protocol::radio {

// Every answer has "ok" and, when it is false, "error": a kLineErr code. Status is the
// answer of the requests that carry nothing more.
struct Status {
  bool ok = false;
  std::optional<int32_t> error;
  static void Fields(auto& m, auto& f) {
    f("ok", m.ok);
    f("error", m.error);
  }
};

// Whether a radio runs, and the name of its line device.
struct Hello {
  static constexpr std::string_view kName = "hello";
  static void Fields(auto&, auto&) {}
  struct Answer {
    bool ok = false;
    std::optional<int32_t> error;
    std::optional<std::u16string> line;
    static void Fields(auto& m, auto& f) {
      f("ok", m.ok);
      f("error", m.error);
      f("line", m.line);
    }
  };
};

// Makes this connection a line owner's: after the answer it receives CallOffered and
// CallEnded for every call.
struct Owner {
  static constexpr std::string_view kName = "owner";
  std::u16string app;
  uint32_t privileges = 0;
  static void Fields(auto& m, auto& f) {
    f("app", m.app);
    f("privileges", m.privileges);
  }
  using Answer = Status;
};

// Rings the device as the network does; answered once the call ended (dropped by an owner
// or rung for `ringMs`), or at once when refused.
struct Ring {
  static constexpr std::string_view kName = "ring";
  std::u16string number;
  bool hidden = false;
  int64_t ringMs = 3000;  // out of 0..600000 reads as this default
  static void Fields(auto& m, auto& f) {
    f("number", m.number);
    f("hidden", m.hidden);
    f("ringMs", m.ringMs);
  }
  struct Answer {
    bool ok = false;
    std::optional<int32_t> error;
    std::optional<std::string> result;  // "dropped" or "rang"
    std::optional<int64_t> ms;          // from the ring to its end
    static void Fields(auto& m, auto& f) {
      f("ok", m.ok);
      f("error", m.error);
      f("result", m.result);
      f("ms", m.ms);
    }
  };
};

// Ends a ringing call (the radio's call number of CallOffered).
struct Drop {
  static constexpr std::string_view kName = "drop";
  uint32_t call = 0;
  static void Fields(auto& m, auto& f) { f("call", m.call); }
  using Answer = Status;
};

// A text message from the network; answered once the inbox stored it and ran its rule
// clients.
struct Sms {
  static constexpr std::string_view kName = "sms";
  std::optional<std::u16string> from;
  std::u16string text;
  static void Fields(auto& m, auto& f) {
    f("from", m.from);
    f("text", m.text);
  }
  struct Answer {
    bool ok = false;
    std::optional<int32_t> error;
    std::optional<std::u16string> where;  // "inbox", the folder it was moved to, or "deleted"
    std::optional<std::string> reason;    // when not ok
    static void Fields(auto& m, auto& f) {
      f("ok", m.ok);
      f("error", m.error);
      f("where", m.where);
      f("reason", m.reason);
    }
  };
};

// Makes this connection the inbox's: after the answer it receives IncomingMessage for each
// message and tells Stored for each.
struct Inbox {
  static constexpr std::string_view kName = "inbox";
  static void Fields(auto&, auto&) {}
  using Answer = Status;
};

// From the inbox: where an IncomingMessage ended. Not answered.
struct Stored {
  static constexpr std::string_view kName = "stored";
  uint32_t message = 0;
  bool ok = false;
  std::optional<std::u16string> where;
  static void Fields(auto& m, auto& f) {
    f("message", m.message);
    f("ok", m.ok);
    f("where", m.where);
  }
};

// ---- From the radio, on an owner's or the inbox's connection ---------------------------

// A call comes in; the number is empty when the caller hides it.
struct CallOffered {
  static constexpr std::string_view kName = "call";
  uint32_t call = 0;
  std::u16string number;
  bool hidden = false;
  static void Fields(auto& m, auto& f) {
    f("call", m.call);
    f("number", m.number);
    f("hidden", m.hidden);
  }
};

// The call ended.
struct CallEnded {
  static constexpr std::string_view kName = "ended";
  uint32_t call = 0;
  static void Fields(auto& m, auto& f) { f("call", m.call); }
};

// A text message for the inbox to store.
struct IncomingMessage {
  static constexpr std::string_view kName = "message";
  uint32_t message = 0;
  std::optional<std::u16string> from;
  std::u16string text;
  static void Fields(auto& m, auto& f) {
    f("message", m.message);
    f("from", m.from);
    f("text", m.text);
  }
};

}  // namespace handset::protocol::radio

#pragma GCC visibility pop
