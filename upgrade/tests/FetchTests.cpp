// Fetch against a real server on loopback: what counts as a successful download, and which
// way each mode and handset kind opens its handle.
#include <gtest/gtest.h>

#include "DownloadWorker.h"
#include "LoopbackServer.h"
#include "PlatformType.h"
#include "TestFiles.h"
#include "UpgradeApp.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace {

using handset::testing::LoopbackServer;

using handset::testing::ReadWhole;

// Each case scripts one raw HTTP answer and runs a real Fetch against it, then compares the return
// value, the item's fields and the file on disk. A length equal to the limit passes (5000 against
// 5000), and one byte more than the limit does not (5000 against 4999).
TEST(Fetch, OnlyAWholeBodyWithStatus200AndItsLengthWithinTheLimitSucceeds) {
  std::vector<uint8_t> bytes = handset::testing::RandomBytes(5000, 11);
  const std::string body(bytes.begin(), bytes.end());
  struct Case {
    const char* name;
    std::string answer;
    uint32_t limit;
    int result;
    // Tells a refusal over the limit from the other failures, which also return -1. Only the last
    // two cases set it.
    bool tooLong = false;
  };
  // In "cut short" the limit is 9000 as well, so the announced length is allowed and the 4000
  // missing bytes alone make the fetch fail. In "no length" the whole body does arrive, yet
  // without a Content-Length it does not count as a success.
  const Case cases[] = {
      {"a whole body", LoopbackServer::Ok(body).bytes, 5000, 0},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\nConnection: close\r\n\r\nno!", 5000, -1},
      {"no length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body, 5000, -1},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 9000\r\nConnection: close\r\n\r\n" + body, 9000, -1},
      // A server that answers a listed file with more than the list says (4 GiB less a
      // byte announced, the body never ending): stopped before a byte is written.
      {"longer than the limit", LoopbackServer::Ok(body).bytes, 4999, -1, true},
      {"far longer than the limit",
       "HTTP/1.1 200 OK\r\nContent-Length: 4294967295\r\nConnection: close\r\n\r\n" + body + body, 5000, -1, true},
  };
  std::filesystem::path dir = handset::testing::MakeTempDir("fetch");
  // This is state of the one application object, not of the worker, so it carries over from test
  // to test. Each test here sets the kind it needs before it calls Fetch.
  CUpgradeApp::Get().platformType = kPlatformSmartphone;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case keeps the request count below at one. The handler holds the case
    // by reference, which is fine because the server is destroyed before the loop moves on.
    LoopbackServer server([&](const std::string&) { return LoopbackServer::Answer{c.answer}; });
    DownloadWorker worker;
    DownloadItem item;
    item.total = 1;
    item.name = u"TarvelDb.dat";
    item.limit = c.limit;
    std::filesystem::path target = dir / "TarvelDb.dat";
    // The first case succeeds and leaves its file under this same name. Without the removal, a
    // later failing case could find that file and blame the wrong fetch.
    std::filesystem::remove(target);
    EXPECT_EQ(Fetch(worker, handset::Utf8ToUtf16(server.Url("/set/TarvelDb.dat")), handset::Utf8ToUtf16(target.string()),
                    item),
              c.result);
    // The assertion stops the test before the next check indexes an empty list. It also shows that
    // a failed answer is not asked for a second time.
    ASSERT_EQ(server.Requests().size(), 1u);
    // The closing line break is part of the searched text, so the agent string must be the
    // header's whole value and not just its beginning.
    EXPECT_NE(server.Requests()[0].find(std::string("User-Agent: ") + handset::Utf16ToUtf8(kUserAgent) + "\r\n"),
              std::string::npos);
    EXPECT_EQ(item.tooLong, c.tooLong);
    if (c.result == 0) {
      EXPECT_EQ(ReadWhole(target), body);
      EXPECT_EQ(item.length, body.size());
    } else {
      // Nothing of a failed download stays.
      EXPECT_FALSE(std::filesystem::exists(target));
    }
  }
  handset::testing::RemoveTree(dir);
}

