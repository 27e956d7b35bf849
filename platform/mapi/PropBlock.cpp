// Packing property values and rows into one block each.
#include "PropBlock.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace handset::mapi {

namespace {

// Lays property values or whole rows out in one zeroed heap block, so that a single FreeBuffer
// releases them with their texts and bytes. Both packers first add up the size with ValuesSize,
// get the block from AllocateBuffer, then let Fill write the fixed-size entries and move a cursor
// through the data area behind them. Sizing and filling must round alike, or the cursor runs past
// what was allocated. FreeBuffer finds the header in front of the caller's pointer and tells by
// its mark whether the block came from here.
constexpr uint64_t kBufferMagic = 0x4D41504942554621ull;
struct alignas(16) BufferHeader {
  uint64_t magic;
  uint64_t size;
};
// Above this a request is refused rather than attempted.
constexpr uint32_t kLargestBuffer = 64u << 20;

// Rounds up to a multiple of 8, so that what follows starts aligned: 0 stays 0, 12 becomes 16, 16
// stays 16.
size_t Align(size_t n) { return (n + 7) & ~size_t{7}; }

size_t DataSize(const Value& v) {
  if (v.missing) return 0;
  switch (PropType(v.tag)) {
    case kPtUnicode:
      // The terminator counts too: "Inbox" takes (5 + 1) * 2 = 12 bytes, rounded to 16.
      return Align((v.text.size() + 1) * sizeof(char16_t));
    case kPtBinary:
      return Align(v.bytes.size());
    default:
      return 0;
  }
}

size_t ValuesSize(const Values& values) {
  size_t size = Align(values.size() * sizeof(PropValue));
  for (const Value& v : values) size += DataSize(v);
  return size;
}

// Writes the values at `out` and their data from `cursor` on.
void Fill(const Values& values, PropValue* out, uint8_t*& cursor) {
  for (size_t i = 0; i < values.size(); ++i) {
    const Value& v = values[i];
    PropValue& p = out[i];
    std::memset(&p, 0, sizeof p);
    if (v.missing) {
      // The upper half of the tag still names the property; the lower half, its type, turns into
      // the error type.
      p.tag = (v.tag & 0xFFFF0000u) | kPtError;
      p.value.error = kMapiENotFound;
      continue;
    }
    p.tag = v.tag;
    switch (PropType(v.tag)) {
      case kPtUnicode: {
        auto* text = reinterpret_cast<char16_t*>(cursor);
        std::memcpy(text, v.text.data(), v.text.size() * sizeof(char16_t));
        text[v.text.size()] = u'\0';
        p.value.text = text;
        break;
      }
      case kPtBinary:
        if (!v.bytes.empty()) std::memcpy(cursor, v.bytes.data(), v.bytes.size());
        p.value.binary.size = static_cast<uint32_t>(v.bytes.size());
        p.value.binary.bytes = cursor;
        break;
      default:
        p.value.number = v.number;
        break;
    }
    // The same DataSize that sized the block moves the cursor; as it is a reference, PackRows goes
    // on behind this row's data.
    cursor += DataSize(v);
  }
}

}  // namespace

HResult AllocateBuffer(uint32_t size, void** buffer) {
  if (buffer == nullptr) return com::kEInvalidArg;
  *buffer = nullptr;
  if (size > kLargestBuffer) return com::kEOutOfMemory;
  void* block = std::calloc(1, sizeof(BufferHeader) + size);
  if (block == nullptr) return com::kEOutOfMemory;
  auto* header = static_cast<BufferHeader*>(block);
  header->magic = kBufferMagic;
  header->size = size;
  *buffer = header + 1;
  return com::kSOk;
}

uint32_t FreeBuffer(void* buffer) {
  if (buffer == nullptr) return 0;
  BufferHeader* header = static_cast<BufferHeader*>(buffer) - 1;
  // Anything else is refused rather than handed to the allocator.
  if (header->magic != kBufferMagic) return static_cast<uint32_t>(com::kEInvalidArg);
  header->magic = 0;
  std::free(header);
  return 0;
}

PropValue* PackValues(const Values& values) {
  size_t size = ValuesSize(values);
  void* block = nullptr;
  // The limit is tested before the cast to 32 bits could cut the size. An empty list still gets 8
  // bytes, so nullptr means failure and not "no values".
  if (size > kLargestBuffer || com::Failed(AllocateBuffer(static_cast<uint32_t>(size == 0 ? 8 : size), &block)))
    return nullptr;
  auto* out = static_cast<PropValue*>(block);
  uint8_t* cursor = static_cast<uint8_t*>(block) + Align(values.size() * sizeof(PropValue));
  Fill(values, out, cursor);
  return out;
}

RowSet* PackRows(const std::vector<Values>& rows) {
  size_t head = Align(offsetof(RowSet, rows) + sizeof(Row) * (rows.empty() ? 1 : rows.size()));
  size_t size = head;
  for (const Values& row : rows) size += ValuesSize(row);
  void* block = nullptr;
  if (size > kLargestBuffer || com::Failed(AllocateBuffer(static_cast<uint32_t>(size), &block))) return nullptr;
  auto* set = static_cast<RowSet*>(block);
  set->count = static_cast<uint32_t>(rows.size());
  uint8_t* cursor = static_cast<uint8_t*>(block) + head;
  for (size_t i = 0; i < rows.size(); ++i) {
    Row& row = set->rows[i];
    row.reserved = 0;
    row.valueCount = static_cast<uint32_t>(rows[i].size());
    row.values = reinterpret_cast<PropValue*>(cursor);
    // A row's entries come first and its data right behind them, then the next row starts.
    cursor += Align(rows[i].size() * sizeof(PropValue));
    Fill(rows[i], row.values, cursor);
  }
  return set;
}

}  // namespace handset::mapi
