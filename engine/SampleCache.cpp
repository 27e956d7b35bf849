// Sampling of one file with a small per-file cache keyed by offset.
#include "SampleCache.h"

#include "CFileObject.h"
#include "Crc32.h"

void SampleCache::Begin(CFileObject& file) {
  m_file = &file;
  m_length = file.GetLength();
  int32_t n = m_length / 4;  // -1 (not open) gives 0
  m_sampleLength = n > static_cast<int32_t>(kMaxSample) ? kMaxSample : (n < 0 ? 0 : n);
  if (++m_generation == 0) {
    for (Slot& s : m_slots) s.generation = 0;
    m_generation = 1;
  }
  m_used = 0;
  m_head = m_sampleLength > 0 ? (m_length < kHead ? m_length : kHead) : 0;
  m_whole = m_head > 0 ? Whole::kNotTried : Whole::kFailed;
}

bool SampleCache::ReadHead() {
  if (m_whole == Whole::kNotTried) {
    m_whole = Whole::kFailed;
    m_bytes.resize(static_cast<size_t>(m_head));
    if (m_file->Seek(0, 0) && m_file->Read(m_bytes.data(), static_cast<unsigned>(m_head), 1) == 1) {
      m_whole = Whole::kRead;
    }
  }
  return m_whole == Whole::kRead;
}

int64_t SampleCache::LastSampleOffset() const {
  if (m_sampleLength == 0) return -1;
  int64_t last = static_cast<int64_t>(m_length) - m_sampleLength;
  // Offsets are handed to a signed 32-bit seek; none beyond that range is readable.
  return last > INT32_MAX ? INT32_MAX : last;
}

uint32_t SampleCache::Take(uint32_t offset) {
  if (static_cast<int64_t>(offset) > LastSampleOffset()) return 0;
  // One read of the file's head serves all the samples that lie in it; should it fail,
  // each sample is read on its own.
  if (m_whole != Whole::kFailed && static_cast<int64_t>(offset) + m_sampleLength <= m_head && ReadHead()) {
    uint32_t crc = 0;
    ComputeCrc32(m_bytes.data() + offset, m_sampleLength, crc);
    return crc;
  }
  if (!m_file->Seek(static_cast<int32_t>(offset), 0)) return 0;
  uint8_t sample[kMaxSample] = {};
  if (m_file->Read(sample, m_sampleLength, 1) != 1) return 0;
  uint32_t crc = 0;
  ComputeCrc32(sample, m_sampleLength, crc);
  return crc;
}

uint32_t SampleCache::Crc(uint32_t offset) {
  unsigned h = (offset * 2654435761u) >> 26;  // top 6 bits: kSlots == 64
  for (unsigned probe = 0; probe < kSlots; ++probe) {
    Slot& s = m_slots[(h + probe) & (kSlots - 1)];
    if (s.generation != m_generation) {
      uint32_t crc = Take(offset);
      // Leave a quarter of the slots free so that lookups of new offsets stay short.
      if (m_used < kSlots * 3 / 4) {
        s = {offset, crc, m_generation};
        ++m_used;
      }
      return crc;
    }
    if (s.offset == offset) return s.crc;
  }
  return Take(offset);
}
