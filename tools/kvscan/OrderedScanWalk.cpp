// The walk of kvscan: on one thread as the folders come, or shared out as a tree of tasks.
#include "OrderedScanWalk.h"

#include <optional>
#include <thread>

#include "ScanFlags.h"
#include "ScanRecord.h"
#include "ScanTarget.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"

namespace {
constexpr size_t kChunk = 32;
}  // namespace

struct OrderedScanWalk::Task {
  enum Kind { kFolder, kFiles } kind = kFiles;
  // The folder to list (kFolder), or the one the files were listed in (kFiles; empty for
  // a file given as a root).
  std::u16string folder;
  // The folder as it was listed, for every task but the roots: the task is done only in
  // that folder, never in what its path leads to by the time a worker takes it.
  handset::FileId folderId;
  std::vector<ScanResult> files;  // kFiles: the files to scan, then their results
  std::vector<Task*> parts;       // kFolder: its file chunks and subfolders, in walk order
  bool done = false;
};

// Lists one folder for a worker: files go into chunks, subfolders become tasks of their own.
class OrderedScanWalk::FolderLister : public IWalkSink {
 public:
  FolderLister(const KvscanOptions& options, const FindDestination* destination,
               std::vector<std::unique_ptr<Task>>& made)
      : m_options(options), m_destination(destination), m_made(made) {}
  void OnObject(std::u16string_view path) override {
    if (m_options.executablesOnly && !PassesExecutableFilter(path)) return;
    Chunk().files.emplace_back().path = path;
    if (m_chunk->files.size() >= kChunk) m_chunk = nullptr;
  }
  void OnTooLong(std::u16string_view path) override {
    ScanResult& r = Chunk().files.emplace_back();
    r.path = path;
    r.tooLong = true;
  }
  void OnUnlisted(std::u16string_view path, uint32_t error) override {
    ScanResult& r = Chunk().files.emplace_back();
    r.path = path;
    r.unlisted = error;
  }
  void OnSpecial(std::u16string_view path) override {
    ScanResult& r = Chunk().files.emplace_back();
    r.path = path;
    r.special = true;
  }
  bool OnFolder(std::u16string_view path, unsigned depth) override {
    // The finds moved or copied there are not scanned again.
    if (m_destination != nullptr && m_destination->Is(path)) return false;
    if (depth == 0) {
      m_folder = path;
      handset::GetFileId(m_folder, m_folderId);  // the folder being listed
      return true;
    }
    m_chunk = nullptr;
    Task& t = Make(Task::kFolder);
    t.folder = path;
    handset::GetFileId(path, t.folderId);  // the entry of the folder being listed
    return false;
  }

 private:
  Task& Chunk() {
    if (m_chunk == nullptr) {
      m_chunk = &Make(Task::kFiles);
      m_chunk->folder = m_folder;
      m_chunk->folderId = m_folderId;
    }
    return *m_chunk;
  }
  Task& Make(Task::Kind kind) {
    m_made.push_back(std::make_unique<Task>());
    m_made.back()->kind = kind;
    return *m_made.back();
  }
  const KvscanOptions& m_options;
  const FindDestination* m_destination;
  std::vector<std::unique_ptr<Task>>& m_made;
  Task* m_chunk = nullptr;
  std::u16string m_folder;  // the folder being listed
  handset::FileId m_folderId;
};

OrderedScanWalk::OrderedScanWalk(const KvscanOptions& options, const SignatureDb& db, const VirusNameTable& names,
                                 const HashDb* hashes, ScanReport& report, const FindDestination* destination)
    : m_options(options),
      m_db(db),
      m_names(names),
      m_hashes(hashes),
      m_report(report),
      m_destination(destination),
      m_inline(db, names, hashes),
      m_top(std::make_unique<Task>()) {
  m_inline.SetArchiveOptions(options.archives);
}

OrderedScanWalk::~OrderedScanWalk() = default;

void OrderedScanWalk::Run(const std::vector<std::u16string>& roots) {
  if (m_options.jobs <= 1) {
    ScanFlags flags;
    for (const std::u16string& root : roots) WalkFolder(root, flags, *this);
    return;
  }
  m_top->kind = Task::kFolder;
  m_top->done = true;
  for (const std::u16string& root : roots) {
    m_tasks.push_back(std::make_unique<Task>());
    m_tasks.back()->kind = Task::kFolder;
    m_tasks.back()->folder = root;
    m_top->parts.push_back(m_tasks.back().get());
    m_queue.push_back(m_tasks.back().get());
  }
  m_pending = m_queue.size();
  m_reporting.push_back({m_top.get(), 0});
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < m_options.jobs; ++i) workers.emplace_back([this] { Work(); });
  for (std::thread& t : workers) t.join();
}

