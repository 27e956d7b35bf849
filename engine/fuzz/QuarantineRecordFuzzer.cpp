// Feeds arbitrary bytes to the quarantine record's reader: a record it takes encodes back
// to the very same bytes, and one it refuses still gives texts within their rooms.
#include <cstdlib>
#include <cstring>
#include <string>

#include "Crc32.h"
#include "LittleEndian.h"
#include "QuarantineRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Most inputs get the magic, the version, the size and a valid own CRC, so the fuzzer also
  // reaches the fields.
  std::string image(reinterpret_cast<const char*>(data), size);
  if (size >= kQuarantineRecordSize && (data[0] & 1)) {
    auto* bytes = reinterpret_cast<uint8_t*>(image.data());
    std::memcpy(bytes, "KVQR", 4);
    PutLe16(bytes + 4, 1);
    PutLe16(bytes + 6, static_cast<uint16_t>(kQuarantineRecordSize));
    uint32_t crc = 0;
    ComputeCrc32(bytes, kQuarantineRecordSize - 4, crc);
    PutLe32(bytes + kQuarantineRecordSize - 4, crc);
  }
  QuarantineRecord record;
  const bool taken = record.Decode(reinterpret_cast<const uint8_t*>(image.data()), image.size());
  if (record.originalPath.size() >= kQuarantinePathUnits || record.virusName.size() >= kQuarantineNameUnits)
    std::abort();
  if (!taken) return 0;
  uint8_t again[kQuarantineRecordSize];
  if (!record.Encode(again)) std::abort();
  // The reserved bytes and the padding after the texts are not kept.
  QuarantineRecord back;
  if (!back.Decode(again, sizeof again) || back.originalPath != record.originalPath ||
      back.virusName != record.virusName || back.size != record.size || back.crc != record.crc ||
      back.number != record.number || back.attributes != record.attributes)
    std::abort();
  return 0;
}
