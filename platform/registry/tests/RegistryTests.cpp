// The registry's semantics on a device: names, types, dispositions, buffers, deletion,
// enumeration, failing writes and writers in two processes at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FaultLoop.h"
#include "TempDevice.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/FaultInjection.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace handset {
namespace {

namespace fs = std::filesystem;

// The writers and the test that starts them share this count: a writer stores 0 to 199, and the
// test then looks for those 200 values per prefix.
constexpr int kValuesPerWriter = 200;

// When this test binary is started as a writer (see TwoProcessesWritingAtOnceLoseNothing),
// it waits for the start signal, writes its values into one key and ends.
int RunAsWriter(const char* prefix) {
  // The number of the pipe's read end arrives through the environment because the writer is a
  // freshly executed program. Without the variable the writer starts at once.
  const char* fd = std::getenv("HANDSET_TEST_START_FD");
  char byte;
  if (fd != nullptr) (void)read(std::atoi(fd), &byte, 1);  // returns at end of file: the start
  RegistryKey key;
  // Both writers create the same key, so the creation races as well as the writes. Finding the key
  // already there is a success too. The exit codes tell the waiting test what went wrong: 3 for
  // the key, 4 for a value.
  if (RegistryKey::Create(RegistryRoot::kCurrentUser, u"Software\\Shared", key) != kErrorSuccess) return 3;
  for (int i = 0; i < kValuesPerWriter; ++i) {
    // The prefix keeps the two writers' names apart, such as first0 and second0, so a missing name
    // means a lost write and not an overwritten one.
    std::u16string name = Utf8ToUtf16(prefix) + ToDecimal(i);
    if (key.SetDword(name, static_cast<uint32_t>(i)) != kErrorSuccess) return 4;
  }
  return 0;
}

// Initialising this constant runs before main, so a process started as a writer does its work and
// ends before any test can start. It leaves through _exit, which skips exit handlers and static
// destructors. In an ordinary test run the variable is unset and the constant is just 0.
const int writerRole = [] {
  const char* prefix = std::getenv("HANDSET_TEST_REGISTRY_WRITER");
  if (prefix != nullptr) _exit(RunAsWriter(prefix));
  return 0;
}();

// Shared fixture for the tests that need a device; they work on the registry of the current
// device, whose folder is root_.
class Registry : public testing::DeviceTest {
 protected:
  // Opens the key if it exists and creates it otherwise. ASSERT_ macros cannot be used in a
  // function that returns a value, so a failure is recorded with EXPECT_ and the caller goes on
  // with a key that is not open.
  static RegistryKey MakeKey(std::u16string_view path) {
    RegistryKey key;
    EXPECT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, path, key), kErrorSuccess);
    return key;
  }
};

// Each case creates a key and a value under one spelling, reaches both through another, and then
// checks which spelling the registry reports.
TEST_F(Registry, NamesCompareWithoutRegardToCaseAndKeepTheirFirstSpelling) {
  struct Case {
    std::u16string written;
    std::u16string looked_up;
  };
  const Case cases[] = {
      {u"Software\\Tarvel\\SmsWarden", u"SOFTWARE\\tarvel\\smswarden"},
      {u"Ärger\\Ünter", u"äRGER\\üNTER"},          // Latin-1 letters
      {u"Привет", u"пРИВЕТ"},                     // Cyrillic
      {u"Ωμεγα\\αβγ", u"ΩΜΕΓΑ\\ΑΒΓ"},           // Greek
      {u"Ｆｕｌｌ", u"ｆＵＬＬ"},                 // full-width forms
  };
  // The cases run in one registry without clean-up between them, so their paths must differ in
  // more than case.
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.written));
    RegistryKey written = MakeKey(c.written);
    ASSERT_EQ(written.SetString(c.written, u"v"), kErrorSuccess);

    RegistryKey found;
    uint32_t disposition = 0;
    ASSERT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, c.looked_up, found, &disposition), kErrorSuccess);
    EXPECT_EQ(disposition, kRegOpenedExistingKey);
    // The key was reached through the second spelling, yet its path must come back in the spelling
    // that created it.
    EXPECT_EQ(found.FullPath(), u"HKEY_CURRENT_USER\\" + c.written);
    std::u16string text;
    EXPECT_EQ(found.GetString(c.looked_up, text), kErrorSuccess);
    EXPECT_EQ(text, u"v");

    // Setting under another spelling replaces the value and keeps the first name.
    ASSERT_EQ(found.SetString(c.looked_up, u"w"), kErrorSuccess);
    std::u16string name;
    ASSERT_EQ(found.EnumValue(0, name, nullptr, nullptr), kErrorSuccess);
    EXPECT_EQ(name, c.written);
    // Index 1 must be past the end: a second entry would mean that the other spelling had added a
    // value instead of replacing the first.
    EXPECT_EQ(found.EnumValue(1, name, nullptr, nullptr), kErrorNoMoreItems);
  }
  // Names that differ in more than case are different names.
  RegistryKey other;
  // Case folding must not strip accents: Arger is not Ärger, although the latter exists by now.
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Arger", other), kErrorFileNotFound);
  EXPECT_FALSE(other.IsOpen());
}

