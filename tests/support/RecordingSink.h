// A scan sink for tests: keeps every object the engine reports, wakes waiters at each, and
// runs a test's hook on the scan thread after the record is kept.
#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CCallback.h"
#include "ScanRecord.h"
#include "ScanStats.h"
#include "handset/Text.h"

namespace handset::testing {

// One reported object: its path, whether it was infected, the signature's index, the
// action's result and the virus's name.
struct ScannedObject {
  std::u16string path;
  bool infected;
  int32_t index;
  int32_t result;
  std::u16string name;
};

class RecordingSink : public CCallback {
 public:
  void OnScanned(const ScanRecord& record, const ScanStats& stats) override {
    {
      std::lock_guard<std::mutex> hold(mutex);
      seen.push_back({record.path, record.infected != 0, record.signatureIndex, record.result, record.virusName});
      sameStats &= record.stats == &stats;
    }
    changed.notify_all();
    if (hook) hook(record);
  }

  void OnFolder(std::u16string_view folder, const ScanStats&) override {
    std::lock_guard<std::mutex> hold(mutex);
    folders.emplace_back(folder);
  }

  std::vector<ScannedObject> Snapshot() {
    std::lock_guard<std::mutex> hold(mutex);
    return seen;
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(mutex);
    return seen.size();
  }
  std::vector<std::u16string> Paths() {
    std::vector<std::u16string> out;
    for (const ScannedObject& s : Snapshot()) out.push_back(s.path);
    return out;
  }
  // The last report of each object, by its path in UTF-8.
  std::map<std::string, ScannedObject> ByPath() {
    std::map<std::string, ScannedObject> out;
    for (const ScannedObject& s : Snapshot()) out[Utf16ToUtf8(s.path)] = s;
    return out;
  }
  std::optional<ScannedObject> Find(std::u16string_view path) {
    std::lock_guard<std::mutex> hold(mutex);
    for (const ScannedObject& s : seen) {
      if (s.path == path) return s;
    }
    return std::nullopt;
  }

  // Waits until `done(seen)` holds, at most `timeout`; whether it held.
  template <class Done>
  bool WaitUntil(Done done, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return done(seen); });
  }
  // Waits for the first report, at most `timeout`; whether one came.
  bool WaitForFirst(std::chrono::milliseconds timeout) {
    return WaitUntil([](const std::vector<ScannedObject>& s) { return !s.empty(); }, timeout);
  }
  // A hook that pauses `job` at the first report and does nothing at the later ones.
  template <class Job>
  static std::function<void(const ScanRecord&)> PauseAtFirst(Job& job) {
    return [&job, paused = false](const ScanRecord&) mutable {
      if (!paused) {
        paused = true;
        job.Pause();
      }
    };
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<ScannedObject> seen;
  std::vector<std::u16string> folders;  // the folders the walk entered, in order
  bool sameStats = true;  // every record pointed at the statistics it was reported with
  std::function<void(const ScanRecord&)> hook;
};

}  // namespace handset::testing
