// The object scan shared by the scan job and the command-line scanner.
#include "ObjectScanner.h"

#include <string>

#include "CIOFile.h"
#include "KillAction.h"
#include "Matcher.h"
#include "ScanRecord.h"
#include "ScanTarget.h"
#include "SignatureDb.h"
#include "VirusNameTable.h"
#include "handset/Text.h"

bool PassesExecutableFilter(std::u16string_view path) {
  // The extension may stand anywhere: "\a.exe.d\b.txt" passes, "\Setup.Exe" does not.
  for (std::u16string_view extension : {u".EXE", u".DLL", u".exe", u".dll"}) {
    if (path.find(extension) != std::u16string_view::npos) return true;
  }
  return false;
}

bool ObjectScanner::Scan(std::u16string_view path, int32_t kind, handset::ProcessId processId,
                         int32_t action, ScanRecord& record) {
  // Filled before any failure return, because ScanJob passes the record to the sink even when Scan
  // returns false.
  handset::StrCopy(record.path, handset::kMaxPath, path);
  if (path.size() >= handset::kMaxPath) return false;

  CIOFile file;
  if (!file.Open(path, u"r")) return false;
  ScanTarget target;
  target.kind = kind;
  target.processId = processId;
  target.file = &file;
  int32_t index = m_signatures.Match(file, m_cache);
  // Apply may delete this same path, so the file must not still be held open by the scan.
  file.Close();
  target.file = nullptr;
  // No match still counts as opened; infected keeps the zero the caller set.
  if (index < 0) return true;

  record.infected = 1;
  record.signatureIndex = index;
  std::u16string name;
  ComposeVirusName(m_names, m_signatures[index], name);
  handset::StrCopy(record.virusName, ScanRecord::kNameLimit + 1, name);
  // record.path is the terminated copy Apply needs; a string_view promises no terminator.
  record.result = KillAction::Apply(target, action, record.path);
  return true;
}
