// The Internet client library against a real server on loopback: address splitting,
// status and length, the body in pieces, failures that must not pass as success, the
// session's proxy and time-outs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "HostTool.h"
#include "LoopbackServer.h"
#include "TempDevice.h"
#include "handset/DrivenClock.h"
#include "handset/Errors.h"
#include "handset/Net.h"
#include "handset/Text.h"

namespace handset {
namespace {

using testing::LoopbackServer;

// Runs the client library over real sockets, mostly against a LoopbackServer whose answer the test
// picks. The usual path is to start the server, let Open fill an Opened with session and request,
// then query the status with Number and drain the body with ReadAll. Some tests also look at what
// the server recorded, to check the request as it was sent. Address splitting needs no server, and
// the certificate test runs an openssl process instead.
std::u16string U(const std::string& s) { return Utf8ToUtf16(s); }

// Owns both handles and closes the request before the session it was opened from. The tests
// declare it after their server, so it is destroyed first, while the server still runs.
struct Opened {
  InternetHandle session = nullptr;
  InternetHandle request = nullptr;
  uint32_t error = 0;
  ~Opened() {
    if (request) InternetCloseHandle(request);
    if (session) InternetCloseHandle(session);
  }
};

// Returns void because the ASSERT macros need that. A failed assertion leaves only this function,
// so callers check the request themselves.
void Open(Opened& o, const std::string& url, uint32_t access = kInternetOpenTypeDirect, const std::string& proxy = "",
          uint32_t receiveTimeout = 5000) {
  o.session = InternetOpen(u"TestAgent/1.0", access, U(proxy), u"", 0);
  ASSERT_NE(o.session, nullptr);
  ASSERT_TRUE(InternetSetOption(o.session, kInternetOptionReceiveTimeout, receiveTimeout));
  o.request = InternetOpenUrl(o.session, U(url), u"",
                              kInternetFlagReload | kInternetFlagRawData | kInternetFlagNoCacheWrite, 0);
  // Fetched at once, before another library call can replace the thread's last error.
  if (o.request == nullptr) o.error = GetLastError();
}

// The number flag asks for a binary value instead of text, so the buffer is a plain 32-bit
// integer. The result means something only when ok is true.
uint32_t Number(InternetHandle request, uint32_t level, bool* ok) {
  uint32_t value = 0, size = sizeof value;
  *ok = HttpQueryInfo(request, level | kHttpQueryFlagNumber, &value, &size, nullptr);
  return value;
}

// Reads the body in 1024-byte pieces; false when a read fails.
bool ReadAll(InternetHandle request, std::string& body, size_t* pieces = nullptr) {
  char buffer[1024];
  for (;;) {
    uint32_t n = 0;
    if (!InternetReadFile(request, buffer, sizeof buffer, &n)) return false;
    // A successful read of zero bytes marks the end. A body whose length is an exact multiple of
    // 1024 ends here, since it has no short piece.
    if (n == 0) return true;
    EXPECT_LE(n, sizeof buffer);
    body.append(buffer, n);
    if (pieces) ++*pieces;
    // Only the body's last piece is short.
    if (n < sizeof buffer) {
      // Starts at 1 so that the zero checked below must have been written by the call.
      uint32_t after = 1;
      if (!InternetReadFile(request, buffer, sizeof buffer, &after)) return false;
      EXPECT_EQ(after, 0u);
      return true;
    }
  }
}

TEST(InternetCrackUrl, SplitsAndRefuses) {
  struct Case {
    std::u16string url;
    bool ok;
    std::u16string scheme, host, path, extra, user, password;
    uint16_t port;
  };
  // Without a port the scheme supplies it, as in the first row with 80. An address that stops
  // after the host gives an empty path, not "/". The refusals cover a missing scheme, an empty
  // host, a port above 65535, a space in the path, and a host of 82 units against a capacity of
  // 64.
  const Case cases[] = {
      {u"http://update.example/sets/kvcon.inf", true, u"http", u"update.example", u"/sets/kvcon.inf", u"", u"", u"", 80},
      {u"https://a.example:8443/x?y=1", true, u"https", u"a.example", u"/x", u"?y=1", u"", u"", 8443},
      {u"http://me:pw@127.0.0.1:81", true, u"http", u"127.0.0.1", u"", u"", u"me", u"pw", 81},
      {u"update.example/kvcon.inf", false, u"", u"", u"", u"", u"", u"", 0},
      {u"http://:80/x", false, u"", u"", u"", u"", u"", u"", 0},
      {u"http://host:99999/x", false, u"", u"", u"", u"", u"", u"", 0},
      {u"http://host/a b", false, u"", u"", u"", u"", u"", u"", 0},
      {u"http://a-very-long-host-name-that-does-not-fit-into-the-sixty-four-unit-host-part.example/", false, u"", u"", u"", u"", u"", u"", 0},
  };
  for (const Case& c : cases) {
    UrlComponents parts;
    parts.schemeCap = parts.hostCap = parts.extraCap = 64;
    parts.userCap = parts.passwordCap = 32;
    parts.pathCap = 255;
    bool ok = InternetCrackUrl(c.url, parts);
    ASSERT_EQ(ok, c.ok) << Utf16ToUtf8(c.url);
    // After a refusal the parts are not looked at, so the empty strings in those rows are only
    // fillers.
    if (!ok) continue;
    EXPECT_EQ(parts.scheme, c.scheme);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.urlPath, c.path);
    EXPECT_EQ(parts.extraInfo, c.extra);
    EXPECT_EQ(parts.userName, c.user);
    EXPECT_EQ(parts.password, c.password);
    EXPECT_EQ(parts.port, c.port);
  }
}

TEST(InternetClient, ReadsABodyInPiecesWithItsStatusAndLength) {
  std::vector<uint8_t> bytes = testing::RandomBytes(100000, 7);
  std::string body(bytes.begin(), bytes.end());
  LoopbackServer server([&](const std::string&) { return LoopbackServer::Ok(body); });
  Opened o;
  Open(o, server.Url("/set/file.bin"));
  ASSERT_NE(o.request, nullptr) << o.error;
  bool ok = false;
  EXPECT_EQ(Number(o.request, kHttpQueryStatusCode, &ok), 200u);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Number(o.request, kHttpQueryContentLength, &ok), body.size());
  EXPECT_TRUE(ok);
  std::string got;
  size_t pieces = 0;
  ASSERT_TRUE(ReadAll(o.request, got, &pieces));
  EXPECT_EQ(got, body);
  // Rounds up: 100000 bytes make 97 full pieces and one of 672, and (100000 + 1023) / 1024 gives
  // 98.
  EXPECT_EQ(pieces, (body.size() + 1023) / 1024);

