// The handset's file store: device paths, buffered streams and the folder operations.
//
// Device paths are UTF-16 with backslashes. On a device, "\A\B" is <device>/store/A/B;
// names resolve without regard to letter case (exact match first), ".." never climbs
// above the store, and symbolic links are never followed out of it. "\Storage Card"
// maps to the inserted card's host folder. Outside a device a path is a host path and
// both "\" and "/" separate.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

namespace handset {

constexpr size_t kMaxPath = 260;  // characters including the terminator

// File attribute bits as the handset numbers them.
// A read-only file is the store's own rule, for every user alike: it does not open for
// writing (nor truncate), is not replaced by CopyFile or WriteFileAtomic and is not
// deleted (access denied); it still opens for reading and can be renamed.
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrSystem = 0x04;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrDevice = 0x40;  // a FIFO, socket or device node of the host: never opened
constexpr uint32_t kAttrNormal = 0x80;
constexpr uint32_t kAttrTemporary = 0x100;
constexpr uint32_t kAttrReparsePoint = 0x400;  // a symbolic link, reported as what it is
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFF;

// What names one file of the host whatever path reaches it: the volume it lies on, its
// number there and when it was made (0 where the host does not say). An identity taken
// from an open file stays that file's even when its name is given to another file later.
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  uint64_t birth = 0;
  bool known = false;
  // True only when both are known and name the same file.
  bool SameAs(const FileId& other) const {
    return known && other.known && volume == other.volume && index == other.index && birth == other.birth;
  }
};

// A read-only view of a whole file, mapped into memory instead of copied: pages are read
// from the file as they are first touched and are shared with the host's file cache.
// The view stays valid (showing the file as it was mapped) until the mapping is destroyed.
class FileMapping {
 public:
  ~FileMapping();
  FileMapping(const FileMapping&) = delete;
  FileMapping& operator=(const FileMapping&) = delete;
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  friend class Stream;
  FileMapping(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  const uint8_t* data_;
  size_t size_;
};

// A buffered byte stream opened with the stream library's mode strings ("r", "rb",
// "wb", "r+b", "a+b", "w+b", ...). Byte-exact in every mode. Offsets are 32-bit as on
// the handset. Only regular files open, and opening never waits on a special file.
class Stream {
 public:
  // nullptr (last error set) when the file cannot be opened or the mode is not valid.
  static std::unique_ptr<Stream> Open(std::u16string_view path, std::u16string_view mode);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  size_t Read(void* buffer, size_t size, size_t count);
  size_t Write(const void* buffer, size_t size, size_t count);
  // origin: 0 from start, 1 from current position, 2 from end. Before the start fails.
  bool Seek(int32_t offset, int origin);
  int32_t Tell();
  bool Flush();
  bool IsEof();
  int GetError();
  int GetChar();         // -1 at end
  int PutChar(int c);    // the character written, or -1
  // The file this stream reads and writes (unknown when the host cannot say).
  FileId Id() const;
  // Closes the stream; false when the close (its final flush) failed. Idempotent.
  bool Close();
  // The whole file mapped for reading, independent of the stream from then on (it may be
  // closed); nullptr (last error set) when the stream cannot read, the file is empty or
  // the host cannot map it, or the read fails on purpose (the read fault hook).
  std::unique_ptr<FileMapping> Map();

