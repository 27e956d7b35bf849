// Building the sample index and matching a file through it.
#include "SignatureIndex.h"

#include <algorithm>
#include <new>

#include "CFileObject.h"
#include "LittleEndian.h"

namespace {

// Where region k's offset and CRC lie in an 86-byte record.
uint32_t RegionOffset(const uint8_t* record, int k) { return GetLe32(record + 20 * k); }
uint32_t RegionCrc(const uint8_t* record, int k) { return GetLe32(record + 20 * k + 4); }

uint64_t PairKey(uint32_t offset, uint32_t crc) { return (static_cast<uint64_t>(offset) << 32) | crc; }

// A key CRC shared by this many signatures or fewer still narrows the candidates well.
constexpr uint64_t kSelectivePairCount = 4;
// How often pairs and offsets recur is estimated from at most this many signatures, taken
// at even steps: the index is built at every database load, so building it has to cost
// little next to reading and checking the file.
constexpr size_t kCountedSignatures = 4096;

// How often each value occurs among the counted ones: an open-addressing table sized for
// every counted value, so counting and every later lookup take constant time.
class Occurrences {
 public:
  explicit Occurrences(size_t values) {
    size_t capacity = 16;
    while (capacity < values * 2) capacity *= 2;
    m_slots.assign(capacity, Slot{});
    m_mask = capacity - 1;
  }
  void Add(uint64_t value) {
    Slot& s = m_slots[Find(value)];
    s.value = value;
    ++s.count;
  }
  // 1 for a value never counted, as every value occurs at least once.
  uint32_t Count(uint64_t value) const {
    uint32_t n = m_slots[Find(value)].count;
    return n == 0 ? 1 : n;
  }

 private:
  struct Slot {
    uint64_t value = 0;
    uint32_t count = 0;
  };
  // The slot of `value`, or the free slot where it would go.
  size_t Find(uint64_t value) const {
    size_t i = static_cast<size_t>((value * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
    while (m_slots[i].count != 0 && m_slots[i].value != value) i = (i + 1) & m_mask;
    return i;
  }
  std::vector<Slot> m_slots;
  size_t m_mask = 0;
};

// Stable radix sort by (offset, CRC); entries arrive in index order and keep it among
// equal keys.
template <typename Entry>
void SortByKey(std::vector<Entry>& entries) {
  if (entries.size() < 4096) {
    // Small tables: a comparison sort costs less than clearing the digit counts.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      if (a.offset != b.offset) return a.offset < b.offset;
      if (a.crc != b.crc) return a.crc < b.crc;
      return a.index < b.index;
    });
    return;
  }
  std::vector<Entry> scratch(entries.size());
  std::vector<uint32_t> counts(1 << 16);
  for (int pass = 0; pass < 4; ++pass) {
    auto digit = [pass](const Entry& e) {
      uint64_t key = (static_cast<uint64_t>(e.offset) << 32) | e.crc;
      return static_cast<uint32_t>(key >> (16 * pass)) & 0xFFFF;
    };
    std::fill(counts.begin(), counts.end(), 0);
    for (const Entry& e : entries) ++counts[digit(e)];
    if (counts[digit(entries.front())] == entries.size()) continue;  // one digit: nothing moves
    uint32_t total = 0;
    for (uint32_t& c : counts) {
      uint32_t n = c;
      c = total;
      total += n;
    }
    for (const Entry& e : entries) scratch[counts[digit(e)]++] = e;
    entries.swap(scratch);
  }
}

}  // namespace

bool SignatureIndex::Build(const uint8_t* records, size_t count) {
  m_records = records;
  m_entries.clear();
  m_groups.clear();
  m_zeroKeys.clear();
  if (records == nullptr || count == 0) return true;
  try {
    BuildEntries(records, count);
    return true;
  } catch (const std::bad_alloc&) {
    m_entries = {};
    m_groups = {};
    m_zeroKeys = {};
    m_records = nullptr;
    return false;
  }
}

void SignatureIndex::BuildEntries(const uint8_t* records, size_t count) {
  constexpr size_t kStride = SignatureRecord::kFileSize;
  // Every step-th signature is counted; a count c then stands for about c * step.
  size_t step = (count + kCountedSignatures - 1) / kCountedSignatures;
  size_t counted = (count + step - 1) / step * SignatureRecord::kRegions;
  Occurrences pairs(counted), offsets(counted);
  for (size_t i = 0; i < count; i += step) {
    const uint8_t* r = records + i * kStride;
    for (int k = 0; k < SignatureRecord::kRegions; ++k) {
      pairs.Add(PairKey(RegionOffset(r, k), RegionCrc(r, k)));
      offsets.Add(RegionOffset(r, k));
    }
  }
  uint64_t selectiveCount = std::max<uint64_t>(kSelectivePairCount, step);

  m_entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* r = records + i * kStride;
    int best = 0;
    bool bestSelective = false;
    uint32_t bestPairs = 0, bestOffsets = 0;
    for (int k = 0; k < SignatureRecord::kRegions; ++k) {
      uint32_t p = pairs.Count(PairKey(RegionOffset(r, k), RegionCrc(r, k)));
      uint32_t o = offsets.Count(RegionOffset(r, k));
      bool selective = p * step <= selectiveCount;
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
    m_entries.push_back({RegionOffset(r, best), RegionCrc(r, best), static_cast<int32_t>(i)});
  }
  SortByKey(m_entries);
  for (uint32_t i = 0; i < m_entries.size(); ++i) {
    if (m_groups.empty() || m_groups.back().offset != m_entries[i].offset) {
      m_groups.push_back({m_entries[i].offset, i, i});
    }
    m_groups.back().end = i + 1;
    if (m_entries[i].crc == 0) m_zeroKeys.push_back(m_entries[i]);
  }
}

bool SignatureIndex::Verify(int32_t index, SampleCache& cache) const {
  // All four samples agree; the CRC of an unreadable sample is 0 like any other value.
  const uint8_t* r = m_records + static_cast<size_t>(index) * SignatureRecord::kFileSize;
  for (int k = 0; k < SignatureRecord::kRegions; ++k) {
    if (cache.Crc(RegionOffset(r, k)) != RegionCrc(r, k)) return false;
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
    if (Verify(index, cache)) return index;
  }
  return -1;
}
