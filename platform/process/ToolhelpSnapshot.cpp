// Tool-help snapshots of the device's processes and threads, from its process table.
#include "HostProcess.h"
#include "ProcessTable.h"
#include "handset/Process.h"

namespace handset {

namespace {
// The handset's normal priority, which every process and thread of the device has.
constexpr int32_t kNormalPriority = 251;
}  // namespace

std::unique_ptr<ToolhelpSnapshot> ToolhelpSnapshot::Take(uint32_t flags) {
  std::optional<ProcessTable> table = ProcessTable::Open();
  if (!table) return nullptr;
  auto snapshot = std::make_unique<ToolhelpSnapshot>();
  // Only processes that registered with this device are listed, never other host ones.
  for (const ProcessRecord& record : table->Live()) {
    std::vector<ThreadId> threads = host::Threads(record.pid);
    if (threads.empty()) continue;  // ended while we looked
    if (flags & kSnapProcess) {
      size_t cut = record.image.find_last_of(u"\\/");
      std::u16string name = cut == std::u16string::npos ? record.image : record.image.substr(cut + 1);
      snapshot->processes_.push_back(ProcessEntry{record.pid, record.parent, static_cast<uint32_t>(threads.size()),
                                                  kNormalPriority, std::move(name)});
    }
    if (flags & kSnapThread) {
      for (ThreadId tid : threads) snapshot->threads_.push_back(ThreadEntry{tid, record.pid, kNormalPriority, 0});
    }
  }
  return snapshot;
}

}  // namespace handset
