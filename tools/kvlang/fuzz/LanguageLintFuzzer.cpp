// Fuzzes kvlang lint over arbitrary language files.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "LanguageLint.h"
#include "handset/Text.h"

namespace {

// The one file each input is written to; removed when the fuzzer exits.
struct FuzzFileHolder {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("lintfuzz-" + std::to_string(std::random_device{}()) + ".dat");
  ~FuzzFileHolder() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FuzzFileHolder holder;
  const std::filesystem::path& file = holder.path;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto stream = handset::Stream::Open(handset::Utf8ToUtf16(file.string()), u"rb");
  if (stream) LintLanguageFile(*stream);
  return 0;
}
