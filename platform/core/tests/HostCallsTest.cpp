// The table of host calls: a call failing by plan does nothing and fails as the host's
// call would, a failed close still releases its descriptor, and calls of other kinds and
// the calls after the plan go through.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "TestFiles.h"
#include "handset/FaultInjection.h"
#include "handset/internal/HostCalls.h"

namespace {

namespace fs = std::filesystem;
namespace faults = handset::faults;
namespace host = handset::host;
using faults::HostCall;

// Gives each test a folder of its own and clears the plans afterwards. Plans belong to the
// process, so one left by a test that stopped early would reach the next.
class HostCallsTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = handset::testing::MakeTempDir("hostcalls"); }
  void TearDown() override {
    faults::Reset();
    handset::testing::RemoveTree(root_);
  }
  // Returns a temporary string: its c_str() may be used within the same full expression but not
  // kept.
  std::string At(const char* name) const { return (root_ / name).string(); }
  fs::path root_;
};

TEST_F(HostCallsTest, APlannedFailureDoesNothingAndGivesTheHostsError) {
  handset::testing::WriteBytes(root_ / "a", handset::testing::Bytes("abc"));
  // Opened past the table, so the setup uses up no plan.
  const int fd = ::open(At("a").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Starts as zeros, so a read that took place would show as 'a' in the first byte.
  char buffer[4] = {};
  // Each case pairs a call with a check of what it would have changed. The results are widened to
  // long so that int and ssize_t calls fit one type.
  struct Case {
    const char* what;
    HostCall call;
    std::function<long()> run;
    int error;
    std::function<bool()> untouched;
  } cases[] = {
      {"open", HostCall::kHostOpen, [&] { return long{host::Open(At("new").c_str(), O_CREAT | O_WRONLY, 0600)}; },
       EACCES, [&] { return !fs::exists(root_ / "new"); }},
      {"openat", HostCall::kHostOpen,
       [&] { return long{host::OpenAt(AT_FDCWD, At("new").c_str(), O_CREAT | O_WRONLY, 0600)}; }, EACCES,
       [&] { return !fs::exists(root_ / "new"); }},
      {"read", HostCall::kHostRead, [&] { return long{host::Pread(fd, buffer, 3, 0)}; }, EIO,
       [&] { return buffer[0] == 0; }},
      {"write", HostCall::kHostWrite, [&] { return long{host::Pwrite(fd, "xyz", 3, 0)}; }, ENOSPC,
       [&] { return handset::testing::ReadWhole(root_ / "a") == "abc"; }},
      {"fsync", HostCall::kHostFsync, [&] { return long{host::Fsync(fd)}; }, EIO, [] { return true; }},
      {"rename", HostCall::kHostRename, [&] { return long{host::Rename(At("a").c_str(), At("b").c_str())}; }, EIO,
       [&] { return fs::exists(root_ / "a") && !fs::exists(root_ / "b"); }},
      {"unlink", HostCall::kHostUnlink, [&] { return long{host::Unlink(At("a").c_str())}; }, EIO,
       [&] { return fs::exists(root_ / "a"); }},
      {"mkdir", HostCall::kHostMkdir, [&] { return long{host::Mkdir(At("d").c_str(), 0700)}; }, ENOSPC,
       [&] { return !fs::exists(root_ / "d"); }},
  };
  for (const Case& c : cases) {
    faults::FailAfter(HostCall::kHostClose);  // another kind's plan changes nothing here
    faults::FailAfter(c.call);
    // Cleared because neighbouring cases expect the same error: after fsync left EIO, a rename
    // that failed without setting errno would pass.
    errno = 0;
    EXPECT_EQ(c.run(), -1) << c.what;
    EXPECT_EQ(errno, c.error) << c.what;
    EXPECT_TRUE(c.untouched()) << c.what;
    // Clears the close plan as well, which no case here uses up.
    faults::Reset();
  }
  // Without a plan the same calls go through.
  EXPECT_EQ(host::Pwrite(fd, "xyz", 3, 0), 3);
  EXPECT_EQ(host::Fsync(fd), 0);
  EXPECT_EQ(host::Rename(At("a").c_str(), At("b").c_str()), 0);
  // Reading through the new name what was written under the old one shows that both the write and
  // the rename took place.
  EXPECT_EQ(handset::testing::ReadWhole(root_ / "b"), "xyz");
  EXPECT_EQ(host::Mkdir(At("d").c_str(), 0700), 0);
  EXPECT_TRUE(fs::is_directory(root_ / "d"));
  EXPECT_EQ(host::Rmdir(At("d").c_str()), 0);

  // A close that fails by plan reports the error and still releases the descriptor.
  faults::FailAfter(HostCall::kHostClose);
  EXPECT_EQ(host::Close(fd), -1);
  EXPECT_EQ(errno, EIO);
  // Asks about the descriptor before anything else is opened, since its number could then be in
  // use again and the check would mislead.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST_F(HostCallsTest, DatabaseCallsFailWithTheirResultCodeAndWriteNothing) {
  sqlite3* db = nullptr;
  faults::FailAfter(HostCall::kSqlOpen);
  EXPECT_EQ(host::SqlOpen(At("d.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_CANTOPEN);
  EXPECT_EQ(db, nullptr);
  EXPECT_FALSE(fs::exists(root_ / "d.sqlite"));
  // The plan is spent, so the same call now opens the file; the rest of the test needs the handle,
  // hence the assertion.
  ASSERT_EQ(host::SqlOpen(At("d.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
  faults::FailAfter(HostCall::kSqlExec);
  EXPECT_EQ(host::SqlExec(db, "CREATE TABLE t(v)"), SQLITE_IOERR);
  // Succeeds only because the failed call did not run: a table made by it would make this an
  // error.
  ASSERT_EQ(host::SqlExec(db, "CREATE TABLE t(v)"), SQLITE_OK);
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t VALUES (1)", -1, &insert, nullptr), SQLITE_OK);
  faults::FailAfter(HostCall::kSqlStep);
  EXPECT_EQ(host::SqlStep(insert), SQLITE_IOERR);
  // Returns the statement to its start, as after a real failed step, so that it can run below.
  sqlite3_reset(insert);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &count, nullptr), SQLITE_OK);
  ASSERT_EQ(host::SqlStep(count), SQLITE_ROW);
  // No row was written by the planned failure. The same statement inserts it further down, which
  // shows that it stayed usable.
  EXPECT_EQ(sqlite3_column_int(count, 0), 0);
  sqlite3_finalize(count);
  EXPECT_EQ(host::SqlStep(insert), SQLITE_DONE);
  // Both statements are finalized before the close, because sqlite3_close refuses a connection
  // that still has some.
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

}  // namespace
