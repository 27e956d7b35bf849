// The notes of restored files in the registry.
#include "RestoredFiles.h"

#include <vector>

#include "LittleEndian.h"
#include "ProductKey.h"
#include "handset/Errors.h"
#include "handset/Registry.h"
#include "handset/Text.h"
#include "handset/Time.h"

namespace {

namespace h = handset;

// Keeps short-lived registry notes that exempt a file from scanning around its restore.
// NoteRestoring comes first and writes change time 0; NoteRestored then overwrites the same value
// with the final change time and a new timestamp. IsJustRestored finds the note through the
// identity of the file now at the path. The functions share only the registry key, and Current
// decides for both purge and lookup whether a note has expired.
constexpr uint64_t kSecond = 10000000ull;
constexpr uint64_t kRunningFor = 120 * kSecond;
constexpr uint64_t kDoneFor = 600 * kSecond;
constexpr uint32_t kNoteSize = 16;

std::u16string NoteName(const h::FileId& id) {
  uint8_t bytes[24];
  PutLe64(bytes, id.volume);
  PutLe64(bytes + 8, id.index);
  PutLe64(bytes + 16, id.birth);
  return h::Utf8ToUtf16(h::HexText(bytes, sizeof bytes));
}

bool Write(const h::FileId& id, uint64_t changeTime) {
  h::RegistryKey key;
  if (h::RegistryKey::Create(h::RegistryRoot::kCurrentUser, kRestoredFilesKey, key) != h::kErrorSuccess) return false;
  uint8_t note[kNoteSize];
  PutLe64(note, changeTime);
  PutLe64(note + 8, h::GetSystemTimeAsFileTime());
  return key.SetValue(NoteName(id), h::kRegBinary, note, kNoteSize) == h::kErrorSuccess;
}

// Whether a note says its file may still be left alone at `now`.
bool Current(const std::vector<uint8_t>& note, uint64_t now) {
  // Checked first because the two reads below need all 16 bytes.
  if (note.size() != kNoteSize) return false;
  const uint64_t changeTime = GetLe64(note.data());
  const uint64_t made = GetLe64(note.data() + 8);
  const uint64_t holds = changeTime == 0 ? kRunningFor : kDoneFor;
  // The order matters: the subtraction is unsigned, so a note dated after `now` (clock set back)
  // would wrap to a huge age. A finished note 600 s old still holds; one tick more and it is
  // stale.
  return made <= now && now - made <= holds;
}

}  // namespace

bool NoteRestoring(const h::FileId& id) {
  if (!id.known) return false;
  h::RegistryKey key;
  if (h::RegistryKey::Open(h::RegistryRoot::kCurrentUser, kRestoredFilesKey, key) == h::kErrorSuccess) {
    const uint64_t now = h::GetSystemTimeAsFileTime();
    // Names are collected first, since deleting during the enumeration would shift the indexes and
    // skip values.
    std::vector<std::u16string> stale;
    std::u16string name;
    std::vector<uint8_t> data;
    uint32_t type = 0;
    for (uint32_t i = 0; key.EnumValue(i, name, &type, &data) == h::kErrorSuccess; ++i) {
      if (type != h::kRegBinary || !Current(data, now)) stale.push_back(name);
    }
    for (const std::u16string& old : stale) key.DeleteValue(old);
  }
  return Write(id, 0);
}

// A failed write is not reported: the running note then stays and lapses by its own time limit.
void NoteRestored(const h::FileId& id, uint64_t changeTime) {
  // A change time of 0 would read as a restore that still runs.
  if (id.known) Write(id, changeTime == 0 ? 1 : changeTime);
}

bool IsJustRestored(std::u16string_view path) {
  h::RegistryKey key;
  if (h::RegistryKey::Open(h::RegistryRoot::kCurrentUser, kRestoredFilesKey, key) != h::kErrorSuccess) return false;
  h::FileId id;
  if (!h::GetFileId(path, id)) return false;
  const std::u16string name = NoteName(id);
  uint32_t type = 0;
  uint8_t note[kNoteSize];
  uint32_t size = kNoteSize;
  if (key.QueryValue(name, &type, note, &size) != h::kErrorSuccess) return false;
  // A value of another type becomes an empty vector, which Current rejects, so it is deleted below
  // like an expired note.
  std::vector<uint8_t> data(note, note + (type == h::kRegBinary ? size : 0));
  bool holds = Current(data, h::GetSystemTimeAsFileTime());
  const uint64_t noted = data.size() == kNoteSize ? GetLe64(note) : 0;
  if (holds && noted != 0) {
    // Finished: only while the file is as the restore left it.
    h::FindData found;
    holds = h::FileFinder::First(path, found) != nullptr && found.changeTime == noted;
  }
  if (!holds) key.DeleteValue(name);
  return holds;
}
