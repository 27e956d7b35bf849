// The run-time binding of the event log library "KvLog.dll".
#include "CLogBinding.h"

#include "handset/Library.h"

namespace {

using OpenFn = int (*)(const char16_t*);
using WriteFn = int (*)(const char*, ...);
using WriteBelowFn = int (*)(int, const char*, ...);
using ReadFn = int (*)(int, LogEntry*);
using NoArgFn = int (*)();

}  // namespace

CLogBinding::CLogBinding() = default;

// Defined here, where handset::Library is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
CLogBinding::~CLogBinding() = default;

bool CLogBinding::Load(std::u16string_view name) {
  // The old library goes even if the new one then fails to load, which leaves the binding empty.
  m_library.reset();
  m_library = handset::Library::Load(name);
  return m_library != nullptr;
}

void CLogBinding::Unload() { m_library.reset(); }

void* CLogBinding::Find(const char* name) const {
  return m_library ? m_library->GetExport(name) : nullptr;
}

int CLogBinding::Open(const char16_t* path) {
  // Nothing checks the cast: the function type must match the library's export exactly, here and
  // in the calls below.
  auto fn = reinterpret_cast<OpenFn>(Find("LOG_Open"));
  return fn ? fn(path) : 0;
}

int CLogBinding::Write(const char* text) {
  auto fn = reinterpret_cast<WriteFn>(Find("LOG_Write"));
  // A null text is logged as an empty one, since "%s" must not be given a null pointer.
  return fn ? fn("%s", text != nullptr ? text : "") : 0;
}

int CLogBinding::WriteBelow(int limit, const char* text) {
  if (auto fn = reinterpret_cast<WriteBelowFn>(Find("LOG_WriteBelow"))) return fn(limit, "%s", text != nullptr ? text : "");
  // The size test runs before the write, so the log may pass the limit by one entry.
  if (GetSize() >= limit) return 0;
  // With a limit of 1000, a size of 999 gets here and 1000 does not. The -1 of a missing
  // LOG_GetSize also passes any limit from 0 up.
  return Write(text);
}

int CLogBinding::Read(int index, LogEntry* entry) {
  auto fn = reinterpret_cast<ReadFn>(Find("LOG_Read"));
  // When the call is skipped, the entry is left as the caller had it.
  return fn ? fn(index, entry) : 0;
}

int CLogBinding::Clear() {
  auto fn = reinterpret_cast<NoArgFn>(Find("LOG_Clear"));
  return fn ? fn() : 0;
}

int CLogBinding::GetSize() {
  auto fn = reinterpret_cast<NoArgFn>(Find("LOG_GetSize"));
  // The -1 keeps a missing library apart from an empty log, whose size may be 0.
  return fn ? fn() : -1;
}

int CLogBinding::GetCount() {
  auto fn = reinterpret_cast<NoArgFn>(Find("LOG_GetCount"));
  return fn ? fn() : -1;
}
