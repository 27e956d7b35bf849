// Writing the journal step by step, and rolling back or finishing one by its lines.
#include "InstallJournal.h"

#include <utility>

#include "InstallRecord.h"
#include "PackageManifest.h"
#include "handset/Errors.h"
#include "handset/FaultPoints.h"
#include "handset/Json.h"
#include "handset/Text.h"

namespace handset::installer {

namespace {

// Logs each change of an installation before it is made and replays the log backwards to undo it.
// The change methods build a JSON line, Note flushes it and keeps it in lines_, and only then is
// the device touched. RollBack and Finish work from lines_ in memory, RecoverInterruptedInstalls
// from the same lines parsed back from disk; both ways share RollBackLines and DropBackups. The
// order is Begin, the changes, MarkComplete, then Finish, with RollBack as the way out before the
// mark.
constexpr std::u16string_view kJournalSuffix = u".journal";
// A journal is the installer's own file; one far larger than any is not read.
constexpr size_t kMaxJournalBytes = 256 * 1024 * 1024;

std::string T(std::u16string_view text) { return TerminalText(text); }

bool Exists(std::u16string_view path) { return GetFileAttributes(path) != kInvalidAttributes; }

// A name in `folder` that no entry has yet: the prefix and a number.
std::u16string FreeName(const std::u16string& folder, std::u16string_view prefix, uint32_t& counter) {
  // The counter moves on even when a name is taken, so no number is tried twice by one journal.
  for (;;) {
    std::u16string path = folder + u"\\" + std::u16string(prefix) + Utf8ToUtf16(std::to_string(counter++));
    if (!Exists(path)) return path;
  }
}

// Undoes one line; false when it could not, with the reason on `err`.
bool Undo(const JsonValue& line, FILE* err) {
  if (line.Has("file")) {
    std::u16string target = line["file"].AsText();
    std::u16string temp = line["temp"].AsText();
    std::u16string backup = line["backup"].AsText();
    // RemoveFile counts a missing file as removed, so a temp that was never written or is already
    // renamed does not fail the undo.
    bool ok = temp.empty() || RemoveFile(temp);
    if (!backup.empty()) {
      // Without the backup the old file was never moved: it is still the target.
      if (Exists(backup)) {
        // Reached with the target either missing (cut off between the two renames) or already the
        // new file; both end with the old file back. The && chain leaves the backup alone if the
        // target cannot be removed, and ok comes last so that an earlier failure does not skip the
        // restore.
        ok = RemoveFile(target) && MoveFile(backup, target) && ok;
        if (ok && line["readOnly"].AsBool()) SetFileAttributes(target, kAttrReadOnly);
      }
    } else {
      // No backup name means nothing stood at the target when the line was written, so undoing is
      // plain removal.
      ok = RemoveFile(target) && ok;
    }
    if (!ok) std::fprintf(err, "handset install: cannot roll back %s (%s)\n", T(target).c_str(), ErrorText(GetLastError()).c_str());
    return ok;
  }
  if (line.Has("folder")) {
    // A folder something else filled meanwhile stays.
    std::u16string folder = line["folder"].AsText();
    if (Exists(folder)) RemoveDirectory(folder);
    return true;
  }
  RegistryRoot root{};
  std::u16string key;
  if (line.Has("key")) {
    // KeyIsEmpty is also false for a key that cannot be opened, so a key never made, or already
    // deleted by an earlier pass, is passed over.
    if (SplitKeyText(line["key"].AsText(), root, key) && KeyIsEmpty(root, key)) DeleteRegistryKey(root, key);
    return true;
  }
  if (line.Has("value") && SplitKeyText(line["value"].AsText(), root, key)) {
    std::u16string name = line["name"].AsText();
    const JsonValue& old = line["old"];
    uint32_t result = 0;
    RegistryKey k;
    // A null "old" means the value did not exist: it is deleted, and a key that does not open or a
    // value already gone counts as undone.
    if (old.IsNull()) {
      if (RegistryKey::Open(root, key, k) == 0) {
        result = k.DeleteValue(name);
        if (result == kErrorFileNotFound) result = 0;
      }
    } else {
      std::optional<std::vector<uint8_t>> bytes = BytesOfHex(old["data"].AsString());
      // Data that is not valid hex becomes an error instead of a write, which makes Undo return
      // false and so keeps the journal.
      result = bytes ? RegistryKey::Create(root, key, k) : kErrorInvalidParameter;
      if (result == 0)
        result = k.SetValue(name, static_cast<uint32_t>(old["type"].AsInt()), bytes->data(),
                            static_cast<uint32_t>(bytes->size()));
    }
    if (result != 0)
      std::fprintf(err, "handset install: cannot roll back %s\\%s (%s)\n", T(line["value"].AsText()).c_str(),
                   T(name).c_str(), ErrorText(result).c_str());
    return result == 0;
  }
  // The "begin" and "done" lines end up here: they stand for no change on the device.
  return true;
}

bool IsComplete(const std::vector<JsonValue>& lines) {
  for (const JsonValue& line : lines) {
    if (line["done"].AsBool()) return true;
  }
  return false;
}

// Removes what a complete installation no longer needs: the files it replaced.
bool DropBackups(const std::vector<JsonValue>& lines) {
  bool ok = true;
  for (const JsonValue& line : lines) {
    if (!line.Has("file")) continue;
    for (const char* kind : {"temp", "backup"}) {
      std::u16string path = line[kind].AsText();
      if (!path.empty() && !RemoveFile(path)) ok = false;
    }
  }
  return ok;
}

bool RollBackLines(const std::vector<JsonValue>& lines, FILE* err) {
  bool ok = true;
  // Newest first, so files go before the folders that hold them and values before their keys. Undo
  // stands left of && so that it still runs for the remaining lines after one has failed.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) ok = Undo(*it, err) && ok;
  return ok;
}

// The lines of a journal file, up to the first that is not whole.
std::optional<std::vector<JsonValue>> ReadLines(std::u16string_view path) {
  std::unique_ptr<Stream> in = Stream::Open(path, u"rb");
  if (!in) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (size_t n; (n = in->Read(buffer, 1, sizeof buffer)) > 0;) {
    text.append(buffer, n);
    // Too large is reported like unreadable: the caller gets nullopt, undoes nothing and leaves
    // the journal in place.
    if (text.size() > kMaxJournalBytes) return std::nullopt;
  }
  if (in->GetError() != 0) return std::nullopt;
  std::vector<JsonValue> lines;
  // Only text closed by a newline counts. With {"begin":"a"}, a newline and then {"fol, the first
  // end is 13, from becomes 14, no further newline is found, and one line is returned.
  for (size_t from = 0; from < text.size();) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) break;  // cut off before its end: its change never began
    std::optional<JsonValue> line = JsonValue::Parse(std::string_view(text).substr(from, end - from));
    if (!line || !line->IsObject()) break;
    lines.push_back(std::move(*line));
    from = end + 1;
  }
  return lines;
}

