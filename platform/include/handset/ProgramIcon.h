// A program's own icon: one picture of its resources that the program file declares, so
// that the shell can show it in the start menu without running the program.
//
// A program names it once, beside its picture table:
//   constexpr PictureResource kPictures[] = {{105, u"callwarden105.png", 16, 16}, ...};
//   HANDSET_PROGRAM_ICON(kPictures, 105);
// The declaration is a record in the section ".handset.icon" of the program file, built
// while compiling from the picture table (an identifier that is not in the table does not
// compile). Its layout, all integers little-endian:
//
//   OFFSET  SIZE  DESCRIPTION
//        0     8  "HSICON1" and a zero byte
//        8     4  the picture's resource identifier
//       12     2  its width in pixels
//       14     2  its height in pixels
//       16     2  the length of its file name in UTF-16 units, 1 to 128
//       18   256  the file name, UTF-16, relative to the program's folder ("pictures\175.svg"),
//                 zeros after it
//      274     2  zero
//
// A program file holds at most one such record; one with none, or with more, has no icon.
#pragma once
#include <cstddef>
#include <cstdint>

#include "handset/Resources.h"

#pragma GCC visibility push(default)

namespace handset {

inline constexpr char kProgramIconSection[] = ".handset.icon";
inline constexpr char kProgramIconMagic[8] = {'H', 'S', 'I', 'C', 'O', 'N', '1', '\0'};
inline constexpr size_t kMaxProgramIconName = 128;

struct ProgramIconRecord {
  char magic[8];
  int32_t pictureId;
  uint16_t width;
  uint16_t height;
  uint16_t nameLength;
  char16_t name[kMaxProgramIconName];
  uint16_t reserved;
};
static_assert(sizeof(ProgramIconRecord) == 276, "the record's layout is the file's");
static_assert(offsetof(ProgramIconRecord, name) == 18, "the record's layout is the file's");

// Never defined: reaching one while compiling stops the build with its name.
void ProgramIconIsNotAmongThePictures();
void ProgramIconNameIsEmptyOrLongerThan128();

// The record of picture `id` of a program's picture table.
template <size_t N>
consteval ProgramIconRecord ProgramIconOf(const PictureResource (&pictures)[N], int id) {
  for (const PictureResource& p : pictures) {
    if (p.id != id) continue;
    if (p.file.empty() || p.file.size() > kMaxProgramIconName) ProgramIconNameIsEmptyOrLongerThan128();
    ProgramIconRecord r{};
    for (size_t i = 0; i < sizeof r.magic; ++i) r.magic[i] = kProgramIconMagic[i];
    r.pictureId = id;
    r.width = static_cast<uint16_t>(p.width);
    r.height = static_cast<uint16_t>(p.height);
    r.nameLength = static_cast<uint16_t>(p.file.size());
    for (size_t i = 0; i < p.file.size(); ++i) r.name[i] = p.file[i];
    return r;
  }
  ProgramIconIsNotAmongThePictures();
  return {};
}

}  // namespace handset

#pragma GCC visibility pop

// Declares picture `id` of the table `pictures` as the program's icon. Once per program,
// at namespace scope of its resources.
#define HANDSET_PROGRAM_ICON(pictures, id)                                                          \
  [[gnu::used, gnu::section(".handset.icon")]] constexpr ::handset::ProgramIconRecord kHandsetProgramIcon = \
      ::handset::ProgramIconOf(pictures, id)
