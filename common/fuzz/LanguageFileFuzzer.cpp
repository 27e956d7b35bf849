// Fuzzes the language file reader, its lookups and the formatting of looked-up texts, and
// their reading back.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "LanguageFormat.h"
#include "LanguageTable.h"
#include "handset/Text.h"

namespace {

// The one file each input is written to; removed when the fuzzer exits.
struct FuzzFileHolder {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("langfuzz-" + std::to_string(std::random_device{}()) + ".dat");
  ~FuzzFileHolder() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

const std::filesystem::path& FuzzFile() {
  static const FuzzFileHolder holder;
  return holder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(FuzzFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::u16string path = handset::Utf8ToUtf16(FuzzFile().string());
  LanguageTable table;
  for (const char16_t* section : {u"s", u"kivce"}) {
    if (!table.Load(path.c_str(), section)) continue;
    // Keys taken from the stored lines themselves reach the matching paths.
    for (const LanguageLine* line = table.FirstLine(); line != nullptr; line = line->next) {
      std::u16string key(line->text);
      key = key.substr(0, key.find(u'='));
      const char16_t* value = Lookup(&table, section, key.c_str(), u"%d %s");
      if (handset::StrLen(value) >= kLanguageResultUnits) __builtin_trap();
      const std::u16string shown = FormatLanguageText(value, u"%d %s", {42, u"text"});
      char16_t cut[16];
      FormatLanguageText(cut, sizeof cut / sizeof cut[0], value, u"%s %s %s", {u"a", u"b", u"c"});
      // A text read back into its fields, as the histories read log entries, with the value
      // as the format and as the text; a match never has more fields than the format's %s.
      const std::u16string format(value);
      for (const std::u16string& text : {shown, std::u16string(line->text)}) {
        auto fields = MatchLanguageText(format.c_str(), u"%s,%s", text);
        if (fields && fields->size() > 2 && fields->size() > format.size()) __builtin_trap();
        MatchFormattedText(format, text);
      }
    }
    Lookup(&table, section, u"k", u"d");
  }
  return 0;
}
