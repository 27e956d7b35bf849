// The radio and the line API on a temporary device: capabilities, calls reported to every
// owner on the initialising thread, call information, drops, and the handset's call command.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "handset/internal/ConnectionToRadio.h"
#include "DeviceRadio.h"
#include "HostTool.h"
#include "TestMessages.h"
#include "handset/Messages.h"
#include "handset/Process.h"
#include "handset/Telephony.h"
#include "handset/Text.h"
#include "handset/Thread.h"
#include "handset/Window.h"

namespace handset::testing {
namespace {

// Drives the line API and the radio together, checking each call from both ends. Record, the
// callback of each application opened here, appends every event to g_seen; it runs when this
// thread dispatches its messages, so a test must pump before it looks at events. Rings block until
// their call ends and therefore run on another thread, through Ring or an async handset command.
// StartRadio comes before any application is opened, and the fixture shuts the applications down
// at the end of each test.
struct Seen {
  uint32_t handle;
  uint32_t message;
  uintptr_t instance;
  uintptr_t param1;
};
// Global because the callback is a plain function. It outlives each test's fixture object, so
// SetUp has to clear it.
std::vector<Seen> g_seen;
ThreadId g_callbackThread = 0;
// When set, the callback drops every call whose caller ID is reported.
bool g_dropOnCallerId = false;

void Record(uint32_t handle, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t, uintptr_t) {
  g_seen.push_back({handle, message, instance, param1});
  g_callbackThread = CurrentThreadId();
  // The event is recorded above first, so g_seen keeps its order whatever the drop causes. Only
  // calls with a caller ID can trigger this; hidden ones never do.
  if (g_dropOnCallerId && message == kLineCallInfo && param1 == kLineCallInfoStateCallerId) LineDrop(handle, nullptr, 0);
}

class LineTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    EnsureMessageQueue();
    DrainMessages();
    g_seen.clear();
    g_dropOnCallerId = false;
  }
  void TearDown() override {
    // Applications go first, while the device still exists; the drain then clears what they left
    // on the thread's queue, which the next test shares.
    for (LineAppHandle app : apps_) LineShutdown(app);
    DrainMessages();
    DeviceTest::TearDown();
  }

  // Hides the free function of the same name, hence the qualified call. A failed assertion here
  // leaves only this method, not the test.
  void StartRadio() { ASSERT_TRUE(testing::StartRadio(*device_)) << "the radio did not come up"; }

  // An application with the line opened (owner unless told otherwise).
  LineAppHandle OpenApp(const char16_t* name, uintptr_t instance, uint32_t privileges = kLineCallPrivilegeOwner) {
    LineAppHandle app = 0;
    uint32_t devices = 0;
    // EXPECT is used because ASSERT cannot be used in a function that returns a value; after a
    // failure the steps below still run.
    EXPECT_EQ(LineInitialize(&app, nullptr, Record, name, &devices), 0);
    EXPECT_EQ(devices, 1u);
    apps_.push_back(app);
    LineHandle line = 0;
    EXPECT_EQ(LineOpen(app, 0, &line, kLineApiVersion20, 0, instance, privileges, kLineMediaModeInteractiveVoice,
                       nullptr),
              0);
    return app;
  }

  // Rings from another thread (the ring's reply comes when the call ends).
  std::future<std::optional<JsonValue>> Ring(const std::u16string& number, bool hidden, int ringMs) {
    // The launch policy forces a real thread. A deferred call would not ring until get(), and a
    // test that pumps for events first would wait in vain.
    return std::async(std::launch::async, [number, hidden, ringMs] {
      // The wait outlasts the ring by 10 s, since the answer comes only when the call ends: a ring
      // of 20000 ms waits up to 30000.
      return radio::AskRadio(protocol::Encode(protocol::radio::Ring{number, hidden, ringMs}), ringMs + 10000);
    });
  }

  // Dispatches this thread's messages until `count` events were seen or 10 s passed.
  void PumpUntilSeen(size_t count) {
    // A timeout is not reported here, so callers check the size of g_seen themselves. Pumping
    // stops once the count is reached, and later events stay queued.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_seen.size() < count && std::chrono::steady_clock::now() < until) {
      Message m;
      if (PeekMessage(&m, nullptr, 0, 0, kPmRemove)) DispatchMessage(m);
      else WaitMessage(20);
    }
  }

  int Handset(const std::vector<std::string>& args, std::string* output = nullptr) {
    testing::ToolResult result = RunHandset(root_, args);
    if (output != nullptr) *output = result.out;
    return result.exitCode;
  }

  std::vector<LineAppHandle> apps_;
};