// Deletes a journal, and the installer's folder with it when nothing else is kept there.
bool RemoveJournal(const std::u16string& path) {
  if (!DeleteFile(path)) return false;
  // The result is ignored on purpose of the call: RemoveDirectory refuses a folder that still
  // holds other entries, and that is no failure here.
  RemoveDirectory(kAppMgrFolder);
  return true;
}

}  // namespace

// RecoverInterruptedInstalls finds journals by the same folder and suffix and cuts the name back
// out, so the two must change together.
std::u16string JournalPath(std::u16string_view name) {
  return std::u16string(kAppMgrFolder) + u"\\" + std::u16string(name) + std::u16string(kJournalSuffix);
}

InstallJournal::InstallJournal(std::u16string name, std::u16string path, std::unique_ptr<Stream> stream)
    : name_(std::move(name)), path_(std::move(path)), stream_(std::move(stream)) {}

InstallJournal::~InstallJournal() = default;

std::unique_ptr<InstallJournal> InstallJournal::Begin(std::u16string_view name, std::string& error) {
  // A folder made here for a journal that cannot be written goes again: nothing changed.
  const bool madeFolder = !Exists(kAppMgrFolder);
  if (madeFolder && !CreateDirectory(kAppMgrFolder)) {
    error = "cannot make " + T(kAppMgrFolder) + " (" + ErrorText(GetLastError()) + ")";
    return nullptr;
  }
  std::u16string path = JournalPath(name);
  // Opening with "wb" empties an existing file, so a journal left under this name has to be
  // recovered before Begin is called.
  std::unique_ptr<Stream> stream = Stream::Open(path, u"wb");
  if (!stream) {
    error = "cannot write the journal " + T(path) + " (" + ErrorText(GetLastError()) + ")";
    if (madeFolder) RemoveDirectory(kAppMgrFolder);
    return nullptr;
  }
  std::unique_ptr<InstallJournal> journal(new InstallJournal(std::u16string(name), path, std::move(stream)));
  JsonValue begin = JsonValue::Object();
  begin["begin"] = JsonValue(name);
  if (!journal->Note(begin.Serialize())) {
    error = "cannot write the journal " + T(path);
    // The stream is closed first, since an open file may refuse to be deleted.
    journal->stream_.reset();
    DeleteFile(path);
    if (madeFolder) RemoveDirectory(kAppMgrFolder);
    return nullptr;
  }
  return journal;
}

