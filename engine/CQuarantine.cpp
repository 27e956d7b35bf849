// Taking files into the quarantine, listing, restoring and deleting its entries.
#include "CQuarantine.h"

#include <algorithm>
#include <memory>

#include "CIOFile.h"
#include "Crc32.h"
#include "ProductKey.h"
#include "RestoredFiles.h"
#include "handset/Errors.h"
#include "handset/Text.h"
#include "handset/Thread.h"
#include "handset/Time.h"

namespace {

namespace h = handset;

// Moves files into a folder of masked copies and back out again. An entry is a pair of files
// sharing an eight-digit hexadecimal number: the .kvd holds the masked bytes, the .kvq the record
// with their size, CRC and original path. Take stores the pair first and deletes the original
// last; Restore rebuilds and checks the bytes in a .rst file and removes the pair last. Both hold
// the lock from Claim, as Delete does, and what an interrupted run leaves half made is swept by
// DropLeftovers at the next Take.
constexpr uint32_t kLockWait = 10000;
constexpr uint32_t kLockStep = 20;
constexpr unsigned kPiece = 65536;
// The attribute bits a record keeps: the ones a file of the store can have.
constexpr uint32_t kKeptAttributes = h::kAttrReadOnly | h::kAttrHidden | h::kAttrSystem | h::kAttrArchive;

// The quarantine's lock, waited for up to ten seconds; none when another holds it that long.
std::unique_ptr<h::NamedMutex> Claim() {
  const uint32_t start = h::GetTickCount();
  for (;;) {
    bool existed = false;
    std::unique_ptr<h::NamedMutex> lock = h::NamedMutex::Create(CQuarantine::kLockName, &existed);
    if (lock && !existed) return lock;
    // Holding the lock means having created the name, so this handle must go before the sleep. If
    // it were kept, the name would outlive its holder and the next try would find it existing
    // again.
    lock.reset();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
    // is 32.
    if (h::GetTickCount() - start >= kLockWait) {
      h::SetLastError(h::kErrorTimeout);
      return nullptr;
    }
    h::Sleep(kLockStep);
  }
}

// The number of an entry file "NNNNNNNN.ext"; false for any other name.
bool NumberOf(std::u16string_view name, std::u16string_view extension, uint32_t& number) {
  // The length test comes first, so the cut at 8 and the digit loop stay inside the name.
  // "0000001F.kvq" gives 31, in either case of letters; a refused name leaves `number` as it was.
  if (name.size() != 8 + extension.size() || !h::EqualsNoCase(name.substr(8), extension)) return false;
  uint32_t n = 0;
  for (size_t i = 0; i < 8; ++i) {
    char16_t c = h::ToLower(name[i]);
    uint32_t digit;
    if (c >= u'0' && c <= u'9') {
      digit = static_cast<uint32_t>(c - u'0');
    } else if (c >= u'a' && c <= u'f') {
      digit = static_cast<uint32_t>(c - u'a' + 10);
    } else {
      return false;
    }
    n = n * 16 + digit;
  }
  number = n;
  return true;
}

std::u16string HexName(uint32_t number) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string name(8, u'0');
  // Filled from the last digit backwards, lowest four bits first: 31 gives "0000001F", the form
  // NumberOf reads back.
  for (int i = 7; i >= 0; --i) {
    name[static_cast<size_t>(i)] = kDigits[number & 15];
    number >>= 4;
  }
  return name;
}