TEST_F(LineTest, TheCellularLineIsFoundInTwoStepsAtAnAgreedVersion) {
  LineAppHandle app = 0;
  uint32_t devices = 0;
  EXPECT_EQ(LineInitialize(&app, nullptr, Record, u"CallWarden", &devices), kLineErrNoDriver);  // no radio yet
  StartRadio();
  ASSERT_EQ(LineInitialize(&app, nullptr, Record, u"CallWarden", &devices), 0);
  apps_.push_back(app);
  EXPECT_EQ(devices, 1u);
  uint32_t version = 0;
  ASSERT_EQ(LineNegotiateApiVersion(app, 0, 0, kLineApiVersion20, &version), 0);
  EXPECT_EQ(version, kLineApiVersion20);
  // The only device is number 0, so 1 is already out of range.
  EXPECT_EQ(LineNegotiateApiVersion(app, 1, 0, kLineApiVersion20, &version), kLineErrBadDeviceId);
  EXPECT_EQ(LineNegotiateApiVersion(app, 0, 0, 0x10000, &version), kLineErrIncompatibleApiVersion);
  EXPECT_EQ(LineNegotiateApiVersion(app + 100, 0, 0, kLineApiVersion20, &version), kLineErrInvalAppHandle);

  // The first buffer tells the size the second one needs; the name lies at its offset.
  std::vector<uint8_t> small(sizeof(LineDevCaps));
  auto* caps = reinterpret_cast<LineDevCaps*>(small.data());
  caps->totalSize = static_cast<uint32_t>(small.size());
  ASSERT_EQ(LineGetDevCaps(app, 0, version, 0, caps), 0);
  EXPECT_GT(caps->neededSize, caps->totalSize);
  EXPECT_EQ(caps->lineNameSize, 0u);
  std::vector<uint8_t> big(caps->neededSize);
  caps = reinterpret_cast<LineDevCaps*>(big.data());
  caps->totalSize = static_cast<uint32_t>(big.size());
  ASSERT_EQ(LineGetDevCaps(app, 0, version, 0, caps), 0);
  EXPECT_EQ(caps->usedSize, caps->neededSize);
  ASSERT_LE(caps->lineNameOffset + caps->lineNameSize, caps->totalSize);
  // The size is in bytes and includes the terminator: 13 characters take 28 bytes, and 28 / 2 - 1
  // gives 13 again.
  std::u16string name(reinterpret_cast<const char16_t*>(big.data() + caps->lineNameOffset),
                      caps->lineNameSize / 2 - 1);
  EXPECT_EQ(name, u"Cellular Line");
  // One byte less than the fixed part is an error, unlike a buffer that merely lacks room for the
  // name.
  caps->totalSize = sizeof(LineDevCaps) - 1;
  EXPECT_EQ(LineGetDevCaps(app, 0, version, 0, caps), kLineErrStructureTooSmall);
}

TEST_F(LineTest, TheRadioRefusesWhatItCannotServeWithItsErrorCode) {
  StartRadio();
  JsonValue unknown = JsonValue::Object();
  // No handler has this name, so the request reaches the fallback answer at the end of
  // RadioServer::Handle.
  unknown["op"] = "format";
  struct Case {
    const char* what;
    JsonValue request;
    long long error;
  } cases[] = {
      {"unknown message", unknown, kLineErrOperationFailed},
      {"caller ID too long", protocol::Encode(protocol::radio::Ring{std::u16string(radio::kMaxCallerIdUnits + 1, u'1')}),
       kLineErrInvalPointer},
      {"no such call", protocol::Encode(protocol::radio::Drop{77}), kLineErrInvalCallHandle},
      {"text too long",
       protocol::Encode(protocol::radio::Sms{u"1", std::u16string(radio::kMaxSmsUnits + 1, u'x')}),
       kLineErrInvalPointer},
  };
  for (const Case& c : cases) {
    // Requests go straight to the radio, past the line API, so the codes compared are the radio's
    // own. The long texts are one unit over their limits.
    std::optional<JsonValue> reply = radio::AskRadio(c.request, 10000);
    ASSERT_TRUE(reply.has_value()) << c.what;
    // The default of true makes a reply without "ok" fail the check instead of passing as a
    // refusal.
    EXPECT_FALSE((*reply)["ok"].AsBool(true)) << c.what;
    EXPECT_EQ((*reply)["error"].AsInt(), c.error) << c.what;
  }
  // Refused requests leave the radio serving.
  std::optional<protocol::radio::Hello::Answer> hello = radio::Ask(protocol::radio::Hello{}, 10000);
  ASSERT_TRUE(hello.has_value());
  EXPECT_TRUE(hello->ok);
  EXPECT_EQ(hello->line, u"Cellular Line");
}

