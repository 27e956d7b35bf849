// The connection manager and the dial-up list as a device's link settings describe them.
#include <gtest/gtest.h>

#include "TempDevice.h"
#include "handset/Device.h"
#include "handset/Net.h"
#include "handset/Text.h"

namespace handset {
namespace {

// Drives the link functions from the device's saved settings: a test stores the state it wants
// through Set, calls the library, and checks results and handles. Set starts from the current
// settings, so a field that a test leaves alone keeps its value. OpenNames lists the connections
// afresh on each call, which lets a test compare the list before and after a hang-up.
class ConnectionTest : public testing::DeviceTest {
 protected:
  void Set(const std::function<void(DeviceSettings&)>& change) {
    DeviceSettings s = Device::Current()->Settings();
    change(s);
    ASSERT_TRUE(Device::Current()->SaveSettings(s));
  }
  std::vector<std::u16string> OpenNames() {
    std::vector<DialUpConnection> list;
    EXPECT_EQ(EnumDialUpConnections(list, 20), 0u);
    std::vector<std::u16string> names;
    for (const auto& c : list) names.push_back(c.entryName);
    return names;
  }
};

TEST_F(ConnectionTest, ConnectsAsTheGprsSettingSaysAndReportsItsProxy) {
  struct Case {
    bool gprs;
    std::string proxy;
    uint32_t result, status;
    bool hasProxy;
    std::u16string server;
  };
  // A proxy of "*" must report a proxy yet give an empty server name. In the last row the link
  // stays down, so the configured proxy is never asked for.
  const Case cases[] = {
      {true, "", kSOk, kConnMgrStatusConnected, false, u""},
      {true, "10.0.0.172:80", kSOk, kConnMgrStatusConnected, true, u"10.0.0.172:80"},
      {true, "*", kSOk, kConnMgrStatusConnected, true, u""},
      {false, "10.0.0.172:80", kEFail, kConnMgrStatusConnectionFailed, false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proxy + (c.gprs ? " up" : " down"));
    Set([&](DeviceSettings& s) {
      s.gprsComesUp = c.gprs;
      s.proxy = c.proxy;
    });
    ConnectionRequest request;
    request.flags = kConnMgrProxyHttp | kConnMgrProxyWap | kConnMgrProxySocks4 | kConnMgrProxySocks5;
    ConnectionHandle connection = nullptr;
    uint32_t status = 0;
    EXPECT_EQ(ConnMgrEstablishConnectionSync(request, &connection, 60000, &status), c.result);
    EXPECT_EQ(status, c.status);
    if (c.result != kSOk) {
      EXPECT_EQ(connection, nullptr);
      continue;
    }
    // The starting text makes a missing write visible: for "*" the call must replace it with an
    // empty string.
    std::u16string server = u"unchanged";
    EXPECT_EQ(ConnMgrGetProxyInfo(connection, server), c.hasProxy);
    if (c.hasProxy) {
      EXPECT_EQ(server, c.server);
    }
    EXPECT_EQ(ConnMgrReleaseConnection(connection), kSOk);
    // A released handle is spent, so a second release must not succeed.
    EXPECT_NE(ConnMgrReleaseConnection(connection), kSOk);
  }
}

TEST_F(ConnectionTest, ListsOpenDialUpConnectionsAndHangsThemUp) {
  Set([](DeviceSettings& s) {
    s.dialUp = "移动梦网(GPRS),Work VPN";
    s.desktopLink = true;
  });
  EXPECT_EQ(OpenNames(), (std::vector<std::u16string>{u"移动梦网(GPRS)", u"Work VPN", u"`USB"}));
  std::vector<DialUpConnection> list;
  // Three connections are open, so a limit of 2 must cut the list.
  EnumDialUpConnections(list, 2);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(HangUpDialUpConnection(list[0].handle), 0u);
  EXPECT_EQ(OpenNames(), (std::vector<std::u16string>{u"Work VPN", u"`USB"}));
  // The list still holds the handle hung up above, which must now be refused.
  EXPECT_NE(HangUpDialUpConnection(list[0].handle), 0u);
  // Hanging up the desktop link's connection takes the link down.
  EnumDialUpConnections(list, 20);
  EXPECT_EQ(HangUpDialUpConnection(list[1].handle), 0u);
  EXPECT_EQ(OpenNames(), (std::vector<std::u16string>{u"Work VPN"}));
  EXPECT_FALSE(Device::Current()->Settings().desktopLink);
}

}  // namespace
}  // namespace handset
