// The telephony line of the handset: the radio's "Cellular Line" as an application sees it.
//
// An application initialises with a callback, negotiates the version, reads the device's
// capabilities, and opens the line as owner of incoming calls. The radio (the device
// program \Windows\radio.exe) then reports every call to every opened line: its events
// reach the callback on the thread that initialised, when that thread's message loop
// dispatches them. Call information is kept beside the line, so reading it costs no round
// trip; a drop by any owner ends the call. Every result is 0 on success or a negative
// kLineErr code.
#pragma once
#include <cstdint>
#include <string_view>

#include "handset/Program.h"

#pragma GCC visibility push(default)

namespace handset {

using LineAppHandle = uint32_t;
using LineHandle = uint32_t;
using CallHandle = uint32_t;

// (device or call handle, message, callback instance, parameter 1, parameter 2, parameter 3)
using LineCallback = void (*)(uint32_t handle, uint32_t message, uintptr_t instance, uintptr_t param1,
                              uintptr_t param2, uintptr_t param3);

// Line messages and their first parameters. Every offered call gets one kLineCallInfo
// with kLineCallInfoStateCallerId once the network's caller identification is known,
// also when it says that the caller withheld the number: the call information's
// callerIdFlags then hold kLineCallerIdBlocked and it carries no caller-ID text.
constexpr uint32_t kLineCallInfo = 1;
constexpr uint32_t kLineCallState = 2;
constexpr uint32_t kLineCallInfoStateCallerId = 0x8000;
constexpr uint32_t kLineCallStateIdle = 0x1;
constexpr uint32_t kLineCallStateOffering = 0x2;
constexpr uint32_t kLineCallStateDisconnected = 0x4000;

constexpr uint32_t kLineCallPrivilegeNone = 0x1;
constexpr uint32_t kLineCallPrivilegeMonitor = 0x2;
constexpr uint32_t kLineCallPrivilegeOwner = 0x4;
constexpr uint32_t kLineMediaModeInteractiveVoice = 0x4;

// Caller-ID flags of the call information.
constexpr uint32_t kLineCallerIdBlocked = 0x1;   // the network withheld the number
constexpr uint32_t kLineCallerIdAddress = 0x8;   // the number is given

// The versions this line speaks.
constexpr uint32_t kLineApiVersion20 = 0x20000;
constexpr uint32_t kLineApiVersionLowest = 0x10003;

constexpr int32_t kLineErrOperationFailed = -1;
constexpr int32_t kLineErrInvalAppHandle = -2;
constexpr int32_t kLineErrBadDeviceId = -3;
constexpr int32_t kLineErrIncompatibleApiVersion = -4;
constexpr int32_t kLineErrStructureTooSmall = -5;
constexpr int32_t kLineErrInvalPointer = -6;
constexpr int32_t kLineErrInvalLineHandle = -7;
constexpr int32_t kLineErrInvalCallHandle = -8;
constexpr int32_t kLineErrNotOwner = -9;
constexpr int32_t kLineErrInvalPrivilege = -10;
constexpr int32_t kLineErrInvalMediaMode = -11;
constexpr int32_t kLineErrNoDriver = -12;  // no radio answers on this device

// Structures with a variable part: the caller sets totalSize to the bytes it provides;
// the line sets neededSize to the bytes it would fill and usedSize to those it did. A
// text lies at its offset from the structure's start, UTF-16 with its terminator, its
// size in bytes counting the terminator.
//
//   offset size field
//   0      4    totalSize
//   4      4    neededSize
//   8      4    usedSize
//   12     4    lineNameSize
//   16     4    lineNameOffset
//   20     4    permanentLineId
//   24     4    numAddresses
//   28     4    mediaModes
//   32     4    maxCalls
//   36          variable part
struct LineDevCaps {
  uint32_t totalSize;
  uint32_t neededSize;
  uint32_t usedSize;
  uint32_t lineNameSize;
  uint32_t lineNameOffset;
  uint32_t permanentLineId;
  uint32_t numAddresses;
  uint32_t mediaModes;
  uint32_t maxCalls;
};
static_assert(sizeof(LineDevCaps) == 36);

//   offset size field
//   0      4    totalSize
//   4      4    neededSize
//   8      4    usedSize
//   12     4    line             the line handle of this application
//   16     4    lineDeviceId
//   20     4    mediaMode
//   24     4    callId
//   28     4    callStates       the states seen so far (kLineCallState... bits)
//   32     4    origin           1: inbound
//   36     4    callerIdFlags    kLineCallerIdBlocked or kLineCallerIdAddress
//   40     4    callerIdSize
//   44     4    callerIdOffset
//   48          variable part
struct LineCallInfo {
  uint32_t totalSize;
  uint32_t neededSize;
  uint32_t usedSize;
  uint32_t line;
  uint32_t lineDeviceId;
  uint32_t mediaMode;
  uint32_t callId;
  uint32_t callStates;
  uint32_t origin;
  uint32_t callerIdFlags;
  uint32_t callerIdSize;
  uint32_t callerIdOffset;
};
static_assert(sizeof(LineCallInfo) == 48);

// The name of the one line device the radio offers.
inline constexpr std::u16string_view kCellularLineName = u"Cellular Line";

// Registers the application; *deviceCount receives the number of line devices (1). Events
// of lines it opens go to `callback` on the calling thread.
int32_t LineInitialize(LineAppHandle* app, ModuleHandle instance, LineCallback callback,
                       std::u16string_view appName, uint32_t* deviceCount);
int32_t LineNegotiateApiVersion(LineAppHandle app, uint32_t device, uint32_t lowVersion, uint32_t highVersion,
                                uint32_t* agreedVersion);
// Fills caps (caps->totalSize bytes); kLineErrStructureTooSmall below the fixed part.
int32_t LineGetDevCaps(LineAppHandle app, uint32_t device, uint32_t version, uint32_t extVersion, LineDevCaps* caps);
int32_t LineOpen(LineAppHandle app, uint32_t device, LineHandle* line, uint32_t version, uint32_t extVersion,
                 uintptr_t callbackInstance, uint32_t privileges, uint32_t mediaModes, const void* callParams);
// Fills the call information of a call reported to one of this process's lines.
int32_t LineGetCallInfo(CallHandle call, LineCallInfo* info);
// Ends the call for everyone; only an owner may.
int32_t LineDrop(CallHandle call, const char* userInfo, uint32_t size);
int32_t LineClose(LineHandle line);
int32_t LineShutdown(LineAppHandle app);

}  // namespace handset

#pragma GCC visibility pop