TEST_F(LineTest, EveryOwnerHearsTheCallOnItsThreadAndOneDropEndsIt) {
  StartRadio();
  OpenApp(u"first", 1);
  OpenApp(u"second", 2);
  OpenApp(u"watcher", 3, kLineCallPrivilegeMonitor);
  const std::u16string caller = u"<+86 137-0000\u4e2d>";
  // The radio times the call on this host's steady clock, so the time it reports from the
  // ring to the drop is at least the time from the offer this thread saw to the drop it
  // asked for, and at most the time from asking for the ring to its answer.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point asked = Clock::now();
  auto ring = Ring(caller, false, 20000);
  PumpUntilSeen(6);  // offering and caller ID for each of the three
  const Clock::time_point offered = Clock::now();
  ASSERT_EQ(g_seen.size(), 6u);
  EXPECT_EQ(g_callbackThread, CurrentThreadId());
  std::map<uintptr_t, std::vector<uint32_t>> byInstance;
  for (const Seen& s : g_seen) byInstance[s.instance].push_back(s.message == kLineCallState ? 0 : 1);
  for (uintptr_t instance : {1u, 2u, 3u}) EXPECT_EQ(byInstance[instance], (std::vector<uint32_t>{0, 1})) << instance;
  EXPECT_EQ(g_seen[1].param1, kLineCallInfoStateCallerId);

  CallHandle first = 0, watcher = 0;
  for (const Seen& s : g_seen) {
    if (s.instance == 1) first = s.handle;
    if (s.instance == 3) watcher = s.handle;
  }
  // The caller ID at its offset, with its terminator; a short buffer only says the size.
  std::vector<uint8_t> buffer(1352);
  auto* info = reinterpret_cast<LineCallInfo*>(buffer.data());
  info->totalSize = 1352;
  ASSERT_EQ(LineGetCallInfo(first, info), 0);
  EXPECT_EQ(info->callerIdFlags, kLineCallerIdAddress);
  ASSERT_EQ(info->callerIdSize, (caller.size() + 1) * 2);
  ASSERT_LE(info->callerIdOffset + info->callerIdSize, 1352u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer.data() + info->callerIdOffset), caller.size() + 1),
            caller + u'\0');
  info->totalSize = sizeof(LineCallInfo);
  ASSERT_EQ(LineGetCallInfo(first, info), 0);
  EXPECT_EQ(info->neededSize, sizeof(LineCallInfo) + (caller.size() + 1) * 2);
  EXPECT_EQ(info->callerIdOffset, 0u);
  EXPECT_EQ(LineGetCallInfo(first + 1000, info), kLineErrInvalCallHandle);

  EXPECT_EQ(LineDrop(watcher, nullptr, 0), kLineErrNotOwner);
  // The drop comes a few milliseconds after the offer, so a radio that reported no time fails.
  auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  while (ms(Clock::now() - offered) < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const Clock::time_point dropping = Clock::now();
  ASSERT_EQ(LineDrop(first, nullptr, 0), 0);
  std::optional<JsonValue> result = ring.get();
  const Clock::time_point answered = Clock::now();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ((*result)["result"].AsString(), "dropped");
  EXPECT_GE((*result)["ms"].AsInt(-1), ms(dropping - offered));
  EXPECT_LE((*result)["ms"].AsInt(-1), ms(answered - asked));
  PumpUntilSeen(12);  // disconnected and idle for each
  EXPECT_EQ(g_seen.size(), 12u);
  EXPECT_EQ(g_seen.back().param1, kLineCallStateIdle);
  EXPECT_EQ(LineDrop(first, nullptr, 0), kLineErrInvalCallHandle);  // the radio knows it no more
}

