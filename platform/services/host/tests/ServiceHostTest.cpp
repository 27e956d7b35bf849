// The service host: registered services are loaded and started, found by handle name,
// stopped, and bad registrations are refused with the right error.
#include <gtest/gtest.h>

#include <string>

#include "../ServiceHost.h"
#include "handset/internal/protocol/ServiceHostProtocol.h"
#include "handset/Errors.h"
#include "handset/Library.h"
#include "handset/Registry.h"
#include "handset/Text.h"
#include "handset/Thread.h"

using namespace handset;
using services::ServiceHost;

namespace {

// Outside a device a library path is a host path; a backslash makes it a path.
std::u16string HostLibrary(const std::string& path) {
  // A path with backslashes is what Activate and Library::Load take here, so "/a/b.dll" becomes
  // "\a\b.dll".
  std::u16string p = Utf8ToUtf16(path);
  for (char16_t& c : p)
    if (c == u'/') c = u'\\';
  return p;
}
// The List test expects this exact text back as the service's "dll", so the same string goes into
// the registry and into the comparison.
const std::u16string kFixture = HostLibrary(std::string(HANDSET_BIN_DIR) + "/../tests/TestService.dll");

// The fixture loads the service's library itself and reads its call log through TST_Calls. Each
// read also empties the log, so an expectation names only what happened since the previous read.
class ServiceHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registrations left in the key would be started too, and the count of 1 that StartRegistered
    // is expected to give would be off.
    DeleteRegistryKey(RegistryRoot::kLocalMachine, u"Services");
    Register(u"Tester", kFixture, u"TST", 0);
    fixture_ = Library::Load(kFixture);
    ASSERT_NE(fixture_, nullptr);
    calls_ = fixture_->Export<const char* (*)()>("TST_Calls");
    ASSERT_NE(calls_, nullptr);
    // Drops entries logged before this test, so that its first read starts from an empty log.
    calls_();
  }
  void TearDown() override { DeleteRegistryKey(RegistryRoot::kLocalMachine, u"Services"); }

  // An empty `dll` or `prefix` leaves that value out of the key, which is how the refusal cases
  // get an incomplete registration. A failed ASSERT in here ends only this helper, not the test
  // that called it.
  static void Register(std::u16string_view name, std::u16string_view dll, std::u16string_view prefix, uint32_t index) {
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, u"Services\\" + std::u16string(name), key), kErrorSuccess);
    if (!dll.empty()) key.SetString(u"Dll", dll);
    if (!prefix.empty()) key.SetString(u"Prefix", prefix);
    key.SetDword(u"Index", index);
  }

  // calls_ points into this library, which therefore has to stay loaded for as long as the log is
  // read.
  std::unique_ptr<Library> fixture_;
  const char* (*calls_)() = nullptr;
};

TEST_F(ServiceHostTest, StartsFindsAndStopsARegisteredService) {
  ServiceHost host;
  EXPECT_EQ(host.StartRegistered(), 1);
  EXPECT_EQ(std::string(calls_()), "Init(0);");  // not on the host's main thread
  ASSERT_EQ(host.Running().size(), 1u);
  // This refers to an element of the host's own list, so it is not to be used once Deregister has
  // removed the service; the handle is copied out before that.
  const ServiceHost::Service& s = host.Running()[0];
  EXPECT_EQ(s.handleName, u"TST0:");
  EXPECT_EQ(s.name, u"Tester");
  // The fixture's Init returns 7 whatever context it was given, and that value comes back as the
  // argument of Deinit.
  EXPECT_EQ(s.context, 7u);
  ASSERT_NE(host.Find(u"tst0:"), nullptr);
  EXPECT_EQ(host.Find(u"tst0:")->handle, s.handle);
  EXPECT_EQ(host.Find(u"TST1:"), nullptr);

  // A running service is not started twice.
  EXPECT_EQ(host.Activate(u"Tester", 0), 0u);
  EXPECT_EQ(GetLastError(), kErrorServiceAlreadyRunning);

  uintptr_t handle = s.handle;
  EXPECT_TRUE(host.Deregister(handle));
  EXPECT_EQ(std::string(calls_()), "Deinit(7);");
  EXPECT_TRUE(host.Running().empty());
  EXPECT_FALSE(host.Deregister(handle));
  EXPECT_EQ(GetLastError(), kErrorServiceNotActive);
  // Its thread ends by itself after Deinit.
  for (int i = 0; i < 500 && RunningThreadCount() > 0; ++i) Sleep(10);
  // Deregister returned without this entry in the log, so it arrives in a read of its own; a stop
  // request differs in this.
  EXPECT_EQ(std::string(calls_()), "thread ended;");
}

