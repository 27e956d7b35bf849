// Writing database pairs: sampling, name records, file images and the trailer.
#include "DbWriter.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "Crc32.h"
#include "LittleEndian.h"
#include "NameRecord.h"
#include "handset/Text.h"

namespace kvsig {

namespace {

constexpr uint32_t kFurtherIn[3] = {1024, 8192, 65536};

// Advances the caller's state by an odd constant and mixes a copy of it into the result. The
// sequence depends on the starting state alone, so one seed gives the same filler on each run.
uint64_t NextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Computes the sample size n and the four offsets. As n is at most a quarter of the length, last
// cannot wrap, and every sample ends within the data. For 90 bytes n is 16 and last is 74, giving
// 0, 24, 49 and 74; for 21024 bytes the offsets are 0, 1024, 8192 and 21008. Below 4 bytes n is 0.
void SampleOffsets(size_t length, uint32_t (&offsets)[4], size_t& n) {
  n = std::min<size_t>(16, length / 4);
  size_t last = length - n;
  offsets[0] = 0;
  for (int k = 1; k < 4; ++k) {
    // Multiplying before dividing keeps the rounding to one step: 74 * 2 / 3 is 49, while 74 / 3 *
    // 2 would be 48.
    offsets[k] = static_cast<uint32_t>(std::min<size_t>(kFurtherIn[k - 1], last * k / 3));
  }
}

// AddFiller picks from these tables with the literal moduli 6 and 16, which must change along with
// the number of entries.
const char* kFillerKinds[] = {"Trojan", "Worm", "Virus", "Backdoor", "Spyware", "Dialer"};
const char* kFillerSyllables[] = {"ka", "ro", "mi", "zu", "te", "bo", "lan", "vex",
                                  "dri", "sol", "qua", "nix", "po", "ger", "tal", "fu"};

}  // namespace

// Sets the regions only; AddSignature fills in the name indices. With fewer than 4 bytes nothing
// is read and each CRC stays 0.
SignatureRecord SampleSignature(const uint8_t* data, size_t length) {
  SignatureRecord r;
  uint32_t offsets[4];
  size_t n = 0;
  SampleOffsets(length, offsets, n);
  for (int k = 0; k < 4; ++k) {
    r.regions[k].offset = offsets[k];
    r.regions[k].crc = 0;
    if (n > 0) ComputeCrc32(data + offsets[k], n, r.regions[k].crc);
  }
  return r;
}

void AppendTrailer(std::vector<uint8_t>& image) {
  uint32_t crc = 0;
  // Must run before the resize, so that the CRC covers the content without the trailer. The resize
  // may also move the buffer, which is why data() is asked for again afterwards.
  ComputeCrc32(image.data(), image.size(), crc);
  size_t at = image.size();
  image.resize(at + 16, 0);
  PutLe32(image.data() + at, crc);
}

// Lays out a 22-byte header with the count at byte 12, then the records back to back, then the
// trailer. The trailer comes last because its CRC covers all the rest.
std::vector<uint8_t> SignatureFileImage(const std::vector<SignatureRecord>& records,
                                        int32_t headerCount) {
  std::vector<uint8_t> image(22 + SignatureRecord::kFileSize * records.size(), 0);
  PutLe32(image.data() + 12, static_cast<uint32_t>(headerCount));
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].Encode(image.data() + 22 + SignatureRecord::kFileSize * i);
  }
  AppendTrailer(image);
  return image;
}

std::vector<uint8_t> NameFileImage(const std::vector<std::string>& names, uint16_t countA,
                                   int32_t countB, int32_t countC) {
  std::vector<uint8_t> image(26 + NameRecord::kFileSize * names.size(), 0);
  PutLe16(image.data() + 10, countA);
  PutLe32(image.data() + 12, static_cast<uint32_t>(countB));
  PutLe32(image.data() + 16, static_cast<uint32_t>(countC));
  for (size_t i = 0; i < names.size(); ++i) {
    // A longer name is cut at the size of the text field, and a shorter one is followed by the
    // zeros the image was filled with.
    size_t n = std::min<size_t>(names[i].size(), NameRecord::kTextSize);
    std::copy_n(names[i].data(), n, image.data() + 26 + NameRecord::kFileSize * i);
  }
  AppendTrailer(image);
  return image;
}