// Writes values as raw bytes and reads them back as raw bytes, then reads the same values through
// the typed calls to check that both views agree.
TEST_F(Registry, EachTypeRoundTripsByteExact) {
  RegistryKey key = MakeKey(u"Software\\Types");
  const std::u16string chinese = u"病毒扫描";
  // Text is stored with its terminator: four characters and a zero make 5 units, or 10 bytes. The
  // copy from c_str() includes that zero.
  std::vector<uint8_t> sz((chinese.size() + 1) * 2);
  std::memcpy(sz.data(), chinese.c_str(), sz.size());
  // Little-endian bytes of 0x12345678, the number GetDword must return further down.
  const uint8_t dword[] = {0x78, 0x56, 0x34, 0x12};
  struct Case {
    const char* name;
    uint32_t type;
    std::vector<uint8_t> data;
  };
  // The binary value has zeros at its start, inside and at its end, so treating it as text would
  // shorten it. The empty value checks that a length of zero is stored as a value and not taken
  // for a missing one.
  const Case cases[] = {
      {"Text", kRegSz, sz},
      {"Number", kRegDword, {dword, dword + 4}},
      {"Bytes", kRegBinary, {0x00, 0xFF, 0x00, 0x10, 0x00}},
      {"Empty", kRegBinary, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string name = Utf8ToUtf16(c.name);
    ASSERT_EQ(key.SetValue(name, c.type, c.data.data(), static_cast<uint32_t>(c.data.size())), kErrorSuccess);
    // The type, the fill byte and the size start out different from any expected result, so a
    // query that leaves one of them unset is noticed.
    uint32_t type = 99;
    std::vector<uint8_t> buffer(64, 0xEE);
    uint32_t size = static_cast<uint32_t>(buffer.size());
    ASSERT_EQ(key.QueryValue(name, &type, buffer.data(), &size), kErrorSuccess);
    EXPECT_EQ(type, c.type);
    // This must stop the test on a mismatch, because the next line uses size to form an iterator
    // into the buffer.
    ASSERT_EQ(size, c.data.size());
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + size), c.data);
  }
  uint32_t number = 0;
  EXPECT_EQ(key.GetDword(u"number", number), kErrorSuccess);
  EXPECT_EQ(number, 0x12345678u);
  std::u16string text;
  EXPECT_EQ(key.GetString(u"TEXT", text), kErrorSuccess);
  EXPECT_EQ(text, chinese);
  // The conveniences refuse a value of the wrong type instead of misreading it.
  EXPECT_EQ(key.GetDword(u"Text", number), kErrorUnsupportedType);
  EXPECT_EQ(key.GetString(u"Number", text), kErrorUnsupportedType);
  // A value may change its type.
  ASSERT_EQ(key.SetDword(u"Text", 7), kErrorSuccess);
  EXPECT_EQ(key.GetDword(u"Text", number), kErrorSuccess);
  EXPECT_EQ(number, 7u);
  // A DWORD must be four bytes.
  EXPECT_EQ(key.SetValue(u"Short", kRegDword, dword, 2), kErrorInvalidParameter);
  // The refused write must leave no value behind, not even an empty or shortened one.
  EXPECT_EQ(key.QueryValue(u"Short", nullptr, nullptr, nullptr), kErrorFileNotFound);
}

