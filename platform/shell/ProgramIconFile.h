// Reading a program's own icon (handset/ProgramIcon.h) out of its program file, an ELF
// object, without running or loading it.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace handset::shell {

struct ProgramIcon {
  int32_t pictureId = 0;
  int width = 0;
  int height = 0;
  std::u16string file;  // relative to the program's folder
};

// The icon record of a program file's bytes: the one section ".handset.icon" of a 64-bit
// little-endian ELF file, holding exactly one whole record whose name is 1 to 128 units
// long and has no zero in it. Nullopt when the bytes are no such file or hold no record.
std::optional<ProgramIcon> FindProgramIcon(std::span<const uint8_t> image);

// The icon of the program file at a device path; nullopt when it cannot be read or has
// none. Files larger than kMaxProgramFile are not read.
inline constexpr uint64_t kMaxProgramFile = 512ull * 1024 * 1024;
std::optional<ProgramIcon> ReadProgramIcon(std::u16string_view programPath);

}  // namespace handset::shell
