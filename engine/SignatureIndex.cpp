// Building the sample index and matching a file through it.
#include "SignatureIndex.h"

#include <algorithm>

#include "CFileObject.h"

namespace {

uint64_t PairKey(const SampleRegion& r) {
  return (static_cast<uint64_t>(r.offset) << 32) | r.crc;
}

// A key CRC shared by this many signatures or fewer still narrows the candidates well.
constexpr uint64_t kSelectivePairCount = 4;
// How often pairs and offsets recur is estimated from at most this many signatures, taken
// at even steps: the index is built at every database load, so building it has to cost
// little next to reading and checking the file.
constexpr size_t kCountedSignatures = 4096;

// Values that occur more than once among the counted ones, with their counts, by value.
template <typename T>
std::vector<std::pair<T, uint32_t>> Repeated(std::vector<T>& values) {
  std::sort(values.begin(), values.end());
  std::vector<std::pair<T, uint32_t>> out;
  for (size_t i = 0; i < values.size();) {
    size_t j = i;
    while (j < values.size() && values[j] == values[i]) ++j;
    if (j - i > 1) out.push_back({values[i], static_cast<uint32_t>(j - i)});
    i = j;
  }
  return out;
}

template <typename T>
uint32_t CountOf(const std::vector<std::pair<T, uint32_t>>& repeated, T value) {
  auto it = std::lower_bound(repeated.begin(), repeated.end(), value,
                             [](const std::pair<T, uint32_t>& e, T v) { return e.first < v; });
  return it != repeated.end() && it->first == value ? it->second : 1;
}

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

void SignatureIndex::Build(const std::vector<SignatureRecord>& records) {
  m_records = &records;
  m_entries.clear();
  m_groups.clear();
  m_zeroKeys.clear();
  if (records.empty()) return;

  // Every step-th signature is counted; a count c then stands for about c * step.
  size_t step = (records.size() + kCountedSignatures - 1) / kCountedSignatures;
  std::vector<uint64_t> countedPairs;
  std::vector<uint32_t> countedOffsets;
  for (size_t i = 0; i < records.size(); i += step) {
    for (const SampleRegion& r : records[i].regions) {
      countedPairs.push_back(PairKey(r));
      countedOffsets.push_back(r.offset);
    }
  }
  auto pairs = Repeated(countedPairs);
  auto offsets = Repeated(countedOffsets);
  uint64_t selectiveCount = std::max<uint64_t>(kSelectivePairCount, step);

  m_entries.reserve(records.size());
  // Region k of consecutive signatures mostly has the same offset: remember the last one.
  uint32_t lastOffset[SignatureRecord::kRegions] = {}, lastOffsetCount[SignatureRecord::kRegions];
  for (uint32_t& c : lastOffsetCount) c = CountOf(offsets, 0u);
  for (size_t i = 0; i < records.size(); ++i) {
    const SignatureRecord& s = records[i];
    int best = 0;
    bool bestSelective = false;
    uint32_t bestPairs = 0, bestOffsets = 0;
    for (int k = 0; k < SignatureRecord::kRegions; ++k) {
      uint32_t p = pairs.empty() ? 1 : CountOf(pairs, PairKey(s.regions[k]));
      if (s.regions[k].offset != lastOffset[k]) {
        lastOffset[k] = s.regions[k].offset;
        lastOffsetCount[k] = CountOf(offsets, lastOffset[k]);
      }
      uint32_t o = lastOffsetCount[k];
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
    m_entries.push_back({s.regions[best].offset, s.regions[best].crc, static_cast<int32_t>(i)});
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