// Every change method must stop when this returns false, because a change without its line on disk
// could not be undone after a cut-off. The flush is part of the result for the same reason.
bool InstallJournal::Note(const std::string& line) {
  std::string whole = line + "\n";
  bool ok = stream_ && stream_->Write(whole.data(), 1, whole.size()) == whole.size() && stream_->Flush();
  // Parsed back from the text, so that RollBack sees the same values a later run would read from
  // the file.
  if (ok) lines_.push_back(*JsonValue::Parse(line));
  // A test may end the installer here: the line is written, its change not yet begun.
  faults::Reached(faults::Point::kInstallerChange);
  return ok;
}

// Walks the path one prefix at a time, parents first: "\A\B" gives "\A" at i = 2 and "\A\B" at i =
// 4. Starting at 1 keeps the leading backslash from counting as a part of its own.
bool InstallJournal::MakeFolders(const std::u16string& folder, std::vector<std::u16string>* made) {
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != u'\\') continue;
    std::u16string part = folder.substr(0, i);
    uint32_t attributes = GetFileAttributes(part);
    if (attributes != kInvalidAttributes) {
      if ((attributes & kAttrDirectory) == 0) {
        // The attribute query succeeded, so the last error has to be set by hand for the caller to
        // have a reason.
        SetLastError(kErrorAlreadyExists);
        return false;
      }
      continue;
    }
    JsonValue line = JsonValue::Object();
    line["folder"] = JsonValue(part);
    if (!Note(line.Serialize())) {
      SetLastError(kErrorWriteFault);
      return false;
    }
    if (!CreateDirectory(part)) return false;
    if (made != nullptr) made->push_back(part);
  }
  return true;
}

// Same prefix walk as MakeFolders, but failures come back as error codes. For "A\B" with "A"
// present, only "A\B" gets a line, so a roll-back never considers keys that could already be
// opened.
uint32_t InstallJournal::MakeKeys(RegistryRoot root, const std::u16string& key, std::vector<std::u16string>* made) {
  for (size_t i = 1; i <= key.size(); ++i) {
    if (i < key.size() && key[i] != u'\\') continue;
    std::u16string part = key.substr(0, i);
    RegistryKey existing;
    if (RegistryKey::Open(root, part, existing) == 0) continue;
    JsonValue line = JsonValue::Object();
    line["key"] = JsonValue(KeyText(root, part));
    if (!Note(line.Serialize())) return kErrorWriteFault;
    RegistryKey created;
    if (uint32_t result = RegistryKey::Create(root, part, created); result != 0) return result;
    if (made != nullptr) made->push_back(KeyText(root, part));
  }
  return 0;
}

// The key should already exist through MakeKeys: Create below would make a missing one, but
// without a "key" line nothing would remove it on a roll-back.
uint32_t InstallJournal::SetValue(RegistryRoot root, const std::u16string& key, const std::u16string& name,
                                  uint32_t type, const void* data, uint32_t size) {
  // Has to be read before the write, which destroys the only copy of the old data.
  std::optional<ValueData> old = ReadValue(root, key, name);
  JsonValue line = JsonValue::Object();
  line["value"] = JsonValue(KeyText(root, key));
  line["name"] = JsonValue(name);
  if (old) {
    JsonValue was = JsonValue::Object();
    was["type"] = JsonValue(old->type);
    was["data"] = JsonValue(HexOf(old->bytes));
    line["old"] = std::move(was);
  } else {
    line["old"] = JsonValue(nullptr);
  }
  if (!Note(line.Serialize())) return kErrorWriteFault;
  RegistryKey k;
  uint32_t result = RegistryKey::Create(root, key, k);
  if (result == 0) result = k.SetValue(name, type, data, size);
  return result;
}

