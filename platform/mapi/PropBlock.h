// Property values as the store reads them, and their packing into the single blocks that
// programs give back with one MAPIFreeBuffer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "handset/MessageStore.h"

namespace handset::mapi {

// One-block buffers: a header in front of the caller's bytes marks them as the store's.
HResult AllocateBuffer(uint32_t size, void** buffer);
uint32_t FreeBuffer(void* buffer);

struct Value {
  uint32_t tag = 0;
  bool missing = false;  // comes back as kPtError / kMapiENotFound
  int32_t number = 0;
  std::u16string text;
  std::string bytes;
  static Value Missing(uint32_t tag) {
    Value v;
    v.tag = tag;
    v.missing = true;
    return v;
  }
};
using Values = std::vector<Value>;

// The values as one block of PropValues; nullptr when memory is short.
PropValue* PackValues(const Values& values);
// The rows as one row set; nullptr when memory is short.
RowSet* PackRows(const std::vector<Values>& rows);

}  // namespace handset::mapi