bool WriteFileImage(const std::filesystem::path& path, const std::vector<uint8_t>& image,
                    std::string* error) {
  std::filesystem::path temporary = path;
  // The temporary file lies in the target's own folder, so the rename stays within one file system
  // and the old file remains until the new one is complete.
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Closing flushes the buffer, so a full disk may show up only here; the stream is tested after
    // it for that reason.
    out.close();
    if (!out) {
      if (error) *error = "cannot write " + temporary.string();
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    if (error) *error = "cannot rename " + temporary.string() + ": " + ec.message();
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

// Returns an existing record with this text that is not in taken, or else adds one. "Worm.Worm.a"
// on an empty table gets records 0 and 1 for its first two parts, and a later "Worm.Worm.b" shares
// both. The result is signed so that -1 can report a full table.
int32_t DatabaseBuilder::NameIndex(const std::string& ansi, const uint16_t* taken, int takenCount) {
  // Records are shared between signatures, but one signature needs a record of its own for
  // a part whose text repeats an earlier part: a record fills only the first part naming it.
  auto range = m_nameIndex.equal_range(ansi);
  for (auto it = range.first; it != range.second; ++it) {
    if (std::find(taken, taken + takenCount, it->second) == taken + takenCount) return it->second;
  }
  // Keeps the highest index at 0xFFFE, so that no real record gets the value that marks an empty
  // part.
  if (m_names.size() >= kEmptyPart) return -1;
  uint16_t index = static_cast<uint16_t>(m_names.size());
  m_names.push_back(ansi);
  m_nameIndex.emplace(ansi, index);
  return index;
}

bool DatabaseBuilder::NameIndices(std::string_view name, uint16_t (&indices)[3], std::string* error) {
  std::string_view parts[3];
  size_t first = name.find('.');
  size_t second = first == std::string_view::npos ? first : name.find('.', first + 1);
  parts[0] = name.substr(0, first);
  // With a single dot, second is npos and the count is far too large; substr limits it to the rest
  // of the name.
  if (first != std::string_view::npos) parts[1] = name.substr(first + 1, second - first - 1);
  if (second != std::string_view::npos) parts[2] = name.substr(second + 1);
  for (int k = 0; k < 3; ++k) {
    indices[k] = kEmptyPart;
    if (parts[k].empty()) continue;
    bool lossy = false;
    std::string ansi = handset::WideToAnsi(handset::Utf8ToUtf16(parts[k]), &lossy);
    if (lossy) {
      if (error) *error = "name part \"" + std::string(parts[k]) + "\" has characters outside code page 936";
      return false;
    }
    // Measured after the conversion, because the record stores these bytes: 16 characters of two
    // bytes each just fit.
    if (ansi.size() > NameRecord::kTextSize) {
      if (error) *error = "name part \"" + std::string(parts[k]) + "\" is longer than 32 bytes";
      return false;
    }
    // Passes k as the count, since only the entries before k have been filled so far.
    int32_t index = NameIndex(ansi, indices, k);
    if (index < 0) {
      if (error) *error = "too many name records";
      return false;
    }
    indices[k] = static_cast<uint16_t>(index);
  }
  return true;
}

bool DatabaseBuilder::AddSignature(const SignatureRecord& regions, std::string_view name,
                                   std::string* error) {
  SignatureRecord r = regions;
  // Names are resolved before the signature is stored, so a refused name leaves the list of
  // signatures unchanged.
  if (!NameIndices(name, r.nameIndex, error)) return false;
  m_signatures.push_back(r);
  return true;
}

bool DatabaseBuilder::AddSample(std::string_view name, const std::vector<uint8_t>& sample,
                                std::string* error) {
  if (sample.size() < 4) {
    if (error) *error = "sample is shorter than 4 bytes";
    return false;
  }
  return AddSignature(SampleSignature(sample.data(), sample.size()), name, error);
}

void DatabaseBuilder::AddFiller(uint32_t count, uint64_t seed) {
  uint64_t state = seed;
  for (uint32_t i = 0; i < count; ++i) {
    // Lengths run from 16384 to 1064959, so the first three offsets come out as 0, 1024 and 8192
    // each time, and only the fourth can vary.
    size_t length = 16384 + NextRandom(state) % (1u << 20);
    SignatureRecord r;
    uint32_t offsets[4];
    size_t n = 0;
    SampleOffsets(length, offsets, n);
    for (int k = 0; k < 4; ++k) {
      r.regions[k].offset = offsets[k];
      uint32_t crc = 0;
      while (crc == 0) crc = static_cast<uint32_t>(NextRandom(state));
      r.regions[k].crc = crc;
    }
    // One draw supplies the whole name from different bits. 0x02030401 leaves 1 modulo 6 for
    // "Worm", then picks syllables 4 and 3 and letter 2, which makes "Worm.tezu.c". So few texts
    // are possible that many fillers share their name records.
    uint64_t pick = NextRandom(state);
    std::string name = kFillerKinds[pick % 6];
    name += '.';
    name += kFillerSyllables[(pick >> 8) % 16];
    name += kFillerSyllables[(pick >> 16) % 16];
    name += '.';
    name += static_cast<char>('a' + (pick >> 24) % 26);
    AddSignature(r, name, nullptr);
  }
}

std::vector<uint8_t> DatabaseBuilder::SignatureImage() const {
  return SignatureFileImage(m_signatures, static_cast<int32_t>(m_signatures.size()));
}

std::vector<uint8_t> DatabaseBuilder::NameImage() const {
  // The cast loses nothing, because NameIndex stops adding at 65535 records.
  return NameFileImage(m_names, static_cast<uint16_t>(m_names.size()), 0, 0);
}

bool DatabaseBuilder::Write(const std::filesystem::path& folder, std::string* error) const {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    if (error) *error = "cannot create " + folder.string() + ": " + ec.message();
    return false;
  }
  // The name file is written only once the signature file is in place; the first failure ends the
  // call with its reason in error.
  return WriteFileImage(folder / "TarvelDb.dat", SignatureImage(), error) &&
         WriteFileImage(folder / "TarvelDbInfo.dat", NameImage(), error);
}

}  // namespace kvsig
