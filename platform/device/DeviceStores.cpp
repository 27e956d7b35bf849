// Checking the device's database files at boot, and keeping a damaged one aside.
#include "handset/internal/DeviceStores.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "handset/Text.h"
#include "handset/internal/RegistryDatabase.h"
#include "handset/internal/SqlStatement.h"
#include "handset/internal/HostCalls.h"

namespace handset {

namespace {

namespace fs = std::filesystem;

// The file names of the device's stores, in the order they are checked.
constexpr const char* kStoreFiles[] = {"registry.sqlite", "messages.sqlite", "contacts.sqlite"};

constexpr int kBusyTimeoutMs = 30000;
// Enough of the integrity check's findings to say what is wrong, not every page of it.
constexpr const char* kIntegrityCheck = "PRAGMA integrity_check(4)";

// What is wrong with an existing database file; nullopt when it is whole.
std::optional<std::string> DamageOf(const fs::path& file) {
  sqlite3* db = nullptr;
  // Opened for writing as the stores open it, so a write-ahead log is taken in, but never
  // made: the file exists.
  int rc = host::SqlOpen(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  if (rc != SQLITE_OK) {
    std::string words = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    return words;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  std::string findings;
  std::optional<std::string> damage;
  {
    SqlStatement check(db, kIntegrityCheck);
    while ((rc = check.Step()) == SQLITE_ROW) {
      std::string line = Utf16ToUtf8(check.Text(0));
      if (line == "ok") continue;  // a whole file
      // The first finding comes after a line naming the schema, which says nothing here.
      if (line.rfind("*** in database", 0) == 0) {
        size_t end = line.find('\n');
        line = end == std::string::npos ? std::string() : line.substr(end + 1);
        if (line.empty()) continue;
      }
      // One finding a line, said on one line.
      for (size_t at = 0; (at = line.find_first_of("\r\n\t", at)) != std::string::npos;) line.replace(at, 1, "; ");
      if (!findings.empty()) findings += "; ";
      findings += line;
    }
    if (rc != SQLITE_DONE) {
      damage = sqlite3_errmsg(db);
    } else if (!findings.empty()) {
      damage = "its pages fail the integrity check (" + findings + ")";
    }
  }
  sqlite3_close_v2(db);
  return damage;
}

std::string DateStamp(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return stamp;
}

}  // namespace

std::vector<StoreDamage> CheckDeviceStores(const Device& device) {
  std::vector<StoreDamage> damaged;
  for (const std::string name : kStoreFiles) {
    const fs::path file = device.Root() / name;
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) {
      if (errno != ENOENT) damaged.push_back({name, std::string("cannot be read (") + std::strerror(errno) + ")"});
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      damaged.push_back({name, "is not a regular file"});
    } else if (st.st_size == 0) {
      // A store is never empty once made: an empty file lost what it held.
      damaged.push_back({name, "the file is empty (0 bytes)"});
    } else if (std::optional<std::string> words = DamageOf(file)) {
      damaged.push_back({name, *words});
    }
  }
  return damaged;
}

std::optional<std::string> KeepDamagedStoreAside(const Device& device, const std::string& file, std::time_t when,
                                                 std::string& why) {
  const fs::path from = device.Root() / file;
  std::string kept = file + ".damaged-" + DateStamp(when);
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(device.Root() / kept, ec)); ++n) {
    kept = file + ".damaged-" + DateStamp(when) + "-" + std::to_string(n);
  }
  fs::rename(from, device.Root() / kept, ec);
  if (ec) {
    why = ec.message();
    return std::nullopt;
  }
  // The journal files belong to the damaged file; left, they would be read into the new one.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const fs::path journal = from.string() + suffix;
    if (!fs::exists(fs::symlink_status(journal, ec))) continue;
    fs::rename(journal, (device.Root() / kept).string() + suffix, ec);
    if (ec) fs::remove(journal, ec);
  }
  // A new registry gets its schema at once, as a new device's does, so that the device's
  // first processes do not all race to make it.
  if (from == device.RegistryFile() && !RegistryDatabase::Initialize(from)) {
    why = "kept as " + kept + ", but a new registry cannot be made";
    return std::nullopt;
  }
  return kept;
}

}  // namespace handset
