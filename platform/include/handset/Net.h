// The handset's network services: the connection manager, the dial-up connection list
// and the Internet client library (HTTP and HTTPS, certificates verified). They live in
// "netlib.dll" beside the core library, so only the programs that go online load them.
//
// On a device the state of the data links comes from the device's settings: whether the
// GPRS connection comes up ("gprs"), which dial-up connections are open ("dialup", plus
// "`USB" while the desktop link is present) and what proxy the connection manager reports
// ("proxy": empty for a direct connection, "*" for a proxy configuration without a server
// name). HTTPS trusts the system's root certificates and those of the device's own root
// certificate store, "certificates.pem" (PEM) in the device folder. Results are the
// handset's numbers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)

namespace handset {

// Connection manager.
struct ConnectionTag;
using ConnectionHandle = ConnectionTag*;

constexpr uint32_t kConnMgrProxyHttp = 0x1;
constexpr uint32_t kConnMgrProxyWap = 0x2;
constexpr uint32_t kConnMgrProxySocks4 = 0x4;
constexpr uint32_t kConnMgrProxySocks5 = 0x8;
constexpr uint32_t kConnMgrPriorityUserInteractive = 0x8000;

constexpr uint32_t kConnMgrStatusUnknown = 0x00;
constexpr uint32_t kConnMgrStatusConnected = 0x10;
constexpr uint32_t kConnMgrStatusDisconnected = 0x20;
constexpr uint32_t kConnMgrStatusConnectionFailed = 0x21;
constexpr uint32_t kConnMgrStatusWaitingConnection = 0x40;

constexpr uint32_t kSOk = 0;
constexpr uint32_t kEFail = 0x80004005;
constexpr uint32_t kEInvalidArg = 0x80070057;
constexpr uint32_t kConnMgrTimeout = 0x800705B4;  // the wait ran out before the connection came up
constexpr uint32_t kErrorNotFound = 1168;

// The destination network every request of the suite names.
inline constexpr std::u16string_view kInternetDestination = u"Internet";

struct ConnectionRequest {
  std::u16string destination{kInternetDestination};
  uint32_t flags = 0;      // kConnMgrProxy* bits allowed
  uint32_t priority = kConnMgrPriorityUserInteractive;
  bool exclusive = false;
};

// Brings a connection up and waits at most timeoutMs for its final status. kSOk with the
// connection in *out and kConnMgrStatusConnected in *status when it came up; an error
// (with the status reached) otherwise, *out null.
uint32_t ConnMgrEstablishConnectionSync(const ConnectionRequest& request, ConnectionHandle* out,
                                        uint32_t timeoutMs, uint32_t* status);
// The connection's current status.
uint32_t ConnMgrConnectionStatus(ConnectionHandle connection, uint32_t* status);
// The connection's proxy configuration. False (kErrorNotFound) when it has none; the
// server may be empty in a configuration that names none.
bool ConnMgrGetProxyInfo(ConnectionHandle connection, std::u16string& proxyServer);
// Releases the connection; the handle is invalid afterwards.
uint32_t ConnMgrReleaseConnection(ConnectionHandle connection);

// Dial-up connection list.
using DialUpHandle = uintptr_t;
struct DialUpConnection {
  DialUpHandle handle = 0;
  std::u16string entryName;
};
inline constexpr std::u16string_view kDesktopLinkEntry = u"`USB";
// The open connections, at most `max` of them.
uint32_t EnumDialUpConnections(std::vector<DialUpConnection>& out, size_t max);
// Hangs up an open connection (kErrorInvalidHandle when it is not open).
uint32_t HangUpDialUpConnection(DialUpHandle handle);

// Internet client library.
struct InternetTag;
using InternetHandle = InternetTag*;

constexpr uint32_t kInternetOpenTypePreconfig = 0;
constexpr uint32_t kInternetOpenTypeDirect = 1;
constexpr uint32_t kInternetOpenTypeProxy = 3;

constexpr uint32_t kInternetFlagReload = 0x80000000;
constexpr uint32_t kInternetFlagRawData = 0x40000000;
constexpr uint32_t kInternetFlagNoCacheWrite = 0x04000000;

constexpr uint32_t kHttpQueryContentLength = 5;
constexpr uint32_t kHttpQueryStatusCode = 19;
constexpr uint32_t kHttpQueryFlagNumber = 0x20000000;

// Options of a session handle (milliseconds): the connect time-out, and the longest the
// server may stay silent while a response is awaited or read.
constexpr uint32_t kInternetOptionConnectTimeout = 2;
constexpr uint32_t kInternetOptionReceiveTimeout = 6;
// Options of this library's own: the floor of a response's pace. A request whose response
// brings fewer than FloorBytes bytes (headers and body) in FloorPeriod milliseconds of
// waiting for it fails as timed out, however steadily the bytes trickle; time the caller
// spends between its reads does not count. FloorBytes 0 (the default) sets no floor.
constexpr uint32_t kInternetOptionFloorBytes = 0x10001;
constexpr uint32_t kInternetOptionFloorPeriod = 0x10002;

constexpr uint32_t kErrorInternetTimeout = 12002;
constexpr uint32_t kErrorInternetUnrecognizedScheme = 12006;
constexpr uint32_t kErrorInternetNameNotResolved = 12007;
constexpr uint32_t kErrorInternetCannotConnect = 12029;
constexpr uint32_t kErrorInternetConnectionReset = 12031;
constexpr uint32_t kErrorInternetSecureFailure = 12175;
constexpr uint32_t kErrorHttpHeaderNotFound = 12150;
constexpr uint32_t kErrorHttpInvalidServerResponse = 12152;

// The parts of an address. Each text part is refused when longer than its capacity
// (units without the terminator); a capacity of 0 leaves that part out.
struct UrlComponents {
  size_t schemeCap = 0, hostCap = 0, userCap = 0, passwordCap = 0, pathCap = 0, extraCap = 0;
  std::u16string scheme, host, userName, password, urlPath, extraInfo;
  uint16_t port = 0;
};
// Splits "scheme://[user[:password]@]host[:port][/path][?extra|#extra]". False
// (kErrorInternetUnrecognizedScheme, kErrorInvalidParameter or kErrorInsufficientBuffer)
// when the address has no such form or a part does not fit.
bool InternetCrackUrl(std::u16string_view url, UrlComponents& parts);

// A session with a user agent and an access type; with kInternetOpenTypeProxy every
// request goes through `proxy` ("host:port"). Null on failure.
InternetHandle InternetOpen(std::u16string_view agent, uint32_t accessType, std::u16string_view proxy,
                            std::u16string_view bypass, uint32_t flags);
bool InternetSetOption(InternetHandle session, uint32_t option, uint32_t value);
// Requests an http or https address and waits for the response's status line and
// headers. Null (last error set) when the server cannot be reached or does not answer.
InternetHandle InternetOpenUrl(InternetHandle session, std::u16string_view url, std::u16string_view headers,
                               uint32_t flags, uintptr_t context);
// A response header; with kHttpQueryFlagNumber as a 32-bit number in buffer (size 4).
// False with kErrorHttpHeaderNotFound when the response has no such header.
bool HttpQueryInfo(InternetHandle request, uint32_t infoLevel, void* buffer, uint32_t* size, uint32_t* index);
// Reads the next piece of the body, filling the buffer unless the body ends first. *read 0
// with true at its end; false when the connection fails, the server falls silent, or the
// body ends before its announced length.
bool InternetReadFile(InternetHandle request, void* buffer, uint32_t toRead, uint32_t* read);
// Closes a session or a request; false (kErrorInvalidHandle) for anything else.
bool InternetCloseHandle(InternetHandle handle);

}  // namespace handset

#pragma GCC visibility pop
