// The loaded section of the language file "muilng.dat" and the lookup of its texts.
#include "LanguageTable.h"

#include <cstddef>
#include <new>
#include <string>
#include <string_view>

#include "CLanguageLineReader.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

// A block of stored lines: its size, the block before it, then the lines and texts.
struct LanguageTable::Block {
  Block* older;
  size_t size;  // bytes after the header
};

namespace {
constexpr size_t kBlockSize = size_t{64} << 10;
constexpr size_t kAlign = alignof(LanguageLine);
size_t Aligned(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }
}  // namespace

std::unique_ptr<LanguageTable> LoadLanguageFile(const std::u16string& folder, const char16_t* section) {
  auto table = std::make_unique<LanguageTable>();
  const std::u16string path = folder + u"muilng.dat";
  if (!table->Load(path.c_str(), section)) return nullptr;
  return table;
}

LanguageTable::LanguageTable() = default;

LanguageTable::~LanguageTable() {
  Empty();
  if (m_file) m_file->Close();
}

void LanguageTable::Empty() {
  while (m_blocks != nullptr) {
    Block* older = m_blocks->older;
    ::operator delete(m_blocks, std::nothrow);
    m_blocks = older;
  }
  m_blockUsed = 0;
  m_first = m_last = nullptr;
}

void* LanguageTable::Take(size_t bytes) {
  bytes = Aligned(bytes);
  if (m_blocks == nullptr || m_blocks->size - m_blockUsed < bytes) {
    const size_t size = bytes > kBlockSize ? bytes : kBlockSize;
    auto* block = static_cast<Block*>(::operator new(Aligned(sizeof(Block)) + size, std::nothrow));
    if (block == nullptr) return nullptr;
    block->older = m_blocks;
    block->size = size;
    m_blocks = block;
    m_blockUsed = 0;
  }
  void* at = reinterpret_cast<char*>(m_blocks) + Aligned(sizeof(Block)) + m_blockUsed;
  m_blockUsed += bytes;
  return at;
}

bool LanguageTable::Append(uint16_t kind, const char16_t* text, size_t length) {
  void* room = Take(sizeof(LanguageLine) + (length + 1) * sizeof(char16_t));
  if (room == nullptr) return false;
  auto* line = new (room) LanguageLine;
  line->text = reinterpret_cast<char16_t*>(static_cast<char*>(room) + sizeof(LanguageLine));
  std::u16string_view(text, length).copy(line->text, length);
  line->text[length] = 0;
  line->kind = kind;
  line->previous = m_last;
  if (m_last != nullptr) m_last->next = line;
  else m_first = line;
  m_last = line;
  return true;
}

bool LanguageTable::Load(const char16_t* path, const char16_t* section) {
  Empty();
  if (path == nullptr || section == nullptr) return false;
  m_file = handset::Stream::Open(path, u"rb");
  if (!m_file) return false;
  const std::u16string_view wanted(section);
  CLanguageLineReader reader(*m_file);
  LanguageFileLine read;
  bool inside = false;
  bool ok = true;
  while (ok && reader.Next(read)) {
    const std::u16string& text = read.text;
    if (text.empty()) continue;
    const size_t open = text.find(u'[');
    const size_t close = text.find(u']');
    if (open != std::u16string::npos && close != std::u16string::npos) {
      // A line whose first "]" comes before its first "[" is a header with no name.
      inside = close > open && std::u16string_view(text).substr(open + 1, close - open - 1) == wanted;
      if (inside) ok = Append(kLanguageLineHeader, text.data(), text.size());
    } else if (inside) {
      const uint16_t kind =
          text.find(u'=') != std::u16string::npos ? kLanguageLineEntry : kLanguageLineOther;
      ok = Append(kind, text.data(), text.size());
    }
  }
  m_file->Close();
  m_file.reset();
  if (!ok) Empty();
  return ok;
}

const char16_t* Lookup(LanguageTable* table, const char16_t* section, const char16_t* key,
                       const char16_t* def) {
  if (table == nullptr || section == nullptr || key == nullptr || def == nullptr) return def;
  std::u16string bracketed = u"[";
  bracketed += section;
  bracketed += u']';
  const std::u16string header = handset::ToUpper(bracketed);
  const LanguageLine* line = table->m_first;
  for (; line != nullptr; line = line->next) {
    if (line->kind == kLanguageLineHeader && handset::ToUpper(line->text) == header) break;
  }
  if (line == nullptr) return def;
  const std::u16string wantedKey = handset::ToUpper(key);
  for (line = line->next; line != nullptr; line = line->next) {
    if (line->kind == kLanguageLineUnset || line->kind == kLanguageLineHeader) return def;
    if (line->kind != kLanguageLineEntry) continue;
    std::u16string_view entry(line->text);
    entry = entry.substr(0, entry.find(u';'));
    const size_t equals = entry.find(u'=');
    if (equals == std::u16string_view::npos) continue;
    if (handset::ToUpper(entry.substr(0, equals)) != wantedKey) continue;
    handset::StrCopy(table->m_result, kLanguageResultUnits, entry.substr(equals + 1));
    return table->m_result;
  }
  return def;
}