void OrderedScanWalk::OnObject(std::u16string_view path) {
  if (m_options.executablesOnly && !PassesExecutableFilter(path)) return;
  // One result reused for every file, so a file costs no allocation of its own.
  ScanResult& r = m_current;
  r.path.assign(path);
  r.opened = r.infected = r.taken = false;
  r.takenTo.clear();
  r.takeError = 0;
  r.signatureIndex = -1;
  r.hashKind = 0;
  r.outcome = 0;
  r.virusName.clear();
  r.member.clear();
  r.skips.clear();
  r.skipCount = 0;
  Fill(m_inline, r);
  m_report.Add(r);
}

void OrderedScanWalk::OnTooLong(std::u16string_view path) {
  ScanResult r;
  r.path = path;
  r.tooLong = true;
  m_report.Add(r);
}

void OrderedScanWalk::OnUnlisted(std::u16string_view path, uint32_t error) {
  ScanResult r;
  r.path = path;
  r.unlisted = error;
  m_report.Add(r);
}

void OrderedScanWalk::OnSpecial(std::u16string_view path) {
  ScanResult r;
  r.path = path;
  r.special = true;
  m_report.Add(r);
}

bool OrderedScanWalk::OnFolder(std::u16string_view path, unsigned) {
  return m_destination == nullptr || !m_destination->Is(path);
}

void OrderedScanWalk::Fill(ObjectScanner& scanner, ScanResult& r) {
  if (r.tooLong || r.special || r.unlisted != 0 || r.moved) return;
  ScanRecord record{};
  // With a destination the action comes after the copy (a move allows none).
  const int32_t action = m_destination != nullptr ? KillAction::kIgnore : m_options.action;
  r.opened = scanner.Scan(r.path, ScanTarget::kFile, 0, action, record);
  r.infected = r.opened && record.infected;
  r.signatureIndex = record.signatureIndex;
  r.hashKind = record.hashKind;
  r.outcome = record.result;
  if (r.infected) r.virusName = record.virusName;
  if (record.archive != nullptr) {
    r.member = record.archive->found;
    r.skips = record.archive->skips;
    r.skipCount = record.archive->skipCount;
  }
  if (!r.infected || m_destination == nullptr) return;
  r.taken = m_destination->Take(r.path, record.fileId, r.takenTo, r.takeError);
  if (m_options.action == KillAction::kIgnore) return;
  // A copy that failed leaves the file where it is, whatever the action.
  if (r.taken) {
    ScanTarget target;
    target.fileId = record.fileId;
    r.outcome = KillAction::Apply(target, m_options.action, record.path);
  } else {
    r.outcome = m_options.action == KillAction::kClean ? KillAction::kCleanFailed : KillAction::kDeleteFailed;
  }
}

void OrderedScanWalk::Work() {
  ObjectScanner scanner(m_db, m_names, m_hashes);
  scanner.SetArchiveOptions(m_options.archives);
  ScanFlags flags;
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_ready.wait(lock, [this] { return !m_queue.empty() || m_pending == 0; });
    if (m_queue.empty()) return;
    Task* task = m_queue.front();
    m_queue.pop_front();
    lock.unlock();
    std::vector<std::unique_ptr<Task>> made;
    if (task->kind == Task::kFiles) {
      // The files of a chunk lie in one folder: held open, they are read and removed
      // relative to it, and only while it is still the folder they were listed in.
      std::optional<handset::FolderScope> folder;
      if (!task->folder.empty()) folder.emplace(task->folder);
      bool same = !folder || folder->Id().SameAs(task->folderId);
      for (ScanResult& r : task->files) {
        r.moved = !same && !r.tooLong && !r.special && r.unlisted == 0;
        Fill(scanner, r);
      }
    } else if (!task->folderId.known) {
      FolderLister lister(m_options, m_destination, made);
      WalkFolder(task->folder, flags, lister);
    } else {
      // A subfolder is listed from the folder held, and only while it is the one listed.
      handset::FolderScope folder(task->folder);
      FolderLister lister(m_options, m_destination, made);
      if (folder.Id().SameAs(task->folderId)) {
        WalkFolder(task->folder, flags, lister);
      } else {
        lister.OnUnlisted(task->folder, handset::kErrorFileInvalid);
      }
    }
    lock.lock();
    for (std::unique_ptr<Task>& t : made) {
      task->parts.push_back(t.get());
      m_queue.push_back(t.get());
      m_tasks.push_back(std::move(t));
    }
    m_pending += made.size();
    task->done = true;
    --m_pending;
    ReportReady();
    if (!made.empty() || m_pending == 0) m_ready.notify_all();
  }
}

void OrderedScanWalk::ReportReady() {
  while (!m_reporting.empty()) {
    auto& [task, next] = m_reporting.back();
    if (!task->done) return;
    if (task->kind == Task::kFiles) {
      for (const ScanResult& r : task->files) m_report.Add(r);
      task->files.clear();
      m_reporting.pop_back();
    } else if (next < task->parts.size()) {
      m_reporting.push_back({task->parts[next++], 0});
    } else {
      m_reporting.pop_back();
    }
  }
}
