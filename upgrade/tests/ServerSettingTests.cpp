// The update server setting: which addresses it takes, how it is stored and cleared, and
// that it stands in for the configuration's address.
#include <gtest/gtest.h>

#include "DownloadWorker.h"
#include "ServerSetting.h"
#include "TempDevice.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace {

namespace h = handset;

TEST(ServerSetting, TakesOnlyHttpAddressesTheUpgradeCanFetch) {
  struct Case {
    std::u16string address;
    bool usable;
  };
  const Case cases[] = {
      {u"http://127.0.0.1:8080/set", true},
      {u"https://updates.example.org/kv/", true},
      {u"HTTP://mirror.example.org", true},
      {u"http://mirror.example.org/a%20b", true},
      {u"", false},
      {u"ftp://mirror.example.org/set", false},
      {u"mirror.example.org/set", false},
      {u"http://", false},
      {u"http://mirror.example.org/a b", false},           // a space must be escaped
      {u"http://mirror.example.org/\u7B7E\u540D", false},  // so must letters beyond ASCII
      {u"http://mirror.example.org/\tset", false},
      {u"http://mirror.example.org/" + std::u16string(300, u'a'), false},  // longer than the fetch's path
      {u"http://" + std::u16string(70, u'h') + u".org/set", false},        // longer than its host
  };
  for (const Case& c : cases) EXPECT_EQ(IsUsableServer(c.address), c.usable) << h::Utf16ToUtf8(c.address);
}

class ServerSettingStore : public h::testing::DeviceTest {};

TEST_F(ServerSettingStore, StandsInForTheConfigurationsAddressUntilItIsCleared) {
  EXPECT_EQ(StoredServer(), u"");
  EXPECT_EQ(UpdateBase("http://configured.example.org/set"), "http://configured.example.org/set");

  ASSERT_TRUE(StoreServer(u"http://mirror.example.org/set//"));
  h::RegistryKey key;
  ASSERT_EQ(h::RegistryKey::Open(h::RegistryRoot::kCurrentUser, u"Software\\Tarvel\\Upgrade", key), 0u);
  std::u16string stored;
  ASSERT_EQ(key.GetString(u"Server", stored), 0u);
  EXPECT_EQ(stored, u"http://mirror.example.org/set");
  EXPECT_EQ(UpdateBase("http://configured.example.org/set"), "http://mirror.example.org/set");

  // An empty value is no setting; clearing deletes the value, twice as well as once.
  ASSERT_EQ(key.SetString(u"Server", u""), 0u);
  EXPECT_EQ(UpdateBase("http://configured.example.org/set"), "http://configured.example.org/set");
  ASSERT_TRUE(StoreServer(u"http://mirror.example.org/set"));
  ASSERT_TRUE(StoreServer(u""));
  EXPECT_NE(key.GetString(u"Server", stored), 0u);
  EXPECT_TRUE(StoreServer(u""));
  EXPECT_EQ(UpdateBase("http://configured.example.org/set"), "http://configured.example.org/set");
}

}  // namespace
