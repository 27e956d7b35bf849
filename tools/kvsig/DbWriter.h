// Writer of TarvelDb.dat / TarvelDbInfo.dat pairs, for the kvsig tool and the tests.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "SignatureRecord.h"

namespace kvsig {

// The sampling rule of signatures made from a sample file of length L: samples of
// n = min(16, L / 4) bytes (what the matcher takes from a file of that length), region 1
// at the start, regions 2 to 4 further in at 1 KiB, 8 KiB and 64 KiB, each moved back to
// k/3 of the way to the last whole sample when the file is shorter. Fixed offsets let many
// signatures share them, so the matcher samples a file once per offset, not per signature.
SignatureRecord SampleSignature(const uint8_t* data, size_t length);

// The name index that marks a part as empty (it lies beyond every table kvsig writes).
constexpr uint16_t kEmptyPart = 0xFFFF;

// File images. The header count is given separately so tests can write counts that do not
// match the records; every byte the format leaves uninterpreted is zero.
std::vector<uint8_t> SignatureFileImage(const std::vector<SignatureRecord>& records,
                                        int32_t headerCount);
std::vector<uint8_t> NameFileImage(const std::vector<std::string>& names, uint16_t countA,
                                   int32_t countB, int32_t countC);
// Appends the 16-byte trailer: the CRC-32 of everything before it, then 12 zero bytes.
void AppendTrailer(std::vector<uint8_t>& image);
// Writes a file through a temporary file renamed over the target.
bool WriteFileImage(const std::filesystem::path& path, const std::vector<uint8_t>& image,
                    std::string* error);

// A database being built: signatures in index order and shared name records.
class DatabaseBuilder {
 public:
  // Adds a signature sampled from `sample` (SampleSignature) named "part1.part2.part3"
  // (UTF-8; the third part takes everything after the second dot). False, with a reason,
  // when the sample is shorter than 4 bytes or a part does not fit a name record.
  bool AddSample(std::string_view name, const std::vector<uint8_t>& sample, std::string* error);
  // Adds a signature with these regions and name.
  bool AddSignature(const SignatureRecord& regions, std::string_view name, std::string* error);
  // Adds `count` signatures that match nothing realistic: the offsets of samples of random
  // lengths, CRCs drawn from `seed` (never 0, which unreadable samples give).
  void AddFiller(uint32_t count, uint64_t seed);

  const std::vector<SignatureRecord>& Signatures() const { return m_signatures; }
  const std::vector<std::string>& Names() const { return m_names; }
  std::vector<uint8_t> SignatureImage() const;
  std::vector<uint8_t> NameImage() const;
  // Writes TarvelDb.dat and TarvelDbInfo.dat into `folder` (created when missing).
  bool Write(const std::filesystem::path& folder, std::string* error) const;

 private:
  bool NameIndices(std::string_view name, uint16_t (&indices)[3], std::string* error);
  int32_t NameIndex(const std::string& ansi, const uint16_t* taken, int takenCount);

  std::vector<SignatureRecord> m_signatures;
  std::vector<std::string> m_names;  // code page 936
  std::multimap<std::string, uint16_t> m_nameIndex;
};

}  // namespace kvsig