// Masks (or unmasks) a file of the quarantine in place, in pieces, and sums the original
// bytes: before the mask when masking, after it when unmasking. False when the file cannot
// be read and written whole.
bool MaskInPlace(const std::u16string& path, bool masking, uint32_t& crc, uint64_t& size) {
  CIOFile file;
  if (!file.Open(path, u"r+b")) return false;
  std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kPiece]);
  if (!piece) {
    file.Close();
    h::SetLastError(h::kErrorNotEnoughMemory);
    return false;
  }
  crc = 0;
  size = 0;
  for (;;) {
    // `size` is both the count of bytes done and the offset of the next piece. Reading moves the
    // position on, so the same offset is sought again before the masked piece is written over the
    // original one.
    if (!file.Seek(static_cast<int32_t>(size), 0)) break;
    unsigned n = file.Read(piece.get(), 1, kPiece);
    if (n == 0) break;
    if (masking) crc = ContinueCrc32(crc, piece.get(), n);
    MaskQuarantineBytes(piece.get(), n, size);
    if (!masking) crc = ContinueCrc32(crc, piece.get(), n);
    if (!file.Seek(static_cast<int32_t>(size), 0) || file.Write(piece.get(), 1, n) != n) {
      file.Close();
      return false;
    }
    size += n;
    // Seek takes a signed 32-bit offset, so a file that grows past that range is given up here.
    if (size > 0x7FFFFFFFu) {
      file.Close();
      h::SetLastError(h::kErrorNotSupported);
      return false;
    }
  }
  // The loop also ends when a seek or a read fails, so only a clean end of file counts as success.
  // Close is called in both cases, and its own failure fails the whole pass.
  const bool read = file.IsEof() && file.GetError() == 0;
  return file.Close() && read;
}

// Sums the original bytes of a stored file without changing it.
bool SumStored(const std::u16string& path, uint32_t expectedSize, uint32_t& crc) {
  CIOFile file;
  if (!file.Open(path, u"rb")) return false;
  if (file.GetLength() != static_cast<int32_t>(expectedSize)) return false;
  std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kPiece]);
  if (!piece) return false;
  crc = 0;
  uint64_t at = 0;
  for (;;) {
    unsigned n = file.Read(piece.get(), 1, kPiece);
    if (n == 0) break;
    MaskQuarantineBytes(piece.get(), n, at);
    crc = ContinueCrc32(crc, piece.get(), n);
    at += n;
  }
  // A read error ends the loop just as the end of the file does; the count tells them apart.
  return at == expectedSize;
}

// The folder part of a path, without its final "\"; empty when there is none.
std::u16string FolderOf(std::u16string_view path) {
  size_t cut = path.rfind(u'\\');
  // For "\a.exe" the cut is at 0 and the result is empty, which MakeFolders takes as the top.
  return cut == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, cut));
}

// Makes the folders of `folder` that are missing, from the top.
bool MakeFolders(const std::u16string& folder) {
  if (folder.empty() || h::GetFileAttributes(folder) != h::kInvalidAttributes) return true;
  if (!MakeFolders(FolderOf(folder))) return false;
  // Another program may make the folder between the check and this call, so finding it there is a
  // success.
  return h::CreateDirectory(folder) || h::GetLastError() == h::kErrorAlreadyExists;
}

// The restore's copy to another volume: through a file beside the target, noted for the
// monitor before a byte of it is written, then renamed into place. The identity written
// back in `id`.
bool CopyAcross(const std::u16string& from, const std::u16string& to, uint32_t number, h::FileId& id) {
  // The temporary file lies in the target's own folder, so the final rename stays on one volume.
  const std::u16string temporary = FolderOf(to) + u"\\~kvq" + HexName(number) + u".tmp";
  h::DeleteFile(temporary);
  CIOFile in, out;
  if (!in.Open(from, u"rb") || !out.Open(temporary, u"wb")) return false;
  id = out.Id();
  bool ok = NoteRestoring(id);
  std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kPiece]);
  ok = ok && piece != nullptr;
  while (ok) {
    unsigned n = in.Read(piece.get(), 1, kPiece);
    if (n == 0) break;
    ok = out.Write(piece.get(), 1, n) == n;
  }
  ok = ok && in.GetError() == 0;
  // Close stands on the left so that it runs even after a failed write, and a failure to close
  // stops the rename.
  ok = out.Close() && ok;
  in.Close();
  if (ok && h::MoveFile(temporary, to)) return true;
  // The deletion may set an error of its own, so the one that matters is kept and put back for the
  // caller.
  uint32_t error = h::GetLastError();
  h::DeleteFile(temporary);
  h::SetLastError(error);
  return false;
}