// The disposition speaks of the last key of the path, while missing keys above it are made
// silently.
TEST_F(Registry, CreateReportsCreatedThenOpenedAndMakesIntermediateKeys) {
  RegistryKey key;
  uint32_t disposition = 0;
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, u"A\\B\\C", key, &disposition), kErrorSuccess);
  EXPECT_EQ(disposition, kRegCreatedNewKey);
  EXPECT_EQ(key.FullPath(), u"HKEY_LOCAL_MACHINE\\A\\B\\C");
  // The same object is passed again while it is still open, so Create must also work on a key
  // object already in use.
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, u"a\\b\\c", key, &disposition), kErrorSuccess);
  EXPECT_EQ(disposition, kRegOpenedExistingKey);

  RegistryKey middle;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, u"A\\B", middle), kErrorSuccess);
  RegistryKey below;
  // A\B existed before, so "created" can refer to D alone.
  ASSERT_EQ(middle.CreateSubKey(u"D", below, &disposition), kErrorSuccess);
  EXPECT_EQ(disposition, kRegCreatedNewKey);
  EXPECT_EQ(below.FullPath(), u"HKEY_LOCAL_MACHINE\\A\\B\\D");
  EXPECT_EQ(middle.OpenSubKey(u"c", below), kErrorSuccess);

  // Open never creates, and the roots are separate trees.
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, u"A\\X\\Y", key), kErrorFileNotFound);
  // Checked after the failed open of A\X\Y: had that call made the intermediate key A\X, it would
  // be found here.
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, u"A\\X", key), kErrorFileNotFound);
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"A", key), kErrorFileNotFound);
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kClassesRoot, u"A", key), kErrorFileNotFound);
  // A key name longer than the handset allows is refused, not cut.
  EXPECT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, std::u16string(256, u'k'), key), kErrorInvalidParameter);
}

// Goes through the ways to ask for a value's data: size only, one byte too few, exactly enough, a
// missing value, and a buffer without a size.
TEST_F(Registry, QueryIntoATooSmallBufferReportsTheNeededSizeAndCopiesNothing) {
  RegistryKey key = MakeKey(u"Software\\Tarvel");
  ASSERT_EQ(key.SetString(u"InstallDir", u"\\Program Files"), kErrorSuccess);
  // \Program Files has 14 characters; with the terminator that is 15 units of two bytes, so 30
  // bytes.
  const uint32_t needed = (14 + 1) * 2;

  uint32_t type = 0, size = 0;
  // A null buffer with a size is a question for the size and succeeds; kErrorMoreData is kept for
  // a real buffer that is too small.
  ASSERT_EQ(key.QueryValue(u"InstallDir", &type, nullptr, &size), kErrorSuccess);
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(size, needed);

  std::vector<uint8_t> buffer(needed, 0xAB);
  // One byte short, 29 instead of 30: the call must correct size to 30 and leave the 0xAB fill
  // untouched, without a partial copy.
  size = needed - 1;
  ASSERT_EQ(key.QueryValue(u"InstallDir", &type, buffer.data(), &size), kErrorMoreData);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(buffer, std::vector<uint8_t>(needed, 0xAB));

  size = needed;
  ASSERT_EQ(key.QueryValue(u"InstallDir", &type, buffer.data(), &size), kErrorSuccess);
  // Building the string from a bare pointer reads up to the terminator, so this comparison relies
  // on the stored zero having been copied too.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer.data())), u"\\Program Files");

  size = 100;
  EXPECT_EQ(key.QueryValue(u"Missing", &type, buffer.data(), &size), kErrorFileNotFound);
  EXPECT_EQ(key.QueryValue(u"InstallDir", &type, buffer.data(), nullptr), kErrorInvalidParameter);
}