 private:
  struct Impl;
  explicit Stream(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Attributes of a path; kInvalidAttributes when it does not exist.
uint32_t GetFileAttributes(std::u16string_view path);
// Only "normal" (kAttrNormal) and the read-only bit are kept by the store.
bool SetFileAttributes(std::u16string_view path, uint32_t attributes);

bool DeleteFile(std::u16string_view path);         // a link: the link itself
// Deletes the file `path` names only while it is still the file `id` (taken from the stream
// that read it), so a name that was given to another file meanwhile, or that leads through
// a link put in its place, loses nothing. A file of the folder this thread enumerates or
// holds with a FolderScope is reached relative to that folder, never through a link; any
// other by its folder as the path resolves, its last component never followed. Deletion
// rules as DeleteFile's. False (kErrorFileInvalid) when the name holds another file now.
bool DeleteFileIfSame(std::u16string_view path, const FileId& id);
// Copies the file `from` names to `to` only while it is still the file `id`, reached as
// DeleteFileIfSame reaches it and read from the file opened there (never through a link):
// through a temporary file in the target's folder renamed over the target, the copy
// runnable when the source was. failIfExists refuses a target that is there (also one made
// while the copy was written). False (kErrorFileInvalid) when the name holds another file.
bool CopyFileIfSame(std::u16string_view from, const FileId& id, std::u16string_view to, bool failIfExists);
// Moves the file `from` names to `to` (which must not exist) only while it is still the
// file `id`, reached as DeleteFileIfSame reaches it; the file keeps its identity. False with
// kErrorNotSameDevice when the two lie on different volumes (the caller copies instead),
// kErrorFileInvalid when the name holds another file, kErrorAlreadyExists for a target.
bool MoveFileIfSame(std::u16string_view from, const FileId& id, std::u16string_view to);
// The identity of the entry `path` names (a link: the link itself), reached as
// DeleteFileIfSame reaches it; the folder this thread enumerates or holds is its own.
bool GetFileId(std::u16string_view path, FileId& id);
bool CreateDirectory(std::u16string_view path);    // false if it exists (kErrorAlreadyExists)
bool RemoveDirectory(std::u16string_view path);    // false unless empty
bool MoveFile(std::u16string_view from, std::u16string_view to);  // fails if `to` exists
// Copies through a temporary file in the target's folder renamed over the target, so a
// reader never sees a torn file. failIfExists refuses an existing target.
bool CopyFile(std::u16string_view from, std::u16string_view to, bool failIfExists);
// Writes a whole file atomically (temporary file in the same folder, then rename).
bool WriteFileAtomic(std::u16string_view path, const void* data, size_t size);

struct FindData {
  uint32_t attributes = 0;
  uint32_t sizeLow = 0;
  std::u16string name;  // entry name only
  // When the entry last changed (written, made, renamed, moved in or its attributes set)
  // as a file time, 100-ns intervals since 1601 (UTC); 0 with FindDetail::kKindOnly.
  uint64_t changeTime = 0;
};

// What an enumeration reports of each entry: everything, or only its kind (the folder
// and reparse-point bits, else kAttrArchive; no read-only bit, sizeLow and changeTime 0),
// which the listing itself tells on most file systems and so costs no query per entry.
enum class FindDetail { kFull, kKindOnly };

// Enumeration of a folder with a pattern ("\A\B\*.*", "*.exe"). The entries "." and
// ".." are never reported. A symbolic link is reported with kAttrReparsePoint and is
// never entered. While a finder lives, the files of its folder that its thread opens by
// "folder\name" are opened relative to the folder it holds open, and a finder its thread
// starts on "folder\name\mask" lists that entry relative to it and never through a link:
// a folder swapped for a link after it was listed is not entered (kErrorAccessDenied), so
// a walk stays inside the tree it started in. A finder on the held folder itself lists
// the folder held, wherever its path leads now.
class FileFinder {
 public:
  // nullptr when nothing matches (kErrorFileNotFound / kErrorNoMoreFiles) or the folder
  // does not exist (kErrorPathNotFound); otherwise the first entry is in `first`.
  static std::unique_ptr<FileFinder> First(std::u16string_view pattern, FindData& first,
                                           FindDetail detail = FindDetail::kFull);
  // false with last error kErrorNoMoreFiles (18) after the last entry.
  bool Next(FindData& next);
  ~FileFinder();

 private:
  struct Impl;
  explicit FileFinder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// An exclusive lock on a folder, which the processes that change one file of it take in
// turn, so that a read, a change and the rewrite of that file by one of them never meet
// another's. Advisory: it keeps out only those who take it too, and nothing in the folder
// changes. Held until destroyed; a process that dies drops it.
class FolderLock {
 public:
  // Waits at most `timeoutMs` for the lock. nullptr when the folder cannot be opened
  // (its error) or the wait ran out (kErrorTimeout).
  static std::unique_ptr<FolderLock> Acquire(std::u16string_view folder, uint32_t timeoutMs);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  explicit FolderLock(int descriptor);
  int descriptor_;
};

// Holds a folder open on this thread for as long as it lives, so that the files of that
// folder the thread opens as "folder\name" are opened (and listed and removed) relative to
// it, as while a FileFinder enumerates it: for a thread that opens many files of one
// folder it already knows. A folder that cannot be opened changes nothing (files open by
// their whole path).
class FolderScope {
 public:
  explicit FolderScope(std::u16string_view folder);
  ~FolderScope();
  // The folder held (unknown when none is), for a caller that must know that it is still
  // the folder it listed earlier.
  FileId Id() const;
  FolderScope(const FolderScope&) = delete;
  FolderScope& operator=(const FolderScope&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace handset

#pragma GCC visibility pop
