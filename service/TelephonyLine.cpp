// The service's telephony line and its incoming-call blocking: IniTAPILine opens the
// "Cellular Line" as owner at every start of the service, lineFuncCallback screens each
// identified caller against the block list read afresh (and a caller without a number by
// "BlockHidden") and records each dropped call in the event log, CloseLine closes the line
// at every stop and clean-up.
#include <cstring>
#include <optional>
#include <vector>

#include "BlockList.h"
#include "CallHistory.h"
#include "CallWardenTextTable.h"
#include "CallerMatch.h"
#include "LanguageTable.h"
#include "NumberMatch.h"
#include "PlatformType.h"
#include "ProductKey.h"
#include "ProductLog.h"
#include "ServiceModule.h"
#include "Svcer.h"
#include "handset/Telephony.h"

namespace {

constexpr uint32_t kCallInfoBytes = 1352;
constexpr uint32_t kFirstCapsBytes = 292;
constexpr size_t kMaxCallerChars = 63;

// "Settings" absent or 0: listed callers are rejected; anything else screens nothing.
bool ScreeningOn() {
  std::optional<uint32_t> settings = ReadSetting(kCallWardenSettingsKey, u"Settings");
  return !settings || *settings == 0;
}

// The caller's number of the call information: at most 63 characters, never read past
// the text's own size or the buffer.
std::u16string CallerOf(const std::vector<uint8_t>& buffer) {
  const auto* info = reinterpret_cast<const handset::LineCallInfo*>(buffer.data());
  if (info->callerIdSize == 0 || info->callerIdOffset < sizeof(handset::LineCallInfo) ||
      info->callerIdOffset >= buffer.size() || info->callerIdSize > buffer.size() - info->callerIdOffset) {
    return {};
  }
  size_t units = info->callerIdSize / sizeof(char16_t);
  std::u16string caller;
  for (size_t i = 0; i < units && caller.size() < kMaxCallerChars; ++i) {
    char16_t unit;
    std::memcpy(&unit, buffer.data() + info->callerIdOffset + i * sizeof(char16_t), sizeof unit);
    if (unit == 0) break;
    caller += unit;
  }
  return caller;
}

// Records a dropped call in the suite's event log, in the call-blocking manager's words.
void LogBlockedCall(const BlockedCall& call) {
  WriteProductLog(kCallWardenSection, [&](LanguageTable* table) { return BlockedCallText(table, call); });
}

void lineFuncCallback(uint32_t handle, uint32_t message, uintptr_t, uintptr_t param1, uintptr_t, uintptr_t) {
  Trace("enter lineFuncCallback\r\n");
  if (message != handset::kLineCallInfo || param1 != handset::kLineCallInfoStateCallerId) return;
  const bool screening = ScreeningOn();
  const bool blockingHidden = BlockingHidden();
  if (!screening && !blockingHidden) return;
  std::vector<uint8_t> buffer(kCallInfoBytes, 0);
  auto* info = reinterpret_cast<handset::LineCallInfo*>(buffer.data());
  info->totalSize = kCallInfoBytes;
  if (handset::LineGetCallInfo(handle, info) != 0) return;
  std::u16string caller = CallerOf(buffer);
  // A caller without identification (withheld, or no number given) is never compared with
  // the list: only "BlockHidden" decides.
  if ((info->callerIdFlags & handset::kLineCallerIdAddress) == 0 || caller.empty()) {
    if (!blockingHidden) return;
    Trace("lineDrop is ok\r\n");
    handset::LineDrop(handle, nullptr, 0);
    LogBlockedCall({});
    return;
  }
  if (!screening) return;
  // Read afresh for every call, so a change made in the list editor is in force at once.
  // The list's folder is the Pocket PC's or, on any other handset, the Smartphone's.
  const int kind = Module().platformType == kPlatformPocketPc ? kPlatformPocketPc : kPlatformSmartphone;
  BlockList list;
  if (!list.LoadBlackList(ListFilePath(kind, kBlockListFile))) return;
  Trace("LoadBlackList is ok\r\n");
  const int matched = MatchingCallerEntry(list, caller);
  if (matched >= 0) {
    Trace("lineDrop is ok\r\n");
    handset::LineDrop(handle, nullptr, 0);
    // The drop comes first: the log's file is written after the caller is gone.
    BlockEntry entry{};
    list.GetEntry(static_cast<size_t>(matched), &entry);
    LogBlockedCall({std::u16string(StripAddressBrackets(caller)), std::u16string(EntryName(entry))});
  }
}

// Whether device i is the cellular line, asked in two steps: the size, then the name.
bool IsCellularLine(handset::LineAppHandle app, uint32_t device, uint32_t version) {
  std::vector<uint8_t> buffer(kFirstCapsBytes, 0);
  auto* caps = reinterpret_cast<handset::LineDevCaps*>(buffer.data());
  caps->totalSize = kFirstCapsBytes;
  if (handset::LineGetDevCaps(app, device, version, 0, caps) != 0) return false;
  uint32_t needed = caps->neededSize < sizeof(handset::LineDevCaps) ? kFirstCapsBytes : caps->neededSize;
  buffer.assign(needed, 0);
  caps = reinterpret_cast<handset::LineDevCaps*>(buffer.data());
  caps->totalSize = needed;
  if (handset::LineGetDevCaps(app, device, version, 0, caps) != 0) return false;
  if (caps->lineNameSize < sizeof(char16_t) || caps->lineNameOffset > buffer.size() ||
      caps->lineNameSize > buffer.size() - caps->lineNameOffset) {
    return false;
  }
  std::u16string name(caps->lineNameSize / sizeof(char16_t), u'\0');
  std::memcpy(name.data(), buffer.data() + caps->lineNameOffset, name.size() * sizeof(char16_t));
  while (!name.empty() && name.back() == 0) name.pop_back();
  return name == handset::kCellularLineName;
}

}  // namespace

bool Svcer::IniTAPILine() {
  handset::LineAppHandle app = 0;
  uint32_t devices = 0;
  if (handset::LineInitialize(&app, Module().instance, lineFuncCallback, u"CallWarden", &devices) != 0) return false;
  lineApp = app;
  lineDevices = devices;
  bool found = false;
  uint32_t device = 0;
  for (uint32_t i = 0; i < devices; ++i) {
    uint32_t agreed = 0;
    if (handset::LineNegotiateApiVersion(app, i, 0, kLineApiVersion, &agreed) != 0) continue;
    if (IsCellularLine(app, i, agreed)) {
      found = true;
      device = i;  // the last device of that name is taken
    }
  }
  if (!found) return false;
  handset::LineHandle opened = 0;
  if (handset::LineOpen(app, device, &opened, apiVersion, 0, 1, handset::kLineCallPrivilegeOwner,
                        handset::kLineMediaModeInteractiveVoice, nullptr) != 0) {
    return false;
  }
  line = opened;
  return true;
}

void Svcer::CloseLine() {
  if (line != 0) handset::LineClose(static_cast<handset::LineHandle>(line));
  line = 0;
  if (lineApp != 0) handset::LineShutdown(static_cast<handset::LineAppHandle>(lineApp));
  lineApp = 0;
}