  // The request carried the agent and asked the server, not a cache.
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(requests[0].rfind("GET /set/file.bin HTTP/1.1\r\n", 0), 0u) << requests[0];
  EXPECT_NE(requests[0].find("User-Agent: TestAgent/1.0\r\n"), std::string::npos);
  EXPECT_NE(requests[0].find("Cache-Control: no-cache\r\n"), std::string::npos);
}

TEST(InternetClient, AnswersThatAreNotASuccessfulBody) {
  struct Case {
    const char* name;
    std::string answer;
    uint32_t status;
    bool hasLength;
    bool readOk;
  };
  // An error status still opens and its body can be read, so success has to be judged by the
  // status. Without a length the closing of the connection ends the body. The last row promises
  // 5000 bytes and sends 14, and that early close must make a read fail.
  const Case cases[] = {
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found", 404, true, true},
      {"server error", "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 500, true, true},
      {"no length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nsome bytes", 200, false, true},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\nonly this much", 200, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](const std::string&) { return LoopbackServer::Answer{c.answer}; });
    Opened o;
    Open(o, server.Url("/x"));
    ASSERT_NE(o.request, nullptr) << o.error;
    bool ok = false;
    EXPECT_EQ(Number(o.request, kHttpQueryStatusCode, &ok), c.status);
    Number(o.request, kHttpQueryContentLength, &ok);
    EXPECT_EQ(ok, c.hasLength);
    if (!ok) {
      EXPECT_EQ(GetLastError(), kErrorHttpHeaderNotFound);
    }
    std::string body;
    EXPECT_EQ(ReadAll(o.request, body), c.readOk);
  }
}

TEST(InternetClient, ServersThatCannotBeUsedFailInBoundedTime) {
  {
    // A server that never answers: the request waits in steps of 100 ms and gives up at
    // the first look past the receive time-out of 500 ms.
    LoopbackServer silent([](const std::string&) { return LoopbackServer::Answer{"", true}; });
    clock::DrivenClock clock;
    Opened o;
    Open(o, silent.Url("/kvcon.inf"), kInternetOpenTypeDirect, "", 500);
    EXPECT_EQ(o.request, nullptr);
    EXPECT_EQ(o.error, kErrorInternetTimeout);
    EXPECT_EQ(clock.Waits(), std::vector<uint32_t>(6, 100));
  }

  // A port that nobody listens on, and a scheme the library does not speak.
  int closedPort = 0;
  { LoopbackServer gone([](const std::string&) { return LoopbackServer::Answer{}; }); closedPort = gone.Port(); }
  Opened refused;
  Open(refused, "http://127.0.0.1:" + std::to_string(closedPort) + "/x");
  EXPECT_EQ(refused.request, nullptr);
  EXPECT_EQ(refused.error, kErrorInternetCannotConnect);
  Opened ftp;
  Open(ftp, "ftp://127.0.0.1/x");
  EXPECT_EQ(ftp.request, nullptr);
  EXPECT_EQ(ftp.error, kErrorInternetUnrecognizedScheme);
}

TEST(InternetClient, AResponseSlowerThanThePaceFloorFails) {
  // Headers at once, then a body of 100 bytes a byte every 10 ms: never silent for long.
  const std::string body(100, 'x');
  struct Case {
    const char* what;
    uint32_t floorBytes, floorPeriod;
    bool readOk;
  };
  const Case cases[] = {
      {"no floor", 0, 0, true},
      {"a floor the trickle keeps", 1, 1000, true},
      {"1 KiB in 500 ms", 1024, 500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackServer trickling([&](const std::string&) {
      LoopbackServer::Answer answer{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n"};
      answer.trickle = body;
      answer.trickleMs = 10;
      return answer;
    });
    // Every wait for the server counts as its whole bound, so the floor's periods are
    // counted in waits, not against the wall clock.
    clock::DrivenClock clock;
    Opened o;
    o.session = InternetOpen(u"TestAgent/1.0", kInternetOpenTypeDirect, u"", u"", 0);
    ASSERT_NE(o.session, nullptr);
    ASSERT_TRUE(InternetSetOption(o.session, kInternetOptionFloorBytes, c.floorBytes));
    if (c.floorPeriod != 0) {
      ASSERT_TRUE(InternetSetOption(o.session, kInternetOptionFloorPeriod, c.floorPeriod));
    }
    o.request = InternetOpenUrl(o.session, U(trickling.Url("/KivCE.exe")), u"", kInternetFlagReload, 0);
    ASSERT_NE(o.request, nullptr) << GetLastError();
    std::string got;
    EXPECT_EQ(ReadAll(o.request, got), c.readOk);
    if (c.readOk) {
      EXPECT_EQ(got, body);
    } else {
      EXPECT_EQ(GetLastError(), kErrorInternetTimeout);
    }
  }
}

TEST(InternetClient, ANamedProxyCarriesTheRequest) {
  LoopbackServer proxy([](const std::string&) { return LoopbackServer::Ok("via proxy"); });
  Opened o;
  // Names under .invalid never resolve, so an answer can come only through the proxy. The proxy
  // must see the whole address in the request line, where a direct request carries just the path.
  Open(o, "http://update.invalid/set/kvcon.inf", kInternetOpenTypeProxy, "127.0.0.1:" + std::to_string(proxy.Port()));
  ASSERT_NE(o.request, nullptr) << o.error;
  std::string body;
  ASSERT_TRUE(ReadAll(o.request, body));
  EXPECT_EQ(body, "via proxy");
  auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("GET http://update.invalid/set/kvcon.inf HTTP/1.1\r\n", 0), 0u) << requests[0];

  // A proxy access without a proxy, and handles that are not the library's.
  EXPECT_EQ(InternetOpen(u"a", kInternetOpenTypeProxy, u"", u"", 0), nullptr);
  int notAHandle = 0;
  EXPECT_FALSE(InternetCloseHandle(reinterpret_cast<InternetHandle>(&notAHandle)));
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
}

TEST(InternetClient, HttpsTrustsOnlyCertificatesOfItsRootStores) {
  // A TLS server whose certificate signs itself: refused until the device's own root
  // certificate store holds it.
  testing::TempDevice device("net-tls");
  ASSERT_TRUE(device.Made());
  std::filesystem::path dir = device.HostFolder();
  std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
  testing::ToolResult made = testing::RunShell(
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -days 1 -keyout " + testing::ShellQuote(key) + " -out " +
      testing::ShellQuote(cert));
  ASSERT_EQ(made.exitCode, 0) << made.err;
  int port = 0;
  { LoopbackServer probe([](const std::string&) { return LoopbackServer::Answer{}; }); port = probe.Port(); }
  pid_t server = fork();
  if (server == 0) {
    std::string accept = "127.0.0.1:" + std::to_string(port);
    execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(), "-cert", cert.c_str(),
           "-key", key.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec fails. It ends the child without running the test program's
    // destructors or its remaining tests.
    _exit(127);
  }
  ASSERT_GT(server, 0);
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/";
  Opened untrusted;
  // The new server needs a moment before it listens. Only a failed connection is retried, with up
  // to 100 pauses of 50 ms, about five seconds in all.
  for (int i = 0; i < 100; ++i) {
    Open(untrusted, url);
    if (untrusted.error != kErrorInternetCannotConnect) break;
    // Open overwrites the session, so the old one is closed and cleared first.
    InternetCloseHandle(untrusted.session);
    untrusted.session = nullptr;
    usleep(50000);
  }
  EXPECT_EQ(untrusted.request, nullptr);
  EXPECT_EQ(untrusted.error, kErrorInternetSecureFailure);

  // The very same certificate becomes a root, and a new session then has to accept it.
  std::filesystem::copy_file(cert, device.Root() / "certificates.pem");
  Opened trusted;
  Open(trusted, url);
  bool ok = false;
  // A failed EXPECT does not leave the test, so the server is still stopped and reaped below.
  EXPECT_NE(trusted.request, nullptr) << trusted.error;
  if (trusted.request) {
    EXPECT_EQ(Number(trusted.request, kHttpQueryStatusCode, &ok), 200u);
  }

  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
}

}  // namespace
}  // namespace handset