// The keys b and c stay open across the deletion on purpose, so that the test can check both the
// tree and the objects that still refer to the deleted part.
TEST_F(Registry, DeletingAKeyRemovesItsSubkeysAndValues) {
  RegistryKey c = MakeKey(u"Software\\A\\B\\C");
  ASSERT_EQ(c.SetDword(u"Deep", 1), kErrorSuccess);
  RegistryKey b = MakeKey(u"Software\\A\\B");
  ASSERT_EQ(b.SetDword(u"Mid", 2), kErrorSuccess);
  RegistryKey sibling = MakeKey(u"Software\\A\\Sibling");

  ASSERT_EQ(DeleteRegistryKey(RegistryRoot::kCurrentUser, u"software\\a\\b"), kErrorSuccess);
  RegistryKey probe;
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\A\\B", probe), kErrorFileNotFound);
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\A\\B\\C", probe), kErrorFileNotFound);
  // The sibling shares the parent A with the deleted key and must survive, so the deletion has to
  // stop at the named subtree.
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\A\\Sibling", probe), kErrorSuccess);
  EXPECT_EQ(DeleteRegistryKey(RegistryRoot::kCurrentUser, u"Software\\A\\B"), kErrorFileNotFound);

  // A key made again under the same name starts empty.
  uint32_t disposition = 0;
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, u"Software\\A\\B\\C", probe, &disposition), kErrorSuccess);
  EXPECT_EQ(disposition, kRegCreatedNewKey);
  // Deep was set on the old key of this very path; finding it here would mean that values outlived
  // their key.
  EXPECT_EQ(probe.QueryValue(u"Deep", nullptr, nullptr, nullptr), kErrorFileNotFound);

  // Keys opened before the deletion fail cleanly instead of reaching the new keys.
  uint32_t value = 0;
  // The path Software\A\B\C exists again at this point, so an object that looked its key up by
  // path would wrongly reach the new one. It must report kErrorKeyDeleted instead.
  EXPECT_EQ(c.GetDword(u"Deep", value), kErrorKeyDeleted);
  EXPECT_EQ(c.SetDword(u"Deep", 3), kErrorKeyDeleted);
  EXPECT_EQ(b.DeleteValue(u"Mid"), kErrorKeyDeleted);
  std::u16string name;
  EXPECT_EQ(b.EnumSubKey(0, name), kErrorKeyDeleted);
  EXPECT_EQ(b.CreateSubKey(u"New", probe), kErrorKeyDeleted);
  // The object probe was open on the new C before the failed CreateSubKey. That failure has to
  // leave it closed, so using it gives kErrorInvalidHandle.
  EXPECT_EQ(probe.QueryValue(u"Deep", nullptr, nullptr, nullptr), kErrorInvalidHandle);

  // Values: deleting one leaves the others; a missing one is reported.
  ASSERT_EQ(sibling.SetDword(u"One", 1), kErrorSuccess);
  ASSERT_EQ(sibling.SetDword(u"Two", 2), kErrorSuccess);
  EXPECT_EQ(sibling.DeleteValue(u"ONE"), kErrorSuccess);
  EXPECT_EQ(sibling.DeleteValue(u"One"), kErrorFileNotFound);
  EXPECT_EQ(sibling.GetDword(u"Two", value), kErrorSuccess);
  // A root is never deleted through an empty name.
  EXPECT_EQ(DeleteRegistryKey(RegistryRoot::kCurrentUser, u""), kErrorInvalidParameter);
}

// Entries are added out of order and with mixed case. Comparing plain character codes would put
// GAMMA before beta, as capitals have the lower codes, so the expected order proves that case is
// ignored.
TEST_F(Registry, EnumerationListsSubkeysAndValuesInNameOrderRegardlessOfCase) {
  RegistryKey key = MakeKey(u"Software\\Enum");
  for (const char16_t* sub : {u"beta", u"Alpha", u"GAMMA"}) {
    RegistryKey child;
    ASSERT_EQ(key.CreateSubKey(sub, child), kErrorSuccess);
  }
  ASSERT_EQ(key.SetDword(u"zeta", 26), kErrorSuccess);
  ASSERT_EQ(key.SetString(u"Eta", u"seven"), kErrorSuccess);

  std::vector<std::u16string> subkeys;
  std::u16string name;
  uint32_t i = 0;
  // The loop leaves i at the first index that failed, here 3, and the next check confirms that the
  // reason was the end of the list and not another error.
  for (; key.EnumSubKey(i, name) == kErrorSuccess; ++i) subkeys.push_back(name);
  EXPECT_EQ(key.EnumSubKey(i, name), kErrorNoMoreItems);
  EXPECT_EQ(subkeys, (std::vector<std::u16string>{u"Alpha", u"beta", u"GAMMA"}));

  uint32_t type = 0;
  std::vector<uint8_t> data;
  ASSERT_EQ(key.EnumValue(0, name, &type, &data), kErrorSuccess);
  EXPECT_EQ(name, u"Eta");
  EXPECT_EQ(type, kRegSz);
  // The text "seven" and its terminator are 6 units, hence 12 bytes.
  EXPECT_EQ(data.size(), 12u);
  ASSERT_EQ(key.EnumValue(1, name, &type, &data), kErrorSuccess);
  EXPECT_EQ(name, u"zeta");
  EXPECT_EQ(type, kRegDword);
  EXPECT_EQ(data, (std::vector<uint8_t>{26, 0, 0, 0}));
  EXPECT_EQ(key.EnumValue(2, name, &type, &data), kErrorNoMoreItems);
}