// Take reports these errors as kNotSame, the file having gone from its path or been replaced, and
// other errors as kNotTaken.
bool IsGone(uint32_t error) {
  return error == h::kErrorFileInvalid || error == h::kErrorFileNotFound || error == h::kErrorPathNotFound;
}

}  // namespace

// The setting counts megabytes and is widened before the multiplication: 4096 would give 0 in 32
// bits. A setting of 0 makes a limit of 0, with which Take refuses files as too large.
uint64_t QuarantineLimit() {
  return static_cast<uint64_t>(ReadSetting(kScannerSettingsKey, u"QuarantineSize").value_or(kDefaultQuarantineMegabytes)) *
         1048576u;
}

// `removed` matters only when the file was not taken, because a successful Take has already
// deleted the original itself.
QuarantineNote NoteOf(const QuarantineOutcome& outcome, bool removed) {
  if (outcome.result == QuarantineTake::kTaken) return QuarantineNote::kTaken;
  if (!removed) return QuarantineNote::kNotRemoved;
  return outcome.result == QuarantineTake::kTooLarge ? QuarantineNote::kTooLargeDeleted
                                                     : QuarantineNote::kNotTakenDeleted;
}

// The two parts are joined as they are; no separator is put between them.
CQuarantine::CQuarantine(std::u16string_view productFolder) : m_folder(productFolder) {
  m_folder += kFolderName;
}

bool CQuarantine::Holds(std::u16string_view path) const {
  if (path.size() < m_folder.size() || !h::EqualsNoCase(path.substr(0, m_folder.size()), m_folder)) return false;
  // A matching beginning is not enough: the path must end there or go on with "\", or a
  // neighbouring folder whose longer name starts the same way would count as held.
  return path.size() == m_folder.size() || path[m_folder.size()] == u'\\';
}

std::u16string CQuarantine::EntryPath(uint32_t number, const char16_t* extension) const {
  return m_folder + u"\\" + HexName(number) + extension;
}
std::u16string CQuarantine::RecordPath(uint32_t number) const { return EntryPath(number, u".kvq"); }
std::u16string CQuarantine::StoredPath(uint32_t number) const { return EntryPath(number, u".kvd"); }

bool CQuarantine::ReadRecord(uint32_t number, QuarantineRecord& record, bool& opened) const {
  // One byte more than a record, so a file that is too long gives a count Decode can tell from a
  // whole record.
  uint8_t bytes[kQuarantineRecordSize + 1];
  unsigned read = 0;
  CIOFile file;
  // `opened` lets Restore tell a record that cannot be opened from one that is damaged.
  opened = file.Open(RecordPath(number), u"rb");
  if (opened) {
    read = file.Read(bytes, 1, sizeof bytes);
    file.Close();
  }
  // The number inside must match the file's name, so a record copied or renamed to another number
  // is not accepted.
  return record.Decode(bytes, read) && record.number == number;
}

// Lists the record files first and then opens each pair. Damaged entries stay in the list, so they
// count towards the space used and can be dropped. `verify` reads every stored byte to compare the
// CRC; Take leaves it off, needing only numbers and sizes.
std::vector<QuarantineEntry> CQuarantine::ReadEntries(bool verify) const {
  std::vector<QuarantineEntry> entries;
  h::FindData found;
  if (auto finder = h::FileFinder::First(m_folder + u"\\*.kvq", found)) {
    do {
      QuarantineEntry entry;
      if ((found.attributes & h::kAttrDirectory) == 0 && NumberOf(found.name, u".kvq", entry.number)) {
        entry.bytes = found.sizeLow;
        entries.push_back(entry);
      }
    } while (finder->Next(found));
  }
  for (QuarantineEntry& entry : entries) {
    bool opened = false;
    entry.damaged = !ReadRecord(entry.number, entry.record, opened);
    CIOFile stored;
    int32_t length = -1;
    if (stored.Open(StoredPath(entry.number), u"rb")) {
      // When the stored file cannot be opened the length stays -1, which adds no bytes and fails
      // the size comparison below.
      length = stored.GetLength();
      stored.Close();
    }
    if (length > 0) entry.bytes += static_cast<uint64_t>(length);
    if (entry.damaged) continue;
    uint32_t crc = 0;
    if (length != static_cast<int32_t>(entry.record.size) ||
        (verify && (!SumStored(StoredPath(entry.number), entry.record.size, crc) || crc != entry.record.crc))) {
      entry.damaged = true;
    }
  }
  // Newest first: Take gets the highest number from the front and the oldest entry from the back.
  std::sort(entries.begin(), entries.end(),
            [](const QuarantineEntry& a, const QuarantineEntry& b) { return a.number > b.number; });
  return entries;
}

