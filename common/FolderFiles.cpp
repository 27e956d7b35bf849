// Listing the files of a folder.
#include "FolderFiles.h"

#include "handset/FileStore.h"

std::vector<std::u16string> FileNamesIn(std::u16string_view folder) {
  std::u16string pattern(folder);
  pattern += u"\\*";
  std::vector<std::u16string> names;
  handset::FindData found;
  if (auto finder = handset::FileFinder::First(pattern, found)) {
    // First has already filled `found` with the first entry, so the body runs before Next is
    // asked; a plain while loop would lose that entry.
    do {
      if ((found.attributes & handset::kAttrDirectory) == 0) names.push_back(found.name);
    } while (finder->Next(found));
  }
  return names;
}
