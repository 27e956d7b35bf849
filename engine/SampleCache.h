// The samples of one file, taken once per offset while the file is matched.
#pragma once
#include <cstdint>
#include <vector>

class CFileObject;

// Sample length follows from the file's length L: L / 4 bytes, at most 16 (so 0 for files
// of 0 to 3 bytes). A sample that cannot be read in full has CRC 0. One cache serves one
// thread; Begin starts a new file. The file's head, where the samples at 0 and 1 KiB lie,
// is read in one go with the first sample there, and every other sample on its own: a
// read of a kilobyte costs about what a read of 16 bytes does, a copy of the whole file
// more than the reads it saves.
class SampleCache {
 public:
  static constexpr unsigned kMaxSample = 16;
  // This many bytes from the file's start (or the whole of a shorter file) are read with
  // the first sample that lies there.
  static constexpr int32_t kHead = 1024 + kMaxSample;

  void Begin(CFileObject& file);
  int32_t Length() const { return m_length; }
  // The largest offset at which a whole sample lies inside the file; -1 when none does.
  int64_t LastSampleOffset() const;
  // CRC-32 of the sample at `offset`, 0 when it cannot be read in full.
  uint32_t Crc(uint32_t offset);

  // Scratch list of candidate signatures, kept here so a scan allocates it once.
  std::vector<int32_t> candidates;

 private:
  uint32_t Take(uint32_t offset);
  bool ReadHead();

  static constexpr unsigned kSlots = 64;  // a power of two
  struct Slot {
    uint32_t offset;
    uint32_t crc;
    uint32_t generation;
  };
  CFileObject* m_file = nullptr;
  int32_t m_length = -1;
  unsigned m_sampleLength = 0;
  uint32_t m_generation = 0;
  unsigned m_used = 0;
  Slot m_slots[kSlots] = {};
  enum class Whole { kNotTried, kRead, kFailed } m_whole = Whole::kNotTried;
  int32_t m_head = 0;            // bytes from the start read in one go: the head, or none
  std::vector<uint8_t> m_bytes;  // those bytes once read; the buffer is kept for the next file
};
