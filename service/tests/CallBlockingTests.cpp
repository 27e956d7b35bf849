// The service's call blocking: the caller comparison as a table, and the line opened by the
// start sequence screening calls that a radio on a temporary device rings.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "handset/internal/ConnectionToRadio.h"
#include "BlockList.h"
#include "CallHistory.h"
#include "CallerMatch.h"
#include "LogFiles.h"
#include "DeviceRadio.h"
#include "ServiceModule.h"
#include "Svcer.h"
#include "TestFiles.h"
#include "TestMessages.h"
#include "handset/Messages.h"
#include "handset/Process.h"
#include "handset/Registry.h"
#include "handset/Telephony.h"
#include "handset/Text.h"
#include "handset/Thread.h"
#include "handset/Window.h"

namespace {

namespace fs = std::filesystem;
namespace h = handset;

BlockList ListOf(std::initializer_list<const char16_t*> numbers) {
  BlockList list;
  for (const char16_t* n : numbers) list.AppendEntry(MakeBlockEntry(u"n", n));
  return list;
}

TEST(MatchCallerTest, TheLastNCharactersWildcardsAndShortNumbersDecide) {
  struct Case {
    std::initializer_list<const char16_t*> entries;
    const char16_t* caller;
    uint32_t n;
    bool match;
  } cases[] = {
      {{u"13700000001"}, u"+8613700000001", 7, true},
      {{u"13700000001"}, u"13700000002", 7, false},
      {{u"5678"}, u"5678", 7, true},  // a caller shorter than N: only an equal entry
      {{u"13700005678"}, u"5678", 7, false},
      {{u"12345"}, u"13700012345", 7, false},  // an entry shorter than N is passed over
      {{u"0108*"}, u"01081234567", 7, true},
      {{u"0108*"}, u"+861081234567", 7, false},
      {{u"0108*"}, u"010", 7, false},
      {{u"13700000001"}, u"<13700000001>", 7, true},
      {{u"13700000001"}, u"13700000001>", 7, true},
      {{u"13700000001"}, u"<13700000001", 7, true},
      {{u"13700000001"}, u">13700000001<", 7, false},
      {{u""}, u"", 7, true},  // no caller ID: an empty entry matches
      {{u"*"}, u"", 7, true},
      {{u"*"}, u"12345678", 7, true},
      {{u"137"}, u"", 7, false},
      {{u"999"}, u"12345678", 0, true},  // N = 0: every plain entry matches every caller
      {{u"0108*"}, u"12345678", 0, false},
      {{u"137 0000 0001"}, u"+86137 0000 0001", 7, true},  // spaces take part
      {{u"1370000-0001"}, u"13700000001", 7, false},
      {{u"13700000001"}, u"13700000001", 40, true},  // N beyond both: exact
      {{u"3700000001"}, u"13700000001", 40, false},
      {{u"111", u"0108*", u"13700000001"}, u"+8613700000001", 7, true},
      {{}, u"13700000001", 7, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchCallerWith(ListOf(c.entries), c.caller, c.n), c.match)
        << h::Utf16ToUtf8(c.caller) << " N=" << c.n;
  }
}

// A device with a radio, the block list in the Smartphone's place, and the service's trace.
class CallBlockingTest : public h::testing::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    h::EnsureMessageQueue();
    h::testing::DrainMessages();
    radio_ = h::testing::StartRadio(*device_);
    ASSERT_TRUE(radio_.has_value());
    Module().platformType = 1;
    ASSERT_TRUE(Module().trace.Open(u"\\KivSvc.log"));
    // The product folder with the log library, where dropped calls are recorded.
    h::RegistryKey product;
    ASSERT_EQ(h::RegistryKey::Create(h::RegistryRoot::kCurrentUser, u"SOFTWARE\\Tarvel", product), 0u);
    ASSERT_EQ(product.SetString(u"InstallDir", u"\\Program Files\\Tarvel"), 0u);
    fs::create_directories(ProductDir());
    fs::copy_file(fs::path(HANDSET_BIN_DIR) / "KvLog.dll", ProductDir() / "KvLog.dll");
  }
  fs::path ProductDir() const { return root_ / "store/Program Files/Tarvel/Sentrix"; }
  // The event texts of the log, oldest first.
  std::vector<std::u16string> LoggedEvents() const { return h::testing::LoggedEvents(ProductDir() / "KVS.Log"); }
  void TearDown() override {
    svc_.CloseLine();
    Module().trace.Close();
    h::testing::DrainMessages();
    DeviceTest::TearDown();
  }
  void WriteList(std::initializer_list<const char16_t*> numbers) {
    std::vector<std::pair<const char16_t*, const char16_t*>> named;
    for (const char16_t* n : numbers) named.emplace_back(u"n", n);
    WriteNamedList(named);
  }
  void WriteNamedList(const std::vector<std::pair<const char16_t*, const char16_t*>>& entries) {
    fs::create_directories(root_ / "store/Storage/windows");
    BlockList list;
    list.LoadBlackList(u"\\Storage\\windows\\Kvcfw.lst");
    list.ClearEntries();
    for (const auto& [name, number] : entries) list.AppendEntry(MakeBlockEntry(name, number));
    ASSERT_TRUE(list.SaveBlackList());
  }
  void SetDword(const char16_t* key, const char16_t* name, uint32_t value) {
    h::RegistryKey k;
    ASSERT_EQ(h::RegistryKey::Create(h::RegistryRoot::kCurrentUser, key, k), 0u);
    ASSERT_EQ(k.SetDword(name, value), 0u);
  }
  // Rings and serves this thread's messages (the line's callbacks) until the call ended:
  // "dropped" or "rang".
  std::string Ring(const std::u16string& number, int ringMs = 1500, bool hidden = false) {
    auto ring = std::async(std::launch::async, [number, ringMs, hidden] {
      return h::radio::AskRadio(h::protocol::Encode(h::protocol::radio::Ring{number, hidden, ringMs}), ringMs + 10000);
    });
    while (ring.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      h::Message m;
      if (h::PeekMessage(&m, nullptr, 0, 0, h::kPmRemove)) h::DispatchMessage(m);
      else h::WaitMessage(5);
    }
    // The call's last events (disconnected, idle) reach the callback too.
    for (int i = 0; i < 20; ++i) {
      h::Message m;
      while (h::PeekMessage(&m, nullptr, 0, 0, h::kPmRemove)) h::DispatchMessage(m);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::optional<h::JsonValue> reply = ring.get();
    return reply ? (*reply)["result"].AsString() : "no reply";
  }
  std::string TakeTrace() {
    std::ifstream in(root_ / "store/KivSvc.log", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    Module().trace.Close();
    fs::remove(root_ / "store/KivSvc.log");
    EXPECT_TRUE(Module().trace.Open(u"\\KivSvc.log"));
    return text;
  }

  std::optional<h::ProcessId> radio_;
  Svcer svc_;
};

TEST_F(CallBlockingTest, ListedCallersAreDroppedAndTheListIsReadAfreshForEveryCall) {
  ASSERT_TRUE(svc_.IniTAPILine());
  EXPECT_NE(svc_.line, 0u);
  EXPECT_EQ(svc_.lineDevices, 1u);
  WriteList({u"13700000001", u"0108*"});
  TakeTrace();
  EXPECT_EQ(Ring(u"+8613700000001"), "dropped");
  EXPECT_EQ(TakeTrace(),
            "enter lineFuncCallback\r\nenter lineFuncCallback\r\nLoadBlackList is ok\r\nlineDrop is ok\r\n"
            "enter lineFuncCallback\r\nenter lineFuncCallback\r\n");
  EXPECT_EQ(Ring(u"01081234567"), "dropped");
  EXPECT_EQ(Ring(u"13800000000", 300), "rang");
  // A changed list is in force for the next call; so is "CompareChars".
  WriteList({u"13800000000"});
  EXPECT_EQ(Ring(u"13800000000"), "dropped");
  EXPECT_EQ(Ring(u"+8613700000001", 300), "rang");
  SetDword(u"SOFTWARE\\Tarvel\\SmsWarden", u"CompareChars", 0);
  EXPECT_EQ(Ring(u"5551234"), "dropped");
}

TEST_F(CallBlockingTest, WithSettingsOneOrNoListNothingIsDroppedAndEveryEventIsTraced) {
  ASSERT_TRUE(svc_.IniTAPILine());
  // No list file: the call is not screened and nothing is traced after the entry line.
  TakeTrace();
  EXPECT_EQ(Ring(u"13700000001", 300), "rang");
  EXPECT_EQ(TakeTrace().find("LoadBlackList"), std::string::npos);
  WriteList({u"13700000001"});
  SetDword(u"SOFTWARE\\Tarvel\\CallWarden", u"Settings", 1);
  EXPECT_EQ(Ring(u"13700000001", 300), "rang");
  std::string trace = TakeTrace();
  EXPECT_NE(trace.find("enter lineFuncCallback\r\n"), std::string::npos);
  EXPECT_EQ(trace.find("LoadBlackList"), std::string::npos);
  SetDword(u"SOFTWARE\\Tarvel\\CallWarden", u"Settings", 0);
  EXPECT_EQ(Ring(u"13700000001"), "dropped");
}

TEST_F(CallBlockingTest, DamagedListsAndOverlongCallerIdsNeitherCrashNorStopTheScreening) {
  ASSERT_TRUE(svc_.IniTAPILine());
  fs::create_directories(root_ / "store/Storage/windows");
  const fs::path list = root_ / "store/Storage/windows/Kvcfw.lst";
  // A count beyond its records, then a record cut short, then a number without its zero.
  std::vector<uint8_t> bytes = {9, 0, 0, 0};
  std::vector<uint8_t> record(88, 0);
  for (size_t i = 0; i < 20; ++i) record[48 + 2 * i] = '7';
  bytes.insert(bytes.end(), record.begin(), record.end());
  bytes.insert(bytes.end(), 30, 0x37);
  h::testing::WriteBytes(list, bytes);
  EXPECT_EQ(Ring(u"13800000000", 300), "rang");
  EXPECT_EQ(Ring(u"77777777777777777777"), "dropped");  // the 20-character number's last 7
  // A caller ID of 100 characters: its first 63 are compared.
  std::u16string longId = std::u16string(56, u'1') + u"9876543" + std::u16string(37, u'2');
  WriteList({u"19876543"});
  EXPECT_EQ(Ring(longId), "dropped");
  WriteList({u"2222222"});
  EXPECT_EQ(Ring(longId, 300), "rang");
  EXPECT_EQ(Ring(u"+862222222"), "dropped");  // still screening
}

TEST_F(CallBlockingTest, DroppedCallsAreLoggedAndACallerWithoutANumberIsDroppedOnlyWithBlockHidden) {
  ASSERT_TRUE(svc_.IniTAPILine());
  // A lone star would match an empty number: a hidden caller is never compared with the list.
  WriteNamedList({{u"Boss", u"13700000001"}, {u"Range", u"0108*"}, {u"Everyone", u"*"}});
  EXPECT_EQ(Ring(u"<+8613700000001>"), "dropped");
  EXPECT_EQ(Ring(u"01081234567"), "dropped");
  const auto kCalls = std::vector<std::u16string>{u"拦截来电：+8613700000001,Boss", u"拦截来电：01081234567,Range"};
  EXPECT_EQ(LoggedEvents(), kCalls);
  TakeTrace();
  EXPECT_EQ(Ring(u"13700000001", 300, true), "rang");  // "BlockHidden" absent
  EXPECT_EQ(TakeTrace(), "enter lineFuncCallback\r\nenter lineFuncCallback\r\nenter lineFuncCallback\r\n"
                         "enter lineFuncCallback\r\n");
  EXPECT_EQ(LoggedEvents(), kCalls);

  struct Case {
    std::optional<uint32_t> blockHidden, settings;
    const char* hidden;  // what a call without a number does
    const char* listed;  // and a listed caller
  } cases[] = {
      {1u, std::nullopt, "dropped", "dropped"},
      {1u, 1u, "dropped", "rang"},  // "answer as usual" is for listed callers only
      {0u, 1u, "rang", "rang"},
      {2u, 0u, "rang", "dropped"},  // only 1 blocks
  };
  size_t logged = kCalls.size();
  for (const Case& c : cases) {
    h::RegistryKey key;
    ASSERT_EQ(h::RegistryKey::Create(h::RegistryRoot::kCurrentUser, u"SOFTWARE\\Tarvel\\CallWarden", key), 0u);
    key.DeleteValue(u"Settings");
    if (c.blockHidden) key.SetDword(u"BlockHidden", *c.blockHidden);
    if (c.settings) key.SetDword(u"Settings", *c.settings);
    const std::string what = "BlockHidden " + std::to_string(c.blockHidden.value_or(99)) + " Settings " +
                             std::to_string(c.settings.value_or(99));
    const bool hiddenDropped = std::string(c.hidden) == "dropped";
    EXPECT_EQ(Ring(u"", hiddenDropped ? 1500 : 300, true), c.hidden) << what;
    const bool listedDropped = std::string(c.listed) == "dropped";
    EXPECT_EQ(Ring(u"13700000001", listedDropped ? 1500 : 300), c.listed) << what;
    std::vector<std::u16string> events = LoggedEvents();
    ASSERT_EQ(events.size(), logged + hiddenDropped + listedDropped) << what;
    if (hiddenDropped) {
      EXPECT_EQ(events[logged], u"拦截来电：(无号码),") << what;
    }
    if (listedDropped) {
      EXPECT_EQ(events.back(), u"拦截来电：13700000001,Boss") << what;
    }
    logged = events.size();
  }
  // What was recorded reads back as the calls that were dropped.
  EXPECT_EQ(ReadBlockedCall(nullptr, LoggedEvents()[2]), (BlockedCall{}));
  EXPECT_EQ(ReadBlockedCall(nullptr, LoggedEvents()[0]), (BlockedCall{u"+8613700000001", u"Boss"}));
}

TEST_F(CallBlockingTest, CloseLineClearsTheHandlesAndAClosedLineScreensNothing) {
  ASSERT_TRUE(svc_.IniTAPILine());
  WriteList({u"13700000001"});
  svc_.CloseLine();
  EXPECT_EQ(svc_.line, 0u);
  EXPECT_EQ(svc_.lineApp, 0u);
  svc_.CloseLine();  // again: nothing held, nothing done
  EXPECT_EQ(Ring(u"13700000001", 300), "rang");
  // Without a radio the line cannot be opened.
  if (auto process = h::ProcessHandle::Open(*radio_)) {
    process->Terminate(0);
    process->Wait(h::kInfinite);
  }
  Svcer other;
  EXPECT_FALSE(other.IniTAPILine());
  other.CloseLine();
}

}  // namespace
