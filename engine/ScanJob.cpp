// The scan job and its thread.
#include "ScanJob.h"

#include "CCallback.h"
#include "CIOFile.h"
#include "CQuarantine.h"
#include "FolderWalk.h"
#include "HashDb.h"
#include "ObjectScanner.h"
#include "ScanContext.h"
#include "ScanRecord.h"
#include "ScanSettings.h"
#include "ScanStats.h"
#include "ScanTarget.h"
#include "SignatureDb.h"
#include "VirusNameTable.h"
#include "handset/Messages.h"
#include "handset/Thread.h"

namespace {

// The folder is copied with at most this many characters before the file name is added.
constexpr size_t kMaxFolder = 255;

class JobWalkSink : public IWalkSink {
 public:
  explicit JobWalkSink(ScanJob& job) : m_job(job) {}
  void OnObject(std::u16string_view path) override {
    m_job.ScanObject(path, ScanTarget::kFile, 0);
  }
  // The quarantine's folder is left out, whether the walk starts there or passes it. The
  // folders below where the walk began are told to the sink: the object line names the
  // walk's own start with its first file anyway.
  bool OnFolder(std::u16string_view path, unsigned depth) override {
    if (m_job.IsQuarantined(path)) return false;
    if (depth > 0) m_job.EnterFolder(path);
    return true;
  }

 private:
  ScanJob& m_job;
};

}  // namespace

ScanJob::ScanJob() = default;

ScanJob::~ScanJob() {
  // Releasing a job whose thread still runs would pull its tables away under it, so the
  // thread is asked to stop (which also ends a pause) and waited for.
  if (m_thread && m_thread->Wait(0) != handset::kWaitObject0) {
    m_flags.stop = 1;
    m_thread->Wait(handset::kInfinite);
  }
}

bool ScanJob::Start() {
  if (m_thread && m_thread->Wait(0) != handset::kWaitObject0) return false;
  m_thread = handset::Thread::Create(&ScanJob::ThreadMain, this);
  if (!m_thread) return false;
  m_threadId = m_thread->Id();
  handset::Sleep(100);
  return true;
}

uint32_t ScanJob::WaitForThread(uint32_t milliseconds) {
  if (!m_thread) return handset::kWaitObject0;
  return m_thread->Wait(milliseconds);
}

uint32_t ScanJob::ThreadMain(void* job) {
  return static_cast<ScanJob*>(job)->Run();
}

uint32_t ScanJob::Run() {
  if (m_context != nullptr) {
    if (m_context->stats != nullptr) m_context->stats->Clear();
    FillScanContextFromSettings(*m_context);
  }
  if (!LoadDatabases(m_folder)) return 1;
  ScanRunningPrograms();
  if (m_chosen != nullptr) {
    WalkChosenItems(*m_chosen, m_chosen->Root());
  } else {
    WalkFolder(u"");
  }
  MarkFinished();
  handset::PostThreadMessage(m_owner, kFinishedMessage, 0, 0);
  return 0;
}

bool ScanJob::LoadDatabases(std::u16string_view folder) {
  m_flags.stop = 0;
  m_flags.pause = 0;
  m_loaded = false;
  m_scanner.reset();
  m_hashState = HashDatabase::kNone;
  // A longer folder would have to be cut, and the cut path would name other files.
  if (folder.size() > kMaxFolder) return false;
  std::u16string path(folder);
  // The files are mapped where the host can, so the records are not copied.
  CIOFile file;
  if (!file.Open(path + SignatureDb::kFileName, u"r")) return false;
  m_signatures = std::make_unique<SignatureDb>();
  bool loaded = m_signatures->Load(file);
  file.Close();
  if (!loaded) return false;
  if (!file.Open(path + VirusNameTable::kFileName, u"r")) return false;
  m_names = std::make_unique<VirusNameTable>();
  loaded = m_names->Load(file);
  file.Close();
  if (!loaded) return false;
  LoadHashes(path + HashDb::kFileName);
  m_scanner = std::make_unique<ObjectScanner>(*m_signatures, *m_names, Hashes());
  m_loaded = true;
  return true;
}

void ScanJob::LoadHashes(const std::u16string& path) {
  if (!m_hashes) m_hashes = std::make_unique<HashDb>();
  // Without the file everything is as it was before there were hash signatures.
  switch (m_hashes->LoadFile(path)) {
    case HashDb::FileLoad::kMissing: m_hashState = HashDatabase::kNone; break;
    case HashDb::FileLoad::kLoaded: m_hashState = HashDatabase::kLoaded; break;
    case HashDb::FileLoad::kDamaged: m_hashState = HashDatabase::kDamaged; break;
  }
}

bool ScanJob::HasDatabases() const {
  return m_loaded;
}

void ScanJob::WalkFolder(std::u16string_view path) {
  JobWalkSink sink(*this);
  ::WalkFolder(path, m_flags, sink);
}

void ScanJob::WalkChosenItems(IChosenItems& items, IChosenItems::ItemId node) {
  for (const IChosenItems::Item& child : items.Children(node)) {
    if (m_flags.stop) return;
    if (child.state == IChosenItems::kChecked) {
      WalkFolder(child.path);
    } else if (child.state == IChosenItems::kPartiallyChecked) {
      WalkChosenItems(items, child.id);
    }
  }
}

bool ScanJob::IsQuarantined(std::u16string_view path) const {
  return m_context != nullptr && m_context->quarantine != nullptr && m_context->quarantine->Holds(path);
}

void ScanJob::EnterFolder(std::u16string_view path) {
  if (m_flags.stop || m_context == nullptr || m_context->sink == nullptr || m_context->stats == nullptr) return;
  m_context->sink->OnFolder(path, *m_context->stats);
}

void ScanJob::ScanObject(std::u16string_view path, int32_t kind, handset::ProcessId processId) {
  if (m_flags.stop || !m_loaded || m_context == nullptr) return;
  if (IsQuarantined(path)) return;
  if (kind == ScanTarget::kFile && m_context->executablesOnly &&
      !PassesExecutableFilter(path)) {
    return;
  }
  ScanRecord record{};
  record.context = m_context;
  record.stats = m_context->stats;
  m_scanner->SetArchiveOptions(m_context->archives);
  m_scanner->SetQuarantine(m_context->quarantine);
  bool opened = m_scanner->Scan(path, kind, processId, m_context->action, record);
  if (m_context->stats != nullptr) {
    if (opened && record.infected) ++m_context->stats->found;
    ++m_context->stats->scanned;
  }
  if (m_context->sink != nullptr && m_context->stats != nullptr) {
    m_context->sink->OnScanned(record, *m_context->stats);
  }
}
