// Building the sample index and matching a file through it.
#include "SignatureIndex.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>
#include <new>
#include <unordered_map>

#include "CFileObject.h"
#include "LittleEndian.h"
#include "handset/Thread.h"

namespace {

// Where region k's offset and CRC lie in an 86-byte record.
uint32_t RegionOffset(const uint8_t* record, int k) { return GetLe32(record + 20 * k); }
uint32_t RegionCrc(const uint8_t* record, int k) { return GetLe32(record + 20 * k + 4); }

// A pair (offset, CRC) as the 32 bits its count is kept under.
uint32_t PairKey(uint32_t offset, uint32_t crc) {
  uint64_t pair = (static_cast<uint64_t>(offset) << 32) | crc;
  return static_cast<uint32_t>((pair * 0xD6E8FEB86659FD93ull) >> 32);
}

// A key CRC shared by this many signatures or fewer still narrows the candidates well.
constexpr uint64_t kSelectivePairCount = 4;
// How often pairs and offsets recur is estimated from at most this many signatures, taken
// at even steps: the index is built at every database load, so building it has to cost
// little next to reading and checking the file.
constexpr size_t kCountedSignatures = 4096;

// How often each value occurs among the counted ones: an open-addressing table sized for
// every counted value, so counting and every later lookup take constant time. Values are
// kept as 32 bits so the table stays small enough for the cache: offsets exactly, pairs as
// a hash of theirs (pairs that share a hash only make a key look less rare than it is).
class Occurrences {
 public:
  explicit Occurrences(size_t values) {
    size_t capacity = 16;
    while (capacity < values * 2) capacity *= 2;
    m_slots.assign(capacity, Slot{});
    m_mask = capacity - 1;
  }
  void Add(uint32_t value) {
    Slot& s = m_slots[Find(value)];
    s.value = value;
    ++s.count;
  }
  // 1 for a value never counted, as every value occurs at least once.
  uint32_t Count(uint32_t value) const {
    uint32_t n = m_slots[Find(value)].count;
    return n == 0 ? 1 : n;
  }

