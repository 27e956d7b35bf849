// The line API of the handset: applications and their opened lines in this process, the
// radio's events queued for the initialising thread, and the calls they reported.
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "handset/Messages.h"
#include "handset/Process.h"
#include "handset/Telephony.h"
#include "handset/Text.h"
#include "handset/internal/LineEvents.h"
#include "handset/internal/ConnectionToRadio.h"
#include "handset/internal/HostCalls.h"

namespace handset {

namespace {

namespace wire = protocol::radio;

// The longest wait for one answer from the radio, in milliseconds; past it a request fails with
// kLineErrNoDriver.
constexpr int kReplyTimeoutMs = 5000;
constexpr uint32_t kDeviceCount = 1;
constexpr uint32_t kPermanentLineId = 0x10001;
// Ended calls whose information is still kept, for callbacks dispatched late.
constexpr size_t kKeptEndedCalls = 64;

struct Application {
  LineCallback callback = nullptr;
  ThreadId thread = 0;
  std::u16string name;
};

// Shared ownership lets LineClose take the entry out of the map under the lock and still use the
// thread and descriptor afterwards. The reader has to be joined before the last reference goes,
// because destroying a joinable std::thread terminates the process.
struct OpenLine {
  LineAppHandle app = 0;
  uintptr_t instance = 0;
  uint32_t privileges = 0;
  int fd = -1;
  std::thread reader;
};

// A call as one opened line knows it; each line has its own handle for the radio's call.
struct CallRecord {
  LineHandle line = 0;
  uint32_t radioCall = 0;
  std::u16string number;
  bool hidden = false;
  // State bits add up over the call's life: an ended call holds offering, disconnected and idle
  // together.
  uint32_t states = 0;
};

struct Event {
  LineAppHandle app;
  uint32_t handle;
  uint32_t message;
  uintptr_t instance;
  uintptr_t param1;
};

// One lock guards all of it, shared by the API's callers and the reader threads. Handles and
// tokens count up from 1 and are not reused when an entry goes, so an old handle finds nothing
// rather than a newer object.
struct LineState {
  std::mutex lock;
  std::map<LineAppHandle, Application> apps;
  std::map<LineHandle, std::shared_ptr<OpenLine>> lines;
  std::map<CallHandle, CallRecord> calls;
  // Events waiting for their thread, by token. The posted message carries just the token, and the
  // event's fields stay here until DeliverLineEvent takes them.
  std::map<uintptr_t, Event> pending;
  uint32_t nextApp = 1;
  uint32_t nextLine = 1;
  uint32_t nextCall = 1;
  std::deque<CallHandle> ended;  // kept for late readers of their call information
  uintptr_t nextToken = 1;
};

LineState& State() {
  static auto* state = new LineState();  // lives to the process's end: reader threads use it
  return *state;
}

// Queues an event for the application's thread; called with the lock held.
void QueueEvent(LineState& s, LineHandle line, uint32_t handle, uint32_t message, uintptr_t param1) {
  auto l = s.lines.find(line);
  if (l == s.lines.end()) return;
  auto a = s.apps.find(l->second->app);
  if (a == s.apps.end()) return;
  uintptr_t token = s.nextToken++;
  // The event is stored before the message is posted, so the token can be resolved as soon as the
  // thread sees it. If posting fails, no one will come for the entry and it is removed again.
  s.pending[token] = Event{l->second->app, handle, message, l->second->instance, param1};
  if (!PostThreadMessage(a->second.thread, telephony::kLineEventMessage, token, 0)) s.pending.erase(token);
}

// Reads the radio's events for one opened line until the connection ends.
void ReadEvents(LineHandle line, int fd) {
  radio::LineReader reader(fd);
  while (std::optional<JsonValue> event = reader.Next(-1)) {
    LineState& s = State();
    std::lock_guard hold(s.lock);
    const std::string& kind = protocol::NameOf(*event);
    if (kind == wire::CallOffered::kName) {
      auto offered = protocol::Decode<wire::CallOffered>(*event);
      if (offered.call == 0) continue;
      CallHandle call = s.nextCall++;
      CallRecord& record = s.calls[call];
      record.line = line;
      record.radioCall = offered.call;
      record.number = offered.number;
      record.hidden = offered.hidden;
      record.states = kLineCallStateOffering;
      QueueEvent(s, line, call, kLineCallState, kLineCallStateOffering);
      // The network's caller identification is known at once: the number, or that the
      // caller withheld it (the call information's flags say which).
      QueueEvent(s, line, call, kLineCallInfo, kLineCallInfoStateCallerId);
    } else if (kind == wire::CallEnded::kName) {
      uint32_t radioCall = protocol::Decode<wire::CallEnded>(*event).call;
      if (radioCall == 0) continue;
      for (auto& [call, record] : s.calls) {
        if (record.line != line || record.radioCall != radioCall) continue;
        record.states |= kLineCallStateDisconnected | kLineCallStateIdle;
        QueueEvent(s, line, call, kLineCallState, kLineCallStateDisconnected);
        QueueEvent(s, line, call, kLineCallState, kLineCallStateIdle);
        s.ended.push_back(call);
      }
      while (s.ended.size() > kKeptEndedCalls) {
        s.calls.erase(s.ended.front());
        s.ended.pop_front();
      }
    }
  }
}

// Writes the text and a terminating zero at a byte offset from the structure's start. The caller
// has checked that TextBytes(text) bytes fit there.
void WriteText(uint8_t* base, uint32_t offset, std::u16string_view text) {
  std::memcpy(base + offset, text.data(), text.size() * sizeof(char16_t));
  std::memset(base + offset + text.size() * sizeof(char16_t), 0, sizeof(char16_t));
}

// Size in bytes with the terminator: a number of five digits takes (5 + 1) * 2 = 12.
uint32_t TextBytes(std::u16string_view text) { return static_cast<uint32_t>((text.size() + 1) * sizeof(char16_t)); }

// Takes the lock itself, so it must not be called with the lock held.
bool KnownApp(LineAppHandle app) {
  LineState& s = State();
  std::lock_guard hold(s.lock);
  return s.apps.count(app) != 0;
}

bool SupportedVersion(uint32_t version) { return version >= kLineApiVersionLowest && version <= kLineApiVersion20; }

}  // namespace

namespace telephony {

// Runs the callback for one queued event, at most once per token, as the entry is removed when it
// is found. A token whose event LineShutdown discarded is ignored.
void DeliverLineEvent(uintptr_t token) {
  LineState& s = State();
  LineCallback callback = nullptr;
  Event event{};
  {
    std::lock_guard hold(s.lock);
    auto it = s.pending.find(token);
    if (it == s.pending.end()) return;
    event = it->second;
    s.pending.erase(it);
    auto a = s.apps.find(event.app);
    if (a == s.apps.end()) return;
    callback = a->second.callback;
  }
  // Called after the lock is released, so the callback may itself use the line functions, which
  // take the same lock.
  if (callback) callback(event.handle, event.message, event.instance, event.param1, 0, 0);
}

}  // namespace telephony

int32_t LineInitialize(LineAppHandle* app, ModuleHandle, LineCallback callback, std::u16string_view appName,
                       uint32_t* deviceCount) {
  if (app == nullptr || deviceCount == nullptr) return kLineErrInvalPointer;
  std::optional<wire::Hello::Answer> reply = radio::Ask(wire::Hello{}, kReplyTimeoutMs);
  if (!reply || !reply->ok) return kLineErrNoDriver;
  // The queue has to exist before the application is registered, because events are posted to the
  // calling thread from then on.
  EnsureMessageQueue();
  LineState& s = State();
  std::lock_guard hold(s.lock);
  LineAppHandle handle = s.nextApp++;
  s.apps[handle] = Application{callback, CurrentThreadId(), std::u16string(appName)};
  *app = handle;
  *deviceCount = kDeviceCount;
  return 0;
}

int32_t LineNegotiateApiVersion(LineAppHandle app, uint32_t device, uint32_t lowVersion, uint32_t highVersion,
                                uint32_t* agreedVersion) {
  if (!KnownApp(app)) return kLineErrInvalAppHandle;
  if (device >= kDeviceCount) return kLineErrBadDeviceId;
  if (agreedVersion == nullptr) return kLineErrInvalPointer;
  // Refused when the caller's range lies wholly below or above the supported one; otherwise the
  // agreed version is the caller's highest, capped at kLineApiVersion20.
  if (highVersion < kLineApiVersionLowest || lowVersion > kLineApiVersion20) return kLineErrIncompatibleApiVersion;
  *agreedVersion = highVersion < kLineApiVersion20 ? highVersion : kLineApiVersion20;
  return 0;
}

int32_t LineGetDevCaps(LineAppHandle app, uint32_t device, uint32_t version, uint32_t, LineDevCaps* caps) {
  if (!KnownApp(app)) return kLineErrInvalAppHandle;
  if (device >= kDeviceCount) return kLineErrBadDeviceId;
  if (!SupportedVersion(version)) return kLineErrIncompatibleApiVersion;
  if (caps == nullptr) return kLineErrInvalPointer;
  if (caps->totalSize < sizeof(LineDevCaps)) return kLineErrStructureTooSmall;
  // The caller's size is kept aside because clearing the structure wipes it.
  const uint32_t total = caps->totalSize;
  const uint32_t needed = static_cast<uint32_t>(sizeof(LineDevCaps)) + TextBytes(kCellularLineName);
  std::memset(caps, 0, sizeof(LineDevCaps));
  caps->totalSize = total;
  caps->neededSize = needed;
  caps->usedSize = sizeof(LineDevCaps);
  caps->permanentLineId = kPermanentLineId;
  caps->numAddresses = 1;
  caps->mediaModes = kLineMediaModeInteractiveVoice;
  caps->maxCalls = 1;
  // A buffer with room for the fixed part alone still succeeds: the name is left out, and
  // neededSize tells the caller how much to allocate for a second call.
  if (total >= needed) {
    caps->lineNameOffset = sizeof(LineDevCaps);
    caps->lineNameSize = TextBytes(kCellularLineName);
    WriteText(reinterpret_cast<uint8_t*>(caps), caps->lineNameOffset, kCellularLineName);
    caps->usedSize = needed;
  }
  return 0;
}

int32_t LineOpen(LineAppHandle app, uint32_t device, LineHandle* line, uint32_t version, uint32_t,
                 uintptr_t callbackInstance, uint32_t privileges, uint32_t mediaModes, const void*) {
  std::u16string name;
  {
    LineState& s = State();
    std::lock_guard hold(s.lock);
    auto a = s.apps.find(app);
    if (a == s.apps.end()) return kLineErrInvalAppHandle;
    name = a->second.name;
  }
  if (device >= kDeviceCount) return kLineErrBadDeviceId;
  if (line == nullptr) return kLineErrInvalPointer;
  if (!SupportedVersion(version)) return kLineErrIncompatibleApiVersion;
  if (privileges != kLineCallPrivilegeNone && privileges != kLineCallPrivilegeMonitor &&
      privileges != kLineCallPrivilegeOwner && privileges != (kLineCallPrivilegeOwner | kLineCallPrivilegeMonitor))
    return kLineErrInvalPrivilege;
  if ((privileges & kLineCallPrivilegeOwner) && !(mediaModes & kLineMediaModeInteractiveVoice))
    return kLineErrInvalMediaMode;

  int fd = radio::ConnectToRadio();
  if (fd < 0) return kLineErrNoDriver;
  radio::LineReader ack(fd);
  std::optional<JsonValue> reply;
  if (radio::Send(fd, wire::Owner{name, privileges})) reply = ack.Next(kReplyTimeoutMs);
  if (!reply || !protocol::Decode<wire::Owner::Answer>(*reply).ok) {
    host::Close(fd);
    return kLineErrNoDriver;
  }
  // The radio sends nothing after its reply until a call comes in, so the reader starts
  // with an empty buffer.
  LineState& s = State();
  std::lock_guard hold(s.lock);
  LineHandle handle = s.nextLine++;
  auto open = std::make_shared<OpenLine>();
  open->app = app;
  open->instance = callbackInstance;
  open->privileges = privileges;
  open->fd = fd;
  open->reader = std::thread(ReadEvents, handle, fd);
  s.lines[handle] = open;
  *line = handle;
  return 0;
}

int32_t LineGetCallInfo(CallHandle call, LineCallInfo* info) {
  if (info == nullptr) return kLineErrInvalPointer;
  if (info->totalSize < sizeof(LineCallInfo)) return kLineErrStructureTooSmall;
  LineState& s = State();
  std::lock_guard hold(s.lock);
  auto it = s.calls.find(call);
  // Ended calls are still found here while they are kept, but not once their line is closed.
  if (it == s.calls.end() || !s.lines.count(it->second.line)) return kLineErrInvalCallHandle;
  const CallRecord& record = it->second;
  const uint32_t total = info->totalSize;
  std::memset(info, 0, sizeof(LineCallInfo));
  info->totalSize = total;
  info->line = record.line;
  info->mediaMode = kLineMediaModeInteractiveVoice;
  info->callId = record.radioCall;
  info->callStates = record.states;
  info->origin = 1;
  info->callerIdFlags = record.hidden ? kLineCallerIdBlocked : kLineCallerIdAddress;
  info->usedSize = sizeof(LineCallInfo);
  info->neededSize = sizeof(LineCallInfo);
  if (!record.hidden) {
    // The number needs room behind the fixed part. If it does not fit, the call still succeeds
    // with callerIdOffset and callerIdSize at 0 and neededSize giving the full size.
    info->neededSize += TextBytes(record.number);
    if (total >= info->neededSize) {
      info->callerIdOffset = sizeof(LineCallInfo);
      info->callerIdSize = TextBytes(record.number);
      WriteText(reinterpret_cast<uint8_t*>(info), info->callerIdOffset, record.number);
      info->usedSize = info->neededSize;
    }
  }
  return 0;
}

int32_t LineDrop(CallHandle call, const char*, uint32_t) {
  uint32_t radioCall = 0;
  {
    LineState& s = State();
    std::lock_guard hold(s.lock);
    auto it = s.calls.find(call);
    if (it == s.calls.end()) return kLineErrInvalCallHandle;
    auto l = s.lines.find(it->second.line);
    if (l == s.lines.end()) return kLineErrInvalCallHandle;
    if (!(l->second->privileges & kLineCallPrivilegeOwner)) return kLineErrNotOwner;
    // Only the radio's own number for the call leaves the locked block: waiting for the answer
    // under the lock would stall the readers for up to five seconds.
    radioCall = it->second.radioCall;
  }
  std::optional<wire::Drop::Answer> reply = radio::Ask(wire::Drop{radioCall}, kReplyTimeoutMs);
  if (!reply) return kLineErrNoDriver;
  // Success means that the radio accepted the request. The record's states change later, when the
  // reader receives the call's end.
  return reply->ok ? 0 : reply->error.value_or(kLineErrOperationFailed);
}

int32_t LineClose(LineHandle line) {
  std::shared_ptr<OpenLine> open;
  {
    LineState& s = State();
    std::lock_guard hold(s.lock);
    auto it = s.lines.find(line);
    if (it == s.lines.end()) return kLineErrInvalLineHandle;
    open = it->second;
    s.lines.erase(it);
    for (auto c = s.calls.begin(); c != s.calls.end();) {
      if (c->second.line == line) c = s.calls.erase(c);
      else ++c;
    }
  }
  // The reader ends at the connection's end; it takes the lock, so it is joined outside it.
  ::shutdown(open->fd, SHUT_RDWR);
  if (open->reader.joinable()) open->reader.join();
  host::Close(open->fd);
  return 0;
}

int32_t LineShutdown(LineAppHandle app) {
  // The handles are collected first because LineClose takes the lock itself and changes the map
  // being walked.
  std::vector<LineHandle> owned;
  {
    LineState& s = State();
    std::lock_guard hold(s.lock);
    if (!s.apps.count(app)) return kLineErrInvalAppHandle;
    for (const auto& [handle, open] : s.lines) {
      if (open->app == app) owned.push_back(handle);
    }
  }
  for (LineHandle line : owned) LineClose(line);
  LineState& s = State();
  std::lock_guard hold(s.lock);
  s.apps.erase(app);
  // Messages already posted for these events may still arrive; DeliverLineEvent then finds no
  // entry and does nothing.
  for (auto e = s.pending.begin(); e != s.pending.end();) {
    if (e->second.app == app) e = s.pending.erase(e);
    else ++e;
  }
  return 0;
}

}  // namespace handset
