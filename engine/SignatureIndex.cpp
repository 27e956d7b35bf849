// Building the sample index and matching a file through it.
#include "SignatureIndex.h"

#include <algorithm>
#include <memory>

#include "CFileObject.h"

namespace {

// Counts of 64-bit keys in one open-addressing table: the index is built at every
// database load, so it has to cost little next to reading and checking the file.
class KeyCounter {
 public:
  explicit KeyCounter(size_t expected) {
    size_t capacity = 16;
    while (capacity < expected * 2) capacity <<= 1;
    m_mask = capacity - 1;
    m_keys.reset(new uint64_t[capacity]);
    m_counts.reset(new uint32_t[capacity]());
  }
  void Add(uint64_t key) { ++m_counts[Find(key)]; }
  uint32_t Count(uint64_t key) const { return m_counts[Find(key)]; }

 private:
  size_t Find(uint64_t key) const {
    size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & m_mask;
    while (m_counts[i] != 0 && m_keys[i] != key) i = (i + 1) & m_mask;
    m_keys[i] = key;
    return i;
  }
  size_t m_mask;
  std::unique_ptr<uint64_t[]> m_keys;
  std::unique_ptr<uint32_t[]> m_counts;
};

uint64_t PairKey(const SampleRegion& r) {
  return (static_cast<uint64_t>(r.offset) << 32) | r.crc;
}

// A key CRC shared by this many signatures or fewer still narrows the candidates well.
constexpr uint32_t kSelectivePairCount = 4;

}  // namespace

void SignatureIndex::Build(const std::vector<SignatureRecord>& records) {
  m_records = &records;
  m_entries.clear();
  m_groups.clear();
  m_zeroKeys.clear();
  if (records.empty()) return;

  KeyCounter pairs(records.size() * SignatureRecord::kRegions);
  KeyCounter offsets(records.size() * SignatureRecord::kRegions);
  for (const SignatureRecord& s : records) {
    for (const SampleRegion& r : s.regions) {
      pairs.Add(PairKey(r));
      offsets.Add(r.offset);
    }
  }

  m_entries.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const SignatureRecord& s = records[i];
    int best = 0;
    bool bestSelective = false;
    uint32_t bestPairs = 0, bestOffsets = 0;
    for (int k = 0; k < SignatureRecord::kRegions; ++k) {
      uint32_t p = pairs.Count(PairKey(s.regions[k]));
      uint32_t o = offsets.Count(s.regions[k].offset);
      bool selective = p <= kSelectivePairCount;
      bool better;
      if (k == 0) {
        better = true;
      } else if (selective != bestSelective) {
        better = selective;
      } else if (selective) {
        better = o > bestOffsets || (o == bestOffsets && p < bestPairs);
      } else {
        better = p < bestPairs || (p == bestPairs && o > bestOffsets);
      }
      if (better) {
        best = k;
        bestSelective = selective;
        bestPairs = p;
        bestOffsets = o;
      }
    }
    m_entries.push_back({s.regions[best].offset, s.regions[best].crc, static_cast<int32_t>(i)});
  }
  std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
    if (a.offset != b.offset) return a.offset < b.offset;
    if (a.crc != b.crc) return a.crc < b.crc;
    return a.index < b.index;
  });
  for (uint32_t i = 0; i < m_entries.size(); ++i) {
    if (m_groups.empty() || m_groups.back().offset != m_entries[i].offset) {
      m_groups.push_back({m_entries[i].offset, i, i});
    }
    m_groups.back().end = i + 1;
    if (m_entries[i].crc == 0) m_zeroKeys.push_back(m_entries[i]);
  }
}

bool SignatureIndex::Verify(const SignatureRecord& record, SampleCache& cache) const {
  // All four samples agree; the CRC of an unreadable sample is 0 like any other value.
  for (const SampleRegion& r : record.regions) {
    if (cache.Crc(r.offset) != r.crc) return false;
  }
  return true;
}

int32_t SignatureIndex::Match(CFileObject& file, SampleCache& cache) const {
  cache.Begin(file);
  if (m_entries.empty()) return -1;
  std::vector<int32_t>& candidates = cache.candidates;
  candidates.clear();

  int64_t last = cache.LastSampleOffset();
  auto readableEnd = std::upper_bound(
      m_groups.begin(), m_groups.end(), last,
      [](int64_t value, const Group& g) { return value < static_cast<int64_t>(g.offset); });
  for (auto g = m_groups.begin(); g != readableEnd; ++g) {
    uint32_t crc = cache.Crc(g->offset);
    auto first = m_entries.begin() + g->begin;
    auto end = m_entries.begin() + g->end;
    auto range = std::equal_range(first, end, crc, [](const auto& a, const auto& b) {
      if constexpr (std::is_same_v<std::decay_t<decltype(a)>, Entry>) {
        return a.crc < b;
      } else {
        return a < b.crc;
      }
    });
    for (auto e = range.first; e != range.second; ++e) candidates.push_back(e->index);
  }
  // Past the last whole sample every sample has CRC 0: only keys of CRC 0 can match there.
  auto zeros = std::upper_bound(
      m_zeroKeys.begin(), m_zeroKeys.end(), last,
      [](int64_t value, const Entry& e) { return value < static_cast<int64_t>(e.offset); });
  for (; zeros != m_zeroKeys.end(); ++zeros) candidates.push_back(zeros->index);

  if (candidates.empty()) return -1;
  std::sort(candidates.begin(), candidates.end());
  for (int32_t index : candidates) {
    if (Verify((*m_records)[index], cache)) return index;
  }
  return -1;
}