TEST_F(LineTest, AHiddenCallerHasNoCallerIdAndAnUnansweredCallRingsThrough) {
  StartRadio();
  OpenApp(u"owner", 7);
  auto ring = Ring(u"13800000000", true, 200);
  std::optional<JsonValue> result = ring.get();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ((*result)["result"].AsString(), "rang");
  PumpUntilSeen(4);
  // Offering, the caller ID event that says the number is withheld, disconnected, idle.
  ASSERT_EQ(g_seen.size(), 4u);
  EXPECT_EQ(g_seen[1].message, kLineCallInfo);
  EXPECT_EQ(g_seen[1].param1, kLineCallInfoStateCallerId);
  for (size_t i : {0u, 2u, 3u}) EXPECT_EQ(g_seen[i].message, kLineCallState) << i;
  std::vector<uint8_t> buffer(1352);
  auto* info = reinterpret_cast<LineCallInfo*>(buffer.data());
  info->totalSize = 1352;
  ASSERT_EQ(LineGetCallInfo(g_seen[1].handle, info), 0);
  EXPECT_EQ(info->callerIdFlags, kLineCallerIdBlocked);
  EXPECT_EQ(info->callerIdSize, 0u);
  EXPECT_EQ(info->callerIdOffset, 0u);
}

TEST_F(LineTest, TheCallCommandRingsAndSaysWhetherTheCallWasDropped) {
  struct Case {
    std::vector<std::string> args;
    int code;
  } refused[] = {
      {{"call"}, 2},
      {{"call", "--ring-seconds", "0", "--", "1"}, 2},
      {{"call", "--ring-seconds", "x", "--", "1"}, 2},
      {{"call", "--", "1", "2"}, 2},
      {{"call", "--bogus", "--", "1"}, 2},
      {{"call", "--", "1234567890123456789012345678901234567890123456789012345678901234"}, 2},  // 64 characters
      {{"call", "--", "123"}, 2},                                                               // not booted
  };
  for (const Case& c : refused) {
    std::string joined;
    for (const std::string& a : c.args) joined += " " + a;
    EXPECT_EQ(Handset(c.args), c.code) << joined;
  }

  StartRadio();
  std::string out;
  EXPECT_EQ(Handset({"call", "--ring-seconds", "0.2", "--", "13800000000"}, &out), 0);
  EXPECT_EQ(out, "rang\n");
  // An owner on this thread drops every identified caller; the command is answered then.
  OpenApp(u"dropper", 1);
  g_dropOnCallerId = true;
  auto command = std::async(std::launch::async, [this] {
    std::string text;
    int code = Handset({"call", "--ring-seconds", "20", "--", "<+86137>"}, &text);
    return std::make_pair(code, text);
  });
  PumpUntilSeen(4);
  auto [code, text] = command.get();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(text.rfind("dropped ", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 4), " ms\n") << text;
  std::vector<uint8_t> buffer(1352);
  auto* info = reinterpret_cast<LineCallInfo*>(buffer.data());
  info->totalSize = 1352;
  ASSERT_EQ(LineGetCallInfo(g_seen[0].handle, info), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer.data() + info->callerIdOffset)), u"<+86137>");

  // --hidden: the same number withheld, its caller ID event telling so; an owner that
  // drops it is answered as for any call.
  g_seen.clear();
  auto hidden = std::async(std::launch::async, [this] {
    std::string printed;
    int status = Handset({"call", "--hidden", "--ring-seconds", "20", "--", "<+86137>"}, &printed);
    return std::make_pair(status, printed);
  });
  PumpUntilSeen(4);
  const auto answer = hidden.get();
  const int hiddenCode = answer.first;
  const std::string& hiddenText = answer.second;
  EXPECT_EQ(hiddenCode, 0);
  EXPECT_EQ(hiddenText.rfind("dropped ", 0), 0u) << hiddenText;
  ASSERT_GE(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].message, kLineCallInfo);
  info->totalSize = 1352;
  ASSERT_EQ(LineGetCallInfo(g_seen[1].handle, info), 0);
  EXPECT_EQ(info->callerIdFlags, kLineCallerIdBlocked);
  EXPECT_EQ(info->callerIdSize, 0u);
}

}  // namespace
}  // namespace handset::testing
