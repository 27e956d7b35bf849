// Signature-by-signature matching and the virus-name composer.
#include "Matcher.h"

#include "CFileObject.h"
#include "Crc32.h"
#include "SignatureDb.h"
#include "VirusNameTable.h"
#include "handset/Text.h"

void TakeSamples(CFileObject& file, const SignatureRecord& signature, SampleSet& samples) {
  int32_t length = file.GetLength();
  int32_t n = length / 4;
  if (n > 16) n = 16;
  if (n < 0) n = 0;
  samples = SampleSet{};
  for (int k = 0; k < SignatureRecord::kRegions; ++k) {
    uint8_t sample[16] = {};
    uint32_t offset = signature.regions[k].offset;
    // An offset beyond the signed 32-bit range lies past the end of any file; seeking to
    // it would fail and leave the position where the last sample ended.
    if (n == 0 || offset > static_cast<uint32_t>(INT32_MAX)) continue;
    file.Seek(static_cast<int32_t>(offset), 0);
    if (file.Read(sample, static_cast<unsigned>(n), 1) != 1) continue;
    ComputeCrc32(sample, static_cast<size_t>(n), samples.crc[k]);
    samples.offset[k] = offset;
  }
}

bool Matches(CFileObject& file, const SignatureRecord& signature) {
  SampleSet samples;
  TakeSamples(file, signature, samples);
  for (int k = 0; k < SignatureRecord::kRegions; ++k) {
    if (samples.crc[k] != signature.regions[k].crc) return false;
  }
  return true;
}

int32_t MatchInOrder(CFileObject& file, const SignatureDb& db) {
  for (size_t i = 0; i < db.Count(); ++i) {
    if (Matches(file, db[i])) return static_cast<int32_t>(i);
  }
  return -1;
}

bool ComposeVirusName(const VirusNameTable& names, const SignatureRecord& signature,
                      std::u16string& out, size_t partLimit) {
  std::u16string parts[3];
  int64_t declared = names.DeclaredCount();
  for (int k = 0; k < 3; ++k) {
    uint16_t index = signature.nameIndex[k];
    // A record fills only the first part that names it.
    bool namedEarlier = false;
    for (int j = 0; j < k; ++j) namedEarlier |= signature.nameIndex[j] == index;
    if (namedEarlier || index >= declared) continue;
    NameRecord record;
    if (!names.RecordAt(index, record)) continue;
    parts[k] = handset::AnsiToWide(record.Text());
    if (parts[k].size() > partLimit) parts[k].resize(partLimit);
  }
  out = parts[0] + u"." + parts[1] + u"." + parts[2];
  return true;
}