TEST_F(Registry, AFailingWriteReturnsAnErrorAndChangesNothing) {
  RegistryKey key = MakeKey(u"Software\\Tarvel\\KivCE");
  ASSERT_EQ(key.SetDword(u"KillType", 2), kErrorSuccess);
  RegistryKey child = MakeKey(u"Software\\Tarvel\\KivCE\\Child");
  // Each change with each of its writes failing in turn: a failed change leaves the keys
  // as they were; the change whose writes all succeed is undone for the next one.
  struct Change {
    const char* what;
    std::function<uint32_t()> run;
    std::function<bool()> unchanged;
    std::function<void()> undo;
  } changes[] = {
      {"set", [&] { return key.SetDword(u"KillType", 3); },
       [&] {
         uint32_t value = 0;
         return key.GetDword(u"KillType", value) == kErrorSuccess && value == 2;
       },
       [&] { ASSERT_EQ(key.SetDword(u"KillType", 2), kErrorSuccess); }},
      {"delete value", [&] { return key.DeleteValue(u"KillType"); },
       [&] {
         uint32_t value = 0;
         return key.GetDword(u"KillType", value) == kErrorSuccess && value == 2;
       },
       [&] { ASSERT_EQ(key.SetDword(u"KillType", 2), kErrorSuccess); }},
      {"delete key", [&] { return key.DeleteSubKey(u"Child"); },
       [&] {
         RegistryKey probe;
         return key.OpenSubKey(u"Child", probe) == kErrorSuccess;
       },
       [&] { MakeKey(u"Software\\Tarvel\\KivCE\\Child"); }},
      {"create keys", [&] {
         RegistryKey created;
         return key.CreateSubKey(u"New\\Deeper", created);
       },
       [&] {
         RegistryKey probe;
         return key.OpenSubKey(u"New", probe) == kErrorFileNotFound;
       },
       [&] { ASSERT_EQ(key.DeleteSubKey(u"New\\Deeper"), kErrorSuccess); ASSERT_EQ(key.DeleteSubKey(u"New"), kErrorSuccess); }},
  };
  for (const Change& c : changes) {
    const uint32_t runs = testing::FailEachCallInTurn(faults::HostCall::kRegistryWrite, [&](uint32_t n) {
      const uint32_t result = c.run();
      const bool failed = faults::InjectedFailures() > 0;
      faults::Pause soundCalls;
      if (!failed) {
        EXPECT_EQ(result, kErrorSuccess) << c.what;
        c.undo();
        return;
      }
      EXPECT_NE(result, kErrorSuccess) << c.what << " " << n;
      EXPECT_TRUE(c.unchanged()) << c.what << " " << n;
    });
    EXPECT_EQ(runs, 1u) << c.what;  // each change is one write of the registry
  }

  RegistryKey probe;
  // Opening an existing key writes nothing, so it works while writes fail.
  faults::FailAfter(faults::HostCall::kRegistryWrite);
  EXPECT_EQ(key.CreateSubKey(u"Child", probe), kErrorSuccess);
  EXPECT_EQ(key.SetDword(u"KillType", 3), kErrorWriteFault);
}