void CQuarantine::DropLeftovers() const {
  // The names are collected before anything is deleted, so the folder does not change under the
  // search.
  std::vector<std::u16string> names;
  h::FindData found;
  if (auto finder = h::FileFinder::First(m_folder + u"\\*.*", found)) {
    do {
      if ((found.attributes & h::kAttrDirectory) == 0) names.push_back(found.name);
    } while (finder->Next(found));
  }
  for (const std::u16string& name : names) {
    uint32_t number = 0;
    // Take calls this while holding the lock, so a .tmp or .rst found here belongs to no take or
    // restore still running.
    bool leftover = NumberOf(name, u".tmp", number) || NumberOf(name, u".rst", number);
    // A stored file whose record was never written (or was deleted first).
    if (NumberOf(name, u".kvd", number)) leftover = h::GetFileAttributes(RecordPath(number)) == h::kInvalidAttributes;
    if (leftover) h::DeleteFile(m_folder + u"\\" + name);
  }
}

// Copies, masks and stores the file before deleting the original. The failures before that
// deletion leave the original where it was and remove the copy made so far.
QuarantineOutcome CQuarantine::Take(std::u16string_view path, const h::FileId& id, std::u16string_view virusName,
                                    uint64_t limit) {
  QuarantineOutcome out;
  auto fail = [&out](QuarantineTake result, uint32_t error) {
    out.result = result;
    out.error = error;
    return out;
  };
  const uint32_t attributes = h::GetFileAttributes(path);
  if (attributes == h::kInvalidAttributes) return fail(QuarantineTake::kNotSame, h::GetLastError());
  // A read-only file cannot be removed, so it is not copied either.
  if ((attributes & h::kAttrReadOnly) != 0) return fail(QuarantineTake::kNotTaken, h::kErrorAccessDenied);
  // Not even an empty file would fit, so this is settled without waiting for the lock.
  if (limit < kQuarantineRecordSize) return fail(QuarantineTake::kTooLarge, 0);
  std::unique_ptr<h::NamedMutex> lock = Claim();
  if (!lock) return fail(QuarantineTake::kNotTaken, h::GetLastError());
  if (h::GetFileAttributes(m_folder) == h::kInvalidAttributes && !h::CreateDirectory(m_folder))
    return fail(QuarantineTake::kNotTaken, h::GetLastError());
  // Must come before the number is chosen: a stray .kvd has no record, so ReadEntries would not
  // see that its number is in use.
  DropLeftovers();
  std::vector<QuarantineEntry> entries = ReadEntries(false);
  // One above the highest present: entries 1, 2 and 5 give 6. Gaps are not filled, but once 5 is
  // deleted the next number is 3.
  const uint32_t number = entries.empty() ? 1 : entries.front().number + 1;

  // The copy is masked in place before it takes the name of a stored file.
  const std::u16string temporary = EntryPath(number, u".tmp");
  if (!h::CopyFileIfSame(path, id, temporary, true)) {
    const uint32_t error = h::GetLastError();
    h::DeleteFile(temporary);
    return fail(IsGone(error) ? QuarantineTake::kNotSame : QuarantineTake::kNotTaken, error);
  }
  uint32_t crc = 0;
  uint64_t size = 0;
  if (!MaskInPlace(temporary, true, crc, size)) {
    const uint32_t error = h::GetLastError();
    h::DeleteFile(temporary);
    return fail(QuarantineTake::kNotTaken, error);
  }
  // The size is the one counted while masking the copy, so it matches the stored bytes even if the
  // original has changed since.
  const uint64_t needed = size + kQuarantineRecordSize;
  // Tested before any entry is dropped, so a file that can never fit does not empty the quarantine
  // for nothing.
  if (needed > limit) {
    h::DeleteFile(temporary);
    return fail(QuarantineTake::kTooLarge, 0);
  }
  uint64_t total = 0;
  for (const QuarantineEntry& entry : entries) total += entry.bytes;
  // The oldest go first.
  while (total + needed > limit && !entries.empty()) {
    // With a limit of 100, entries of 60 (oldest) and 30, and 40 needed, the first goes and 30 +
    // 40 fits. As `needed` alone is within the limit, the loop ends at the latest when no entries
    // are left.
    QuarantineEntry oldest = entries.back();
    entries.pop_back();
    h::DeleteFile(RecordPath(oldest.number));
    h::DeleteFile(StoredPath(oldest.number));
    total -= std::min(total, oldest.bytes);
    // Handed back to the caller, also when a later step fails, because `fail` returns this same
    // outcome.
    out.dropped.push_back(std::move(oldest));
  }

  QuarantineRecord record;
  record.number = number;
  record.attributes = attributes & kKeptAttributes;
  const h::LocalTime now = h::GetLocalTime();
  record.time = {now.year, static_cast<uint8_t>(now.month), static_cast<uint8_t>(now.day),
                 static_cast<uint8_t>(now.hour), static_cast<uint8_t>(now.minute), static_cast<uint8_t>(now.second)};
  record.size = static_cast<uint32_t>(size);
  record.crc = crc;
  record.originalPath = path;
  // A long virus name is cut to fit.
  record.virusName = virusName.substr(0, kQuarantineNameUnits - 1);
  uint8_t bytes[kQuarantineRecordSize];
  if (!record.Encode(bytes)) {
    h::DeleteFile(temporary);
    return fail(QuarantineTake::kNotTaken, h::kErrorFilenameTooLong);
  }
  // The stored file gets its name before the record is written. If the run stops between the two,
  // a .kvd without a record remains, which DropLeftovers recognises.
  if (!h::MoveFile(temporary, StoredPath(number))) {
    const uint32_t error = h::GetLastError();
    h::DeleteFile(temporary);
    return fail(QuarantineTake::kNotTaken, error);
  }
  if (!h::WriteFileAtomic(RecordPath(number), bytes, sizeof bytes)) {
    const uint32_t error = h::GetLastError();
    h::DeleteFile(StoredPath(number));
    return fail(QuarantineTake::kNotTaken, error);
  }
  // Last, once the pair is complete, and only if the path still leads to the file that was copied.
  // If it fails the pair is removed, so no entry stands for a file that was not taken away.
  if (!h::DeleteFileIfSame(path, id)) {
    const uint32_t error = h::GetLastError();
    h::DeleteFile(RecordPath(number));
    h::DeleteFile(StoredPath(number));
    return fail(IsGone(error) ? QuarantineTake::kNotSame : QuarantineTake::kNotTaken, error);
  }
  out.result = QuarantineTake::kTaken;
  out.number = number;
  return out;
}

