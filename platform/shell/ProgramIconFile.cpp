// Finding the icon record in a program file's section table.
#include "ProgramIconFile.h"

#include <elf.h>

#include <bit>
#include <cstring>

#include "handset/FileStore.h"
#include "handset/ProgramIcon.h"

namespace handset::shell {

namespace {

static_assert(std::endian::native == std::endian::little, "the records and the ELF files read are little-endian");

// A copy of the T at `offset` of `bytes`; false when it does not lie wholly inside.
template <class T>
bool ReadAt(std::span<const uint8_t> bytes, uint64_t offset, T* out) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(out, bytes.data() + offset, sizeof(T));
  return true;
}

bool SectionHeader(std::span<const uint8_t> image, const Elf64_Ehdr& header, uint64_t index, Elf64_Shdr* out) {
  return ReadAt(image, header.e_shoff + index * sizeof(Elf64_Shdr), out);
}

}  // namespace

std::optional<ProgramIcon> FindProgramIcon(std::span<const uint8_t> image) {
  Elf64_Ehdr header;
  if (!ReadAt(image, 0, &header)) return std::nullopt;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shoff == 0 ||
      header.e_shoff > image.size())
    return std::nullopt;
  // With very many sections the count and the names' index move into section 0.
  uint64_t count = header.e_shnum;
  uint64_t names = header.e_shstrndx;
  if (count == 0 || names == SHN_XINDEX) {
    Elf64_Shdr first;
    if (!SectionHeader(image, header, 0, &first)) return std::nullopt;
    if (count == 0) count = first.sh_size;
    if (names == SHN_XINDEX) names = first.sh_link;
  }
  // Every header must lie inside the file, which bounds the count by the file's size.
  if (count > (image.size() - header.e_shoff) / sizeof(Elf64_Shdr) || names >= count) return std::nullopt;
  Elf64_Shdr nameTable;
  if (!SectionHeader(image, header, names, &nameTable) || nameTable.sh_type == SHT_NOBITS ||
      nameTable.sh_offset > image.size() || nameTable.sh_size > image.size() - nameTable.sh_offset)
    return std::nullopt;
  std::span<const uint8_t> nameBytes = image.subspan(nameTable.sh_offset, nameTable.sh_size);
  const std::string_view wanted(kProgramIconSection, sizeof kProgramIconSection);  // with its zero

  std::optional<Elf64_Shdr> found;
  for (uint64_t i = 0; i < count; ++i) {
    Elf64_Shdr section;
    if (!SectionHeader(image, header, i, &section)) return std::nullopt;
    if (section.sh_name >= nameBytes.size() || nameBytes.size() - section.sh_name < wanted.size()) continue;
    if (std::memcmp(nameBytes.data() + section.sh_name, wanted.data(), wanted.size()) != 0) continue;
    if (found) return std::nullopt;  // two sections of that name: no one icon
    found = section;
  }
  if (!found || found->sh_type == SHT_NOBITS || found->sh_size != sizeof(ProgramIconRecord)) return std::nullopt;
  ProgramIconRecord record;
  if (!ReadAt(image, found->sh_offset, &record)) return std::nullopt;
  if (std::memcmp(record.magic, kProgramIconMagic, sizeof record.magic) != 0 || record.nameLength == 0 ||
      record.nameLength > kMaxProgramIconName)
    return std::nullopt;
  ProgramIcon icon;
  icon.pictureId = record.pictureId;
  icon.width = record.width;
  icon.height = record.height;
  icon.file.assign(record.name, record.nameLength);
  if (icon.file.find(u'\0') != std::u16string::npos) return std::nullopt;
  return icon;
}

std::optional<ProgramIcon> ReadProgramIcon(std::u16string_view programPath) {
  auto stream = Stream::Open(programPath, u"rb");
  if (!stream) return std::nullopt;
  auto mapping = stream->Map();
  if (!mapping || mapping->Size() > kMaxProgramFile) return std::nullopt;
  return FindProgramIcon({mapping->Data(), mapping->Size()});
}

}  // namespace handset::shell