// The three servers differ only in the body they send, so the bytes on disk show which of them the
// fetch connected to. The address asked for is the origin's in each case; the other two servers
// play proxies.
TEST(Fetch, TheModeAndTheHandsetKindChooseTheWay) {
  std::filesystem::path dir = handset::testing::MakeTempDir("fetch-modes");
  LoopbackServer named([](const std::string&) { return LoopbackServer::Ok("named"); });
  LoopbackServer fallback([](const std::string&) { return LoopbackServer::Ok("fallback"); });
  LoopbackServer origin([](const std::string&) { return LoopbackServer::Ok("origin"); });
  handset::RegistryKey key;
  ASSERT_EQ(handset::RegistryKey::Create(handset::RegistryRoot::kCurrentUser, kUpgradeSettingsKey, key), 0u);
  // Used when the worker is in proxy mode with an empty proxy name, as the fourth case shows. The
  // port is known only once the server runs, so the value is built here and must be stored before
  // the loop.
  ASSERT_EQ(key.SetString(u"FallbackProxy", handset::Utf8ToUtf16("127.0.0.1:" + std::to_string(fallback.Port()))), 0u);
  struct Case {
    const char* name;
    int platform;
    int mode;
    std::string proxyName;
    std::string body;  // empty: the fetch fails
  };
  const std::string namedProxy = "127.0.0.1:" + std::to_string(named.Port());
  // The direct case carries a proxy name too, and still expects the origin's answer: the mode
  // decides, not the presence of a name.
  const Case cases[] = {
      {"direct", kPlatformSmartphone, kModeDirect, namedProxy, "origin"},
      {"desktop link", kPlatformPalmPc, kModeDesktop, "", "origin"},
      {"the connection's proxy", kPlatformSmartphone, kModeProxy, namedProxy, "named"},
      {"a proxy without a server name", kPlatformSmartphone, kModeProxy, "", "fallback"},
      {"a proxy on a Palm-size PC", kPlatformPalmPc, kModeProxy, namedProxy, ""},
      {"a proxy on another kind", kPlatformOtherKind, kModeProxy, namedProxy, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CUpgradeApp::Get().platformType = c.platform;
    DownloadWorker worker;
    worker.mode = c.mode;
    worker.proxyName = handset::Utf8ToUtf16(c.proxyName);
    DownloadItem item;
    item.configuration = true;
    item.name = u"kvcon.inf";
    std::filesystem::path target = dir / "kvcon.inf";
    std::filesystem::remove(target);
    int result = Fetch(worker, handset::Utf8ToUtf16(origin.Url("/set/kvcon.inf")), handset::Utf8ToUtf16(target.string()),
                       item);
    EXPECT_EQ(result, c.body.empty() ? -1 : 0);
    if (result == 0) {
      EXPECT_EQ(ReadWhole(target), c.body);
    }
  }
  // Nothing was asked on the kinds that cannot use a proxy: only the four others asked.
  EXPECT_EQ(origin.Requests().size() + named.Requests().size() + fallback.Requests().size(), 4u);
  // A proxy is sent the full address in the request line, where an origin server would get only
  // the path. Searching backwards from position 0 makes this a test of the text's beginning.
  EXPECT_EQ(named.Requests()[0].rfind("GET " + origin.Url("/set/kvcon.inf") + " HTTP/1.1\r\n", 0), 0u);

  // An address that cannot be split is refused before anything is asked.
  DownloadWorker worker;
  DownloadItem item;
  item.name = u"a.dat";
  // Port 99999 is above 65535, the highest TCP port.
  EXPECT_EQ(Fetch(worker, u"http://127.0.0.1:99999/a.dat", handset::Utf8ToUtf16((dir / "a.dat").string()), item), -1);
  EXPECT_FALSE(std::filesystem::exists(dir / "a.dat"));
  // The stored fallback names a port that closes with this test, so it must not stay behind for
  // later ones.
  handset::DeleteRegistryKey(handset::RegistryRoot::kCurrentUser, kUpgradeSettingsKey);
  handset::testing::RemoveTree(dir);
}

}  // namespace