 private:
  struct Slot {
    uint32_t value = 0;
    uint32_t count = 0;
  };
  // The slot of `value`, or the free slot where it would go.
  size_t Find(uint32_t value) const {
    size_t i = static_cast<size_t>((value * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
    while (m_slots[i].count != 0 && m_slots[i].value != value) i = (i + 1) & m_mask;
    return i;
  }
  std::vector<Slot> m_slots;
  size_t m_mask = 0;
};

// The keys of a large database are chosen in pieces of this many signatures, taken in turn
// by the loading thread and a few helpers: a helper that starts late (a busy machine) finds
// fewer pieces left, so the choice never takes longer than on the loading thread alone.
constexpr size_t kSignaturesPerPiece = 4096;
constexpr unsigned kMostHelpers = 3;

// What the choice of keys reads: the records and how often pairs and offsets recur.
struct KeyChoice {
  const uint8_t* records;
  const Occurrences* pairs;
  const Occurrences* offsets;
  size_t step;  // every step-th signature was counted
  uint64_t selectiveCount;
};

// The region that files the signature at `r`: a selective pair (few signatures share it)
// at the offset most signatures share, the pair shared by the fewest on a tie; when no pair
// is selective, the rarest pair, then the most shared offset. The first region wins a tie.
int ChooseRegion(const KeyChoice& c, const uint8_t* r) {
  // Offsets recur a lot and their counts stay in the cache; a pair's count is looked up
  // only for the regions that can still win, from the most shared offset down.
  uint32_t offsetCount[SignatureRecord::kRegions];
  for (int k = 0; k < SignatureRecord::kRegions; ++k) offsetCount[k] = c.offsets->Count(RegionOffset(r, k));
  uint32_t pairCount[SignatureRecord::kRegions] = {};
  uint32_t above = UINT32_MAX;  // the offset counts tried so far are all above this one
  for (;;) {
    uint32_t o = 0;
    for (int k = 0; k < SignatureRecord::kRegions; ++k) {
      if (offsetCount[k] < above && offsetCount[k] > o) o = offsetCount[k];
    }
    if (o == 0) break;  // every region tried, none selective
    int best = -1;
    for (int k = 0; k < SignatureRecord::kRegions; ++k) {
      if (offsetCount[k] != o) continue;
      pairCount[k] = c.pairs->Count(PairKey(RegionOffset(r, k), RegionCrc(r, k)));
      if (pairCount[k] * c.step <= c.selectiveCount && (best < 0 || pairCount[k] < pairCount[best])) best = k;
    }
    if (best >= 0) return best;
    above = o;
  }
  int best = 0;
  for (int k = 1; k < SignatureRecord::kRegions; ++k) {
    if (pairCount[k] < pairCount[best] ||
        (pairCount[k] == pairCount[best] && offsetCount[k] > offsetCount[best])) {
      best = k;
    }
  }
  return best;
}

// How far into a file the signature at `r` reaches: one past the largest offset of its
// regions of non-zero CRC, 0 when all are 0. It can match only a file whose last whole
// sample lies at reach - 1 or beyond.
uint32_t Reach(const uint8_t* r) {
  uint32_t reach = 0;
  for (int k = 0; k < SignatureRecord::kRegions; ++k) {
    uint32_t offset = RegionOffset(r, k);
    if (RegionCrc(r, k) != 0) reach = std::max(reach, offset == UINT32_MAX ? offset : offset + 1);
  }
  return reach;
}

// The choice shared by the threads that make it: each signature's key offset and CRC, and
// its reach.
struct KeyWork {
  const KeyChoice* choice;
  size_t count;
  std::atomic<size_t> nextPiece{0};
  uint32_t* offsets;
  uint32_t* crcs;
  uint32_t* reaches;
};

uint32_t ChooseKeys(void* argument) {
  auto* work = static_cast<KeyWork*>(argument);
  for (;;) {
    size_t begin = work->nextPiece.fetch_add(1) * kSignaturesPerPiece;
    if (begin >= work->count) return 0;
    size_t end = std::min(work->count, begin + kSignaturesPerPiece);
    for (size_t i = begin; i < end; ++i) {
      const uint8_t* r = work->choice->records + i * SignatureRecord::kFileSize;
      int k = ChooseRegion(*work->choice, r);
      work->offsets[i] = RegionOffset(r, k);
      work->crcs[i] = RegionCrc(r, k);
      work->reaches[i] = Reach(r);
    }
  }
}

// Distinct groups (a key offset and the bit length of a reach) numbered in the order they
// are first met; the last group asked is remembered, since keys mostly share a few.
class GroupNumbers {
 public:
  uint32_t Number(uint32_t offset, uint32_t reach) {
    uint64_t name = (static_cast<uint64_t>(offset) << 8) | static_cast<uint64_t>(std::bit_width(reach));
    if (m_last != m_numbers.end() && m_last->first == name) return m_last->second;
    m_last = m_numbers.try_emplace(name, static_cast<uint32_t>(m_numbers.size())).first;
    return m_last->second;
  }

 private:
  std::unordered_map<uint64_t, uint32_t> m_numbers;
  std::unordered_map<uint64_t, uint32_t>::const_iterator m_last = m_numbers.end();
};

// floor(log2(n)) for n >= 1: a group of n keys gets between n / 2 and n buckets.
uint32_t BucketBits(size_t n) { return static_cast<uint32_t>(std::bit_width(n) - 1); }

}  // namespace

bool SignatureIndex::Build(const uint8_t* records, size_t count) {
  m_records = records;
  m_groups.clear();
  m_bucketStart.clear();
  m_entries.clear();
  m_zeroKeys.clear();
  if (records == nullptr || count == 0) return true;
  try {
    BuildEntries(records, count);
    return true;
  } catch (const std::bad_alloc&) {
    m_groups = {};
    m_bucketStart = {};
    m_entries = {};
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
  KeyChoice choice{records, &pairs, &offsets, step, std::max<uint64_t>(kSelectivePairCount, step)};

  // Each signature's key.
  std::vector<uint32_t> keyOffsets(count), keyCrcs(count), reaches(count);
  KeyWork work{&choice, count, {}, keyOffsets.data(), keyCrcs.data(), reaches.data()};
  size_t pieces = (count + kSignaturesPerPiece - 1) / kSignaturesPerPiece;
  size_t helpers = std::min<size_t>({pieces / 4, handset::ProcessorCount() - 1, kMostHelpers});
  std::vector<std::unique_ptr<handset::Thread>> threads;
  for (size_t t = 0; t < helpers; ++t) {
    if (auto thread = handset::Thread::Create(ChooseKeys, &work)) threads.push_back(std::move(thread));
  }
  ChooseKeys(&work);
  for (auto& thread : threads) thread->Wait(handset::kInfinite);

  // Groups by key offset and reach, numbered first as met, then by offset and least reach.
  GroupNumbers numbers;
  std::vector<uint32_t> groupOf(count);
  struct Met {
    uint32_t offset;
    uint32_t reach;
    size_t size;
  };
  std::vector<Met> met;
  for (size_t i = 0; i < count; ++i) {
    uint32_t n = numbers.Number(keyOffsets[i], reaches[i]);
    if (n == met.size()) met.push_back({keyOffsets[i], reaches[i], 0});
    met[n].reach = std::min(met[n].reach, reaches[i]);
    ++met[n].size;
    groupOf[i] = n;
  }
  std::vector<uint32_t> byOffset(met.size());
  for (uint32_t n = 0; n < byOffset.size(); ++n) byOffset[n] = n;
  std::sort(byOffset.begin(), byOffset.end(), [&](uint32_t a, uint32_t b) {
    return met[a].offset != met[b].offset ? met[a].offset < met[b].offset : met[a].reach < met[b].reach;
  });
  std::vector<uint32_t> rank(byOffset.size());
  uint32_t buckets = 0;
  m_groups.reserve(byOffset.size());
  for (uint32_t n : byOffset) {
    rank[n] = static_cast<uint32_t>(m_groups.size());
    uint32_t bits = BucketBits(met[n].size);
    m_groups.push_back({met[n].offset, met[n].reach, buckets, bits});
    buckets += 1u << bits;
  }

  // Entries sorted by bucket in one counting pass; signatures arrive in index order and
  // keep it inside their bucket.
  m_bucketStart.assign(static_cast<size_t>(buckets) + 1, 0);
  for (size_t i = 0; i < count; ++i) {
    groupOf[i] = rank[groupOf[i]];
    ++m_bucketStart[m_groups[groupOf[i]].Bucket(keyCrcs[i]) + 1];
  }
  for (size_t b = 1; b <= buckets; ++b) m_bucketStart[b] += m_bucketStart[b - 1];
  std::vector<uint32_t> next(m_bucketStart.begin(), m_bucketStart.end() - 1);
  m_entries.resize(count);
  for (size_t i = 0; i < count; ++i) {
    m_entries[next[m_groups[groupOf[i]].Bucket(keyCrcs[i])]++] = {keyCrcs[i], static_cast<int32_t>(i)};
    if (keyCrcs[i] == 0) m_zeroKeys.push_back({keyOffsets[i], reaches[i], static_cast<int32_t>(i)});
  }
  std::stable_sort(m_zeroKeys.begin(), m_zeroKeys.end(),
                   [](const ZeroKey& a, const ZeroKey& b) { return a.offset < b.offset; });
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
  for (const Group& g : m_groups) {
    if (static_cast<int64_t>(g.offset) > last) break;
    if (static_cast<int64_t>(g.reach) > last + 1) continue;  // the file is too short for all of them
    uint32_t crc = cache.Crc(g.offset);
    uint32_t b = g.Bucket(crc);
    for (uint32_t e = m_bucketStart[b]; e < m_bucketStart[b + 1]; ++e) {
      if (m_entries[e].crc == crc) candidates.push_back(m_entries[e].index);
    }
  }
  // Past the last whole sample every sample has CRC 0: only keys of CRC 0 can match there.
  auto zeros = std::upper_bound(
      m_zeroKeys.begin(), m_zeroKeys.end(), last,
      [](int64_t value, const ZeroKey& z) { return value < static_cast<int64_t>(z.offset); });
  for (; zeros != m_zeroKeys.end(); ++zeros) {
    if (static_cast<int64_t>(zeros->reach) <= last + 1) candidates.push_back(zeros->index);
  }

  if (candidates.empty()) return -1;
  std::sort(candidates.begin(), candidates.end());
  for (int32_t index : candidates) {
    if (Verify(index, cache)) return index;
  }
  return -1;
}