TEST_F(ServiceHostTest, StopCallsDeinitAndWaitsForTheServicesThreads) {
  namespace wire = protocol::services;
  ServiceHost host;
  // Requests go through Handle in encoded form, as they would from the socket. Here 42 is the
  // context for Init and 5 the request's sequence number.
  auto activated = protocol::Decode<wire::Activate::Answer>(
      host.Handle(protocol::EncodeRequest(wire::Activate{u"Tester", 42}, 5)));
  ASSERT_TRUE(activated.ok);
  EXPECT_EQ(activated.handleName, u"TST0:");
  EXPECT_EQ(std::string(calls_()), "Init(42);");

  // The raw answer is kept so that its "reply" and "seq" fields can be checked before decoding;
  // "seq" must repeat the 6 of the request.
  JsonValue answer = host.Handle(protocol::EncodeRequest(wire::List{}, 6));
  EXPECT_TRUE(answer["reply"].AsBool());
  EXPECT_EQ(answer["seq"].AsInt(), 6);
  auto list = protocol::Decode<wire::List::Answer>(answer);
  ASSERT_EQ(list.services.Size(), 1u);
  EXPECT_EQ(list.services[0]["dll"].AsText(), kFixture);

  auto missing = protocol::Decode<wire::FindHandle::Answer>(
      host.Handle(protocol::EncodeRequest(wire::FindHandle{u"TST9:"}, 7)));
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, kErrorServiceNotActive);
  JsonValue unknown = JsonValue::Object();
  unknown["op"] = "format";
  // No message type has the operation "format", so the request is built by hand; the Stop answer
  // serves only to read the error field.
  EXPECT_EQ(protocol::Decode<wire::Stop::Answer>(host.Handle(unknown)).error, kErrorNotSupported);

  EXPECT_FALSE(host.Stopping());
  auto stopped = protocol::Decode<wire::Stop::Answer>(host.Handle(protocol::EncodeRequest(wire::Stop{10}, 8)));
  EXPECT_TRUE(stopped.ok);
  EXPECT_TRUE(host.Stopping());
  // The answer comes only after the service's thread has done its clean-up.
  EXPECT_EQ(std::string(calls_()), "Deinit(7);thread ended;");
  EXPECT_EQ(RunningThreadCount(), 0u);
}

// Each case breaks one part of a registration, and the error tells how far Activate got: a bad
// registry entry, a library that cannot be loaded, or a library without the entry points its
// prefix calls for.
TEST_F(ServiceHostTest, RefusesServicesThatAreNotProperlyRegistered) {
  const std::u16string missingLibrary = kFixture + u".missing";
  const std::u16string kvlog = HostLibrary(std::string(HANDSET_BIN_DIR) + "/KvLog.dll");
  struct Case {
    const char16_t* name;
    std::u16string dll;
    const char16_t* prefix;
    uint32_t index;
    uint32_t error;
  } cases[] = {
      {u"NoDll", u"", u"TST", 0, kErrorServiceDoesNotExist},
      {u"NoPrefix", kFixture, u"", 0, kErrorServiceDoesNotExist},
      {u"LongPrefix", kFixture, u"TSTX", 0, kErrorServiceDoesNotExist},
      {u"OddPrefix", kFixture, u"T_1", 0, kErrorServiceDoesNotExist},
      {u"Missing", missingLibrary, u"TST", 0, kErrorModNotFound},
      {u"NoEntries", kvlog, u"LOG", 0, kErrorProcNotFound},  // LOG_Init does not exist
  };
  for (const Case& c : cases) Register(c.name, c.dll, c.prefix, c.index);
  ServiceHost host;
  for (const Case& c : cases) {
    EXPECT_EQ(host.Activate(c.name, 0), 0u) << Utf16ToUtf8(c.name);
    EXPECT_EQ(GetLastError(), c.error) << Utf16ToUtf8(c.name);
  }
  EXPECT_EQ(host.Activate(u"Unknown", 0), 0u);
  EXPECT_EQ(GetLastError(), kErrorServiceDoesNotExist);
  // A name holding a path must not reach a key by way of its backslashes; only the refusal is
  // checked here, not the error.
  EXPECT_EQ(host.Activate(u"Services\\..\\Tester", 0), 0u);
  EXPECT_TRUE(host.Running().empty());
  // Several cases name the real fixture library, so the empty log shows that they were refused
  // before Init was called.
  EXPECT_EQ(std::string(calls_()), "");
}

}  // namespace