// Writes the new file completely, moves the old one aside, then renames the new one in. The target
// is missing only between the two renames, and the line noted beforehand names all three paths, so
// Undo can tell from the backup's existence how far it got.
bool InstallJournal::PlaceFile(const std::u16string& target, const FileSource& source, std::string& error) {
  uint32_t attributes = GetFileAttributes(target);
  if (attributes != kInvalidAttributes && (attributes & kAttrDirectory) != 0) {
    error = "a folder is in its place";
    return false;
  }
  const std::u16string folder = Parent(target);
  std::u16string temp = FreeName(folder, u".~inst", files_);
  // Both names draw on files_: with no name taken, replacing a first file uses .~inst0 and .~old1,
  // and the next file starts at .~inst2. Sharing the target's folder lets both moves be renames.
  std::u16string backup = attributes == kInvalidAttributes ? std::u16string() : FreeName(folder, u".~old", files_);
  const bool readOnly = attributes != kInvalidAttributes && (attributes & kAttrReadOnly) != 0;
  JsonValue line = JsonValue::Object();
  line["file"] = JsonValue(target);
  line["temp"] = JsonValue(temp);
  line["backup"] = JsonValue(backup);
  // The backup loses its read-only attribute before it is moved, so this mark is what lets Undo
  // set it again.
  if (readOnly) line["readOnly"] = JsonValue(true);
  if (!Note(line.Serialize())) {
    error = "cannot write the journal";
    return false;
  }
  auto fail = [&](std::string why) {
    error = std::move(why);
    RemoveFile(temp);
    return false;
  };
  // The new file is written whole beside the target before the target is touched.
  std::unique_ptr<Stream> out = Stream::Open(temp, u"wb");
  if (!out) return fail(ErrorText(GetLastError()));
  std::vector<char> buffer(65536);
  for (;;) {
    long n = source(buffer.data(), buffer.size());
    if (n < 0) {
      // Closed before fail deletes the temp file, which might not be possible while it is open.
      out.reset();
      return fail("the package file cannot be read");
    }
    if (n == 0) break;
    if (out->Write(buffer.data(), 1, static_cast<size_t>(n)) != static_cast<size_t>(n)) {
      // Saved at once, because closing the stream and removing the temp file can change the last
      // error.
      uint32_t code = GetLastError();
      out.reset();
      return fail(ErrorText(code));
    }
  }
  // Buffered bytes may reach the file only on closing, so a full device can show up here first;
  // the target is still untouched.
  if (!out->Close()) {
    uint32_t code = GetLastError();
    out.reset();
    return fail(ErrorText(code));
  }
  out.reset();
  if (!backup.empty()) {
    if (readOnly) SetFileAttributes(target, kAttrNormal);
    if (!MoveFile(target, backup)) {
      uint32_t code = GetLastError();
      if (readOnly) SetFileAttributes(target, kAttrReadOnly);
      return fail(ErrorText(code));
    }
  }
  if (!MoveFile(temp, target)) {
    uint32_t code = GetLastError();
    // The old file is already aside at this point and must return, or a failed call would leave no
    // file at the target.
    if (!backup.empty() && MoveFile(backup, target) && readOnly) SetFileAttributes(target, kAttrReadOnly);
    return fail(ErrorText(code));
  }
  return true;
}

// To be called after the record is written: once this line is in the file, recovery deletes the
// backups instead of restoring them.
bool InstallJournal::MarkComplete() {
  JsonValue done = JsonValue::Object();
  done["done"] = JsonValue(true);
  return Note(done.Serialize());
}

bool InstallJournal::Finish() {
  stream_.reset();
  // Backups go before the journal, since its lines are the only list of them. On failure the
  // journal stays, still marked complete, and the next recovery tries again.
  if (!DropBackups(lines_)) return false;
  return RemoveJournal(path_);
}

bool InstallJournal::RollBack(FILE*, FILE* err) {
  stream_.reset();
  // The journal is deleted only if every line was undone; otherwise it stays and recovery repeats
  // the whole roll-back.
  if (!RollBackLines(lines_, err)) return false;
  return RemoveJournal(path_);
}

bool RecoverInterruptedInstalls(FILE* out, FILE* err) {
  // The names are collected and the finder closed before any work, because RemoveJournal deletes
  // entries from the folder being listed. No journals at all gives true.
  std::vector<std::u16string> journals;
  FindData entry;
  std::unique_ptr<FileFinder> finder =
      FileFinder::First(std::u16string(kAppMgrFolder) + u"\\*" + std::u16string(kJournalSuffix), entry);
  for (bool more = finder != nullptr; more; more = finder->Next(entry)) {
    if ((entry.attributes & kAttrDirectory) == 0) journals.push_back(entry.name);
  }
  finder.reset();
  bool allOk = true;
  for (const std::u16string& file : journals) {
    std::u16string path = std::u16string(kAppMgrFolder) + u"\\" + file;
    // "Foo.journal" has 11 characters and the suffix 8, which leaves "Foo".
    std::u16string name = file.substr(0, file.size() - kJournalSuffix.size());
    std::optional<std::vector<JsonValue>> lines = ReadLines(path);
    if (!lines) {
      std::fprintf(err, "handset install: cannot read the journal %s (%s)\n", T(path).c_str(),
                   ErrorText(GetLastError()).c_str());
      allOk = false;
      // One bad journal does not hold up the others; it only turns the final result false.
      continue;
    }
    bool ok = IsComplete(*lines) ? DropBackups(*lines) : RollBackLines(*lines, err);
    if (ok && !IsComplete(*lines)) std::fprintf(out, "rolled back: the interrupted installation of %s\n", T(name).c_str());
    if (ok) ok = RemoveJournal(path);
    if (!ok) {
      std::fprintf(err, "handset install: the interrupted installation of %s could not be rolled back fully; "
                        "its journal %s stays for the next try\n", T(name).c_str(), T(path).c_str());
      allOk = false;
    }
  }
  return allOk;
}

}  // namespace handset::installer
