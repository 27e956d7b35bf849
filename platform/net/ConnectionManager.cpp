// The connection manager and the dial-up connection list over the device's link settings.
#include <mutex>
#include <unordered_set>

#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/Net.h"
#include "handset/Text.h"

namespace handset {

struct ConnectionTag {
  uint32_t status = kConnMgrStatusUnknown;
};

namespace {

std::mutex connectionsLock;
std::unordered_set<ConnectionTag*> connections;

bool IsConnection(ConnectionTag* c) {
  std::lock_guard hold(connectionsLock);
  return connections.count(c) != 0;
}

// The entries of the "dialup" setting, in order.
std::vector<std::u16string> ListedEntries(const DeviceSettings& s) {
  std::vector<std::u16string> names;
  std::u16string list = Utf8ToUtf16(s.dialUp);
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(u',', start);
    if (comma == std::u16string::npos) comma = list.size();
    if (comma > start) names.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

// The open dial-up connections: the listed entries, then the desktop link's entry while
// the link is present.
std::vector<std::u16string> OpenEntries(const DeviceSettings& s) {
  std::vector<std::u16string> names = ListedEntries(s);
  bool desktopListed = false;
  for (const auto& n : names) desktopListed = desktopListed || n == kDesktopLinkEntry;
  if (s.desktopLink && !desktopListed) names.emplace_back(kDesktopLinkEntry);
  return names;
}

// A handle names its entry: the same name gives the same handle in every process.
DialUpHandle HandleOf(std::u16string_view name) {
  uint32_t h = 2166136261u;
  for (char16_t c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<DialUpHandle>(h) | 1;
}

}  // namespace

uint32_t ConnMgrEstablishConnectionSync(const ConnectionRequest& request, ConnectionHandle* out,
                                        uint32_t timeoutMs, uint32_t* status) {
  if (out == nullptr || status == nullptr || !EqualsNoCase(request.destination, kInternetDestination)) {
    if (status != nullptr) *status = kConnMgrStatusUnknown;
    return kEInvalidArg;
  }
  *out = nullptr;
  // GPRS either comes up at once or not at all; a link that does not come up reports
  // its failure without spending the caller's wait.
  if (!Device::CurrentSettings().gprsComesUp) {
    *status = kConnMgrStatusConnectionFailed;
    return kEFail;
  }
  auto* c = new ConnectionTag{kConnMgrStatusConnected};
  {
    std::lock_guard hold(connectionsLock);
    connections.insert(c);
  }
  *out = c;
  *status = c->status;
  return kSOk;
}

uint32_t ConnMgrConnectionStatus(ConnectionHandle connection, uint32_t* status) {
  if (status == nullptr || !IsConnection(connection)) return kEInvalidArg;
  *status = connection->status;
  return kSOk;
}

bool ConnMgrGetProxyInfo(ConnectionHandle connection, std::u16string& proxyServer) {
  if (!IsConnection(connection)) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  std::string proxy = Device::CurrentSettings().proxy;
  if (proxy.empty()) {
    SetLastError(kErrorNotFound);
    return false;
  }
  proxyServer = proxy == "*" ? std::u16string() : Utf8ToUtf16(proxy);
  return true;
}

uint32_t ConnMgrReleaseConnection(ConnectionHandle connection) {
  {
    std::lock_guard hold(connectionsLock);
    if (connections.erase(connection) == 0) return kEInvalidArg;
  }
  delete connection;
  return kSOk;
}

uint32_t EnumDialUpConnections(std::vector<DialUpConnection>& out, size_t max) {
  out.clear();
  for (const auto& name : OpenEntries(Device::CurrentSettings())) {
    if (out.size() == max) break;
    out.push_back({HandleOf(name), name});
  }
  return kErrorSuccess;
}

uint32_t HangUpDialUpConnection(DialUpHandle handle) {
  Device* device = Device::Current();
  if (device == nullptr) return kErrorInvalidHandle;
  DeviceSettings s = device->Settings();
  std::u16string name;
  for (const auto& open : OpenEntries(s))
    if (HandleOf(open) == handle) name = open;
  if (name.empty()) return kErrorInvalidHandle;
  std::u16string kept;
  for (const auto& listed : ListedEntries(s)) {
    if (listed == name) continue;
    if (!kept.empty()) kept += u',';
    kept += listed;
  }
  // Hanging up the desktop link's connection takes the link down.
  if (name == kDesktopLinkEntry) s.desktopLink = false;
  s.dialUp = Utf16ToUtf8(kept);
  return device->SaveSettings(s) ? kErrorSuccess : GetLastError();
}

}  // namespace handset