// Switches between two devices in one process and checks that neither keys nor open objects carry
// over.
TEST_F(Registry, EachDeviceHasItsOwnRegistry) {
  // The second device lies inside the first one's folder, yet must still have a registry of its
  // own.
  fs::path other = root_ / "other-device";
  ASSERT_TRUE(Device::Create(other));
  RegistryKey first = MakeKey(u"Software\\Mine");
  ASSERT_EQ(first.SetDword(u"Where", 1), kErrorSuccess);

  Device::Use(other);
  RegistryKey probe;
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\Mine", probe), kErrorFileNotFound);
  // A key of the other device's registry is not usable here.
  uint32_t value = 0;
  // The object first was opened while root_ was current. The key still exists there, so the error
  // is kErrorInvalidHandle and not kErrorKeyDeleted.
  EXPECT_EQ(first.GetDword(u"Where", value), kErrorInvalidHandle);

  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, u"Software\\Theirs", probe), kErrorSuccess);

  Device::Use(root_);
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\Mine", probe), kErrorSuccess);
  EXPECT_EQ(probe.GetDword(u"Where", value), kErrorSuccess);
  EXPECT_EQ(value, 1u);

  // A device removed and made again under the same folder has a new, empty registry,
  // and what is written into it is kept there.
  Device::Use(other);
  // The folder is removed while its device is the current one, so a connection kept from before
  // would still refer to the removed registry.
  fs::remove_all(other);
  ASSERT_TRUE(Device::Create(other));
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\Theirs", probe), kErrorFileNotFound);
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, u"Software\\Again", probe), kErrorSuccess);
  // Turning to the other device and back makes the last check depend on what was really kept in
  // the new folder.
  Device::Use(root_);
  Device::Use(other);
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\Again", probe), kErrorSuccess);
}

// Starts this binary twice as a writer, releases both through one pipe and then counts what
// arrived in the shared key.
TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> writers;
  for (const char* prefix : {"first", "second"}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // End of file comes once no process holds the write end. A child that kept its own copy
      // would wait for itself forever.
      close(start[1]);
      // The environment survives the exec while this process's memory does not, so the device, the
      // role and the pipe are all handed over this way.
      setenv("HANDSET_DEVICE", root_.c_str(), 1);
      setenv("HANDSET_TEST_REGISTRY_WRITER", prefix, 1);
      setenv("HANDSET_TEST_START_FD", std::to_string(start[0]).c_str(), 1);
      // On Linux this path names the running program. The new image meets writerRole first and
      // becomes a writer; execl returns only on failure, and then the child ends with 127.
      execl("/proc/self/exe", "registry-writer", static_cast<char*>(nullptr));
      _exit(127);
    }
    writers.push_back(pid);
  }
  close(start[0]);
  close(start[1]);  // both writers start now
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A writer killed by a signal has no exit code, so this comes before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }

  RegistryKey key;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\Shared", key), kErrorSuccess);
  for (const char16_t* prefix : {u"first", u"second"}) {
    for (int i = 0; i < kValuesPerWriter; ++i) {
      uint32_t value = 0;
      std::u16string name = prefix + ToDecimal(i);
      ASSERT_EQ(key.GetDword(name, value), kErrorSuccess) << Utf16ToUtf8(name);
      EXPECT_EQ(value, static_cast<uint32_t>(i));
    }
  }
  std::u16string name;
  // Two writers with 200 values each make 400 entries: index 399 is the last, and 400 must be past
  // the end. This also rules out stray extra values.
  EXPECT_EQ(key.EnumValue(2 * kValuesPerWriter - 1, name, nullptr, nullptr), kErrorSuccess);
  EXPECT_EQ(key.EnumValue(2 * kValuesPerWriter, name, nullptr, nullptr), kErrorNoMoreItems);
}

TEST_F(Registry, ThreadsOfOneProcessWritingAtOnceLoseNothing) {
  constexpr int kThreads = 4, kValues = 100;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      RegistryKey key;
      if (RegistryKey::Create(RegistryRoot::kLocalMachine, u"Software\\Threads", key) != kErrorSuccess) ++failures;
      for (int i = 0; i < kValues; ++i)
        if (key.SetDword(std::u16string(u"T").append(ToDecimal(t)).append(u"_").append(ToDecimal(i)), i) !=
            kErrorSuccess)
          ++failures;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, u"Software\\Threads", key), kErrorSuccess);
  std::u16string name;
  uint32_t count = 0;
  while (key.EnumValue(count, name, nullptr, nullptr) == kErrorSuccess) ++count;
  EXPECT_EQ(count, static_cast<uint32_t>(kThreads * kValues));
}