std::vector<QuarantineEntry> CQuarantine::List() const {
  // Without the lock (held too long elsewhere) the list may show an entry that is just
  // being removed as damaged; it is read all the same.
  std::unique_ptr<h::NamedMutex> lock = Claim();
  // The full check, so a stored file of the right length but with changed bytes is shown as
  // damaged.
  return ReadEntries(true);
}

QuarantineRestore CQuarantine::Restore(uint32_t number, bool replace) {
  std::unique_ptr<h::NamedMutex> lock = Claim();
  if (!lock) return QuarantineRestore::kFailed;
  QuarantineRecord record;
  bool opened = false;
  if (!ReadRecord(number, record, opened)) return opened ? QuarantineRestore::kDamaged : QuarantineRestore::kFailed;

  // The original bytes are made beside the stored ones and checked before they go back.
  const std::u16string restoring = EntryPath(number, u".rst");
  h::DeleteFile(restoring);
  if (h::GetFileAttributes(StoredPath(number)) == h::kInvalidAttributes) return QuarantineRestore::kDamaged;
  // The work is done on a copy, so the stored file stays masked and whole, and a failed restore
  // can be tried again.
  if (!h::CopyFile(StoredPath(number), restoring, false)) return QuarantineRestore::kFailed;
  uint32_t crc = 0;
  uint64_t size = 0;
  if (!MaskInPlace(restoring, false, crc, size)) {
    h::DeleteFile(restoring);
    return QuarantineRestore::kFailed;
  }
  // Both must match the record before the target is touched; a file already there is not given up
  // for damaged bytes.
  if (size != record.size || crc != record.crc) {
    h::DeleteFile(restoring);
    return QuarantineRestore::kDamaged;
  }
  auto failed = [&restoring](QuarantineRestore result) {
    h::DeleteFile(restoring);
    return result;
  };
  const std::u16string& target = record.originalPath;
  const uint32_t there = h::GetFileAttributes(target);
  // A folder at the target is never replaced: with `replace` it is a failure, without it the
  // result is kExists, as for a file.
  if (there != h::kInvalidAttributes && (!replace || (there & h::kAttrDirectory) != 0))
    return failed(replace ? QuarantineRestore::kFailed : QuarantineRestore::kExists);
  if (!MakeFolders(FolderOf(target))) return failed(QuarantineRestore::kFailed);
  h::FileId id;
  // The identity is noted before the move, so it is already known when the file appears under its
  // original name.
  if (!h::GetFileId(restoring, id) || !NoteRestoring(id)) return failed(QuarantineRestore::kFailed);
  if (there != h::kInvalidAttributes) {
    // The user chose to replace it, a read-only file too.
    h::SetFileAttributes(target, h::kAttrNormal);
    if (!h::DeleteFile(target)) return failed(QuarantineRestore::kFailed);
  }
  if (!h::MoveFile(restoring, target)) {
    const uint32_t error = h::GetLastError();
    // Something may have been created at the target since the check above, so this is reported
    // like a file found there at first.
    if (error == h::kErrorAlreadyExists) return failed(QuarantineRestore::kExists);
    // Only a move between volumes falls back to copying. The copy is a new file, so CopyAcross
    // puts its identity in `id` for the note below.
    if (error != h::kErrorNotSameDevice || !CopyAcross(restoring, target, number, id))
      return failed(QuarantineRestore::kFailed);
    h::DeleteFile(restoring);
  }
  // A record without attribute bits is restored as kAttrNormal.
  h::SetFileAttributes(target, record.attributes == 0 ? h::kAttrNormal : record.attributes);
  h::FindData found;
  // The change time is read after the attributes are set, so that step is already behind it; 0 is
  // noted when the file cannot be found.
  NoteRestored(id, h::FileFinder::First(target, found) != nullptr ? found.changeTime : 0);
  // The entry goes only after the file is back in place, so every failure above leaves it listed.
  h::DeleteFile(RecordPath(number));
  h::DeleteFile(StoredPath(number));
  return QuarantineRestore::kRestored;
}

bool CQuarantine::Delete(uint32_t number) {
  std::unique_ptr<h::NamedMutex> lock = Claim();
  if (!lock) return false;
  // The record first: a stored file left without it is a leftover the next take removes.
  h::DeleteFile(RecordPath(number));
  h::DeleteFile(StoredPath(number));
  // Success is judged by what is left, not by the deletions' results, so a number that has no
  // files also gives true.
  return h::GetFileAttributes(RecordPath(number)) == h::kInvalidAttributes &&
         h::GetFileAttributes(StoredPath(number)) == h::kInvalidAttributes;
}
