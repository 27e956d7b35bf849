// The folder walk over the file store's enumeration.
#include "FolderWalk.h"

#include <string>

#include "ScanFlags.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Thread.h"

namespace {

// Walks `path`, whose attributes are already known: the enumeration reports them for each
// entry, so the walk asks the file store for them only at its starting point.
void Walk(std::u16string_view path, uint32_t attributes, unsigned depth, const ScanFlags& flags,
          IWalkSink& sink) {
  while (flags.pause && !flags.stop) handset::Sleep(300);

  if (attributes != handset::kInvalidAttributes && (attributes & handset::kAttrDevice) != 0) {
    if (!flags.stop) sink.OnSpecial(path);
    return;
  }
  if ((attributes & handset::kAttrDirectory) == 0) {
    if (!flags.stop) sink.OnObject(path);
    return;
  }
  std::u16string pattern(path);
  pattern += u"\\*.*";
  if (pattern.size() >= handset::kMaxPath && attributes != handset::kInvalidAttributes) {
    sink.OnTooLong(path);
    return;
  }
  if (!sink.OnFolder(path, depth)) return;
  handset::FindData entry;
  std::unique_ptr<handset::FileFinder> finder = handset::FileFinder::First(pattern, entry, handset::FindDetail::kKindOnly);
  if (!finder) {
    // An empty folder lists nothing; a missing start (every attribute bit) is no folder.
    uint32_t error = handset::GetLastError();
    if (error != handset::kErrorNoMoreFiles && attributes != handset::kInvalidAttributes)
      sink.OnUnlisted(path, error);
    return;
  }
  std::u16string child;
  for (;;) {
    if (entry.name != u"." && entry.name != u".." &&
        (entry.attributes & handset::kAttrReparsePoint) == 0) {
      child.assign(path);
      child += u'\\';
      child += entry.name;
      if (child.size() >= handset::kMaxPath) {
        sink.OnTooLong(child);
      } else {
        Walk(child, entry.attributes, depth + 1, flags, sink);
      }
    }
    if (flags.stop || !finder->Next(entry)) break;
  }
}

}  // namespace

void WalkFolder(std::u16string_view path, const ScanFlags& flags, IWalkSink& sink) {
  Walk(path, handset::GetFileAttributes(path), 0, flags, sink);
}