// A child forked without exec inherits the parent's open connection; it must get one of
// its own, and the parent closing its connection meanwhile must not take the child's
// writes with it.
TEST_F(Registry, AForkedChildWritesThroughItsOwnConnection) {
  RegistryKey key = MakeKey(u"Software\\Forked");
  ASSERT_EQ(key.SetDword(u"Parent", 1), kErrorSuccess);
  // Two pipes fix the order: the child reports its first write, the parent switches registries,
  // and then the child is told to go on.
  int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char byte = 0;
    // The first write goes through the key object inherited from the parent, while the parent
    // still uses the same registry.
    int rc = key.SetDword(u"Child0", 0) == kErrorSuccess ? 0 : 3;
    (void)write(toParent[1], &byte, 1);
    (void)read(toChild[0], &byte, 1);
    for (int i = 1; rc == 0 && i < 50; ++i)
      if (key.SetDword(u"Child" + ToDecimal(i), i) != kErrorSuccess) rc = 4;
    // The child is a copy of the test process and must not return into the test framework, so it
    // ends here with its result as the exit code.
    _exit(rc);
  }
  char byte = 0;
  // Blocks until the child's byte arrives, so the parent does not switch before the child's first
  // write is done.
  ASSERT_EQ(read(toParent[0], &byte, 1), 1);
  // The parent turns to another registry, which closes its connection to this one.
  fs::path other = root_ / "other-device";
  ASSERT_TRUE(Device::Create(other));
  Device::Use(other);
  RegistryKey probe;
  // Software is missing in the new device, which shows that the parent really has turned to the
  // other registry before it lets the child continue.
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software", probe), kErrorFileNotFound);
  ASSERT_EQ(write(toChild[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  Device::Use(root_);
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\Forked", key), kErrorSuccess);
  uint32_t value = 0;
  EXPECT_EQ(key.GetDword(u"Parent", value), kErrorSuccess);
  // Child0 was written before the parent switched and Child1 to Child49 after it, so the loop
  // covers both sides of the switch.
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(key.GetDword(u"Child" + ToDecimal(i), value), kErrorSuccess) << i;
    EXPECT_EQ(value, static_cast<uint32_t>(i));
  }
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

TEST(RegistryOutsideADevice, UsesTheFileNamedByTheEnvironmentElseMemory) {
  // An empty path leaves the process without a device, the state in which the environment variable
  // decides.
  Device::Use({});
  fs::path dir = testing::MakeTempDir("registry-host");
  fs::path file = dir / "registry.sqlite";
  setenv("HANDSET_REGISTRY", file.c_str(), 1);
  {
    // The inner block ends this key's life before the variable changes, so no open object refers
    // to the file any more.
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, u"Software\\Host", key), kErrorSuccess);
    ASSERT_EQ(key.SetDword(u"Kept", 5), kErrorSuccess);
  }
  EXPECT_TRUE(fs::exists(file));
  unsetenv("HANDSET_REGISTRY");
  RegistryKey key;
  // The key was stored in the file, so not finding it shows that the choice is made again once the
  // variable is gone.
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\Host", key), kErrorFileNotFound);
  ASSERT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, u"Software\\Memory", key), kErrorSuccess);
  ASSERT_EQ(key.SetDword(u"InMemory", 1), kErrorSuccess);
  uint32_t value = 0;
  EXPECT_EQ(key.GetDword(u"InMemory", value), kErrorSuccess);
  EXPECT_EQ(value, 1u);
  testing::RemoveTree(dir);
}

TEST(RegistryRoots, ParseLongAndShortNames) {
  struct Case {
    const char16_t* text;
    bool ok;
    RegistryRoot root;
  };
  const Case cases[] = {
      {u"HKEY_CURRENT_USER", true, RegistryRoot::kCurrentUser},
      {u"hkcu", true, RegistryRoot::kCurrentUser},
      {u"HKLM", true, RegistryRoot::kLocalMachine},
      {u"hkey_classes_root", true, RegistryRoot::kClassesRoot},
      {u"HKEY_USERS", false, {}},
      {u"", false, {}},
  };
  for (const Case& c : cases) {
    RegistryRoot root{};
    EXPECT_EQ(ParseRegistryRoot(c.text, root), c.ok) << Utf16ToUtf8(c.text);
    // For refused names the table's root is a mere filler, so it is not compared.
    if (c.ok) {
      EXPECT_EQ(root, c.root);
    }
  }
  EXPECT_EQ(RegistryRootName(RegistryRoot::kLocalMachine), u"HKEY_LOCAL_MACHINE");
}

}  // namespace
}  // namespace handset
