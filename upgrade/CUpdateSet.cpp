// Reading and checking the signed list of an update set.
#include "CUpdateSet.h"

#include <memory>

#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace {

constexpr std::string_view kListHeader = "KVSET 2\n";
constexpr std::string_view kUnsizedListHeader = "KVSET 1\n";
constexpr std::string_view kSignaturePrefix = "ed25519 ";

// Asks for one byte more than the limit: a read of 65537 bytes shows that the file is too long,
// while exactly 65536 is accepted. On failure out may hold leftover bytes.
bool ReadSmallFile(const std::u16string& path, std::string& out) {
  std::unique_ptr<handset::Stream> file = handset::Stream::Open(path, u"rb");
  if (!file) return false;
  out.assign(kMaxListBytes + 1, '\0');
  size_t n = file->Read(out.data(), 1, out.size());
  bool failed = file->GetError() != 0;
  file->Close();
  if (failed || n > kMaxListBytes) return false;
  out.resize(n);
  return true;
}

// Each side of the dot needs one to five digits, so a part reaches at most 99999 and cannot
// overflow before the final range check. "2.10" gives 2 and 10; "2.70000" fails that check, and a
// second dot fails as a non-digit.
bool ParseVersion(std::string_view text, unsigned& major, unsigned& minor) {
  size_t dot = text.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size() || dot > 5 || text.size() - dot > 6)
    return false;
  major = minor = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == dot) continue;
    if (text[i] < '0' || text[i] > '9') return false;
    unsigned& part = i < dot ? major : minor;
    part = part * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return major <= 0xFFFF && minor <= 0xFFFF;
}

// A size below 2^32 in decimal digits, without leading zeros.
bool ParseSize(std::string_view text, uint32_t& size) {
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFu) return false;
  size = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

std::string RecordName(const uint8_t* record) {
  size_t n = 0;
  while (n < kKvConfNameSize && record[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(record), n);
}

// The minor number counts only when the majors are equal: 3.0 is newer than 2.9, and 2.10 is newer
// than 2.9. Equal versions are not newer.
bool IsNewerVersion(unsigned installedMajor, unsigned installedMinor, unsigned major, unsigned minor) {
  if (major != installedMajor) return major > installedMajor;
  return minor > installedMinor;
}

// The length is checked before anything is written, but a bad digit further on leaves the earlier
// bytes in out, so out is usable only after true. "1f" gives 1 * 16 + 15 = 31.
bool ParseHex(std::string_view text, uint8_t* out, size_t size) {
  if (text.size() != 2 * size) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < size; ++i) {
    int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return true;
}

std::string ToHex(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 15];
  }
  return text;
}

// Spaces and line ends after the digits are dropped first, because ParseHex accepts only the exact
// length. The caller provides kEd25519PublicKeySize bytes.
bool ReadUpdateKey(uint8_t* key) {
  handset::RegistryKey tarvel;
  if (handset::RegistryKey::Open(handset::RegistryRoot::kLocalMachine, kProductKey, tarvel) != handset::kErrorSuccess)
    return false;
  std::u16string text;
  if (tarvel.GetString(kUpdateKeyValue, text) != handset::kErrorSuccess) return false;
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\n' || text.back() == u'\r')) text.pop_back();
  return ParseHex(handset::Utf16ToUtf8(text), key, handset::kEd25519PublicKeySize);
}

bool ParseUpdateList(std::string_view body, unsigned& major, unsigned& minor, std::vector<ListedFile>& files,
                     std::string& duplicate) {
  files.clear();
  bool sized = body.substr(0, kListHeader.size()) == kListHeader;
  if (!sized && body.substr(0, kUnsizedListHeader.size()) != kUnsizedListHeader) return false;
  body.remove_prefix(kListHeader.size());
  bool haveVersion = false;
  while (!body.empty()) {
    size_t end = body.find('\n');
    if (end == std::string_view::npos) return false;
    std::string_view line = body.substr(0, end);
    body.remove_prefix(end + 1);
    if (line.substr(0, 8) == "version ") {
      if (haveVersion || !ParseVersion(line.substr(8), major, minor)) return false;
      haveVersion = true;
    } else if (line.substr(0, 7) == "sha256 " && line.size() > 7 + 64 + 1 && line[7 + 64] == ' ') {
      ListedFile file;
      if (!ParseHex(line.substr(7, 64), file.digest.data(), file.digest.size())) return false;
      std::string_view rest = line.substr(7 + 64 + 1);
      if (sized) {
        size_t space = rest.find(' ');
        if (space == std::string_view::npos || !ParseSize(rest.substr(0, space), file.size.emplace())) return false;
        rest.remove_prefix(space + 1);
      }
      if (rest.empty()) return false;
      file.name = std::string(rest);
      for (const ListedFile& earlier : files) {
        if (handset::EqualsNoCase(handset::AnsiToWide(earlier.name), handset::AnsiToWide(file.name))) {
          duplicate = file.name;
          return false;
        }
      }
      files.push_back(std::move(file));
    } else {
      return false;
    }
  }
  return haveVersion;
}

SetCheck CUpdateSet::CheckSigned(const std::u16string& folder, const CKvConf& conf, const uint8_t* key) {
  m_files.clear();
  m_names.clear();
  if (key == nullptr) return {kSetNoKey, {}};
  std::string list;
  if (!ReadSmallFile(folder + kUpdateListName, list)) return {kSetNoList, {}};

  // The signature line is the last line; everything before it is what was signed.
  if (list.empty() || list.back() != '\n') return {kSetBadSignature, {}};
  size_t lineStart = list.rfind('\n', list.size() - 2);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  std::string_view last(list.data() + lineStart, list.size() - 1 - lineStart);
  uint8_t signature[handset::kEd25519SignatureSize];
  if (last.substr(0, kSignaturePrefix.size()) != kSignaturePrefix ||
      !ParseHex(last.substr(kSignaturePrefix.size()), signature, sizeof signature) ||
      !handset::VerifyEd25519(key, list.data(), lineStart, signature)) {
    return {kSetBadSignature, {}};
  }

  unsigned major = 0, minor = 0;
  std::string duplicate;
  if (!ParseUpdateList(std::string_view(list.data(), lineStart), major, minor, m_files, duplicate))
    return {kSetBadList, duplicate};
  if (major != conf.MajorVersion() || minor != conf.MinorVersion()) return {kSetConfMismatch, {}};

  // kvcon.inf first: it names every other file.
  const handset::Sha256Digest* confDigest = nullptr;
  for (const ListedFile& file : m_files)
    if (file.name == "kvcon.inf") confDigest = &file.digest;
  handset::Sha256Digest actual{};
  if (confDigest == nullptr || !handset::Sha256OfFile(folder + u"kvcon.inf", actual) || actual != *confDigest)
    return {kSetConfMismatch, {}};

  uint8_t record[kKvConfRecordSize];
  for (unsigned i = 0; i < conf.FileCount(); ++i) {
    conf.GetRecord(i, record);
    std::string name = RecordName(record);
    if (!IsPlainFileName(name)) return {kSetBadName, name};
    if (IsReservedSetName(name)) return {kSetReservedName, name};
    bool listed = false;
    for (const ListedFile& file : m_files) listed = listed || file.name == name;
    if (!listed) return {kSetConfMismatch, name};
    for (const auto& earlier : m_names)
      if (handset::EqualsNoCase(handset::AnsiToWide(earlier), handset::AnsiToWide(name))) return {kSetBadName, name};
    m_names.push_back(name);
  }
  // Nothing listed beyond the configuration's own files.
  if (m_files.size() != m_names.size() + 1) return {kSetConfMismatch, {}};
  return {};
}

SetCheck CUpdateSet::CheckDestinations(const std::u16string& productFolder) const {
  const std::u16string updateFolder = productFolder + kUpdateFolderName + u"\\";
  for (const std::string& name : m_names) {
    std::u16string wide = handset::AnsiToWide(name);
    for (const std::u16string& path : {productFolder + wide, updateFolder + wide}) {
      uint32_t attributes = handset::GetFileAttributes(path);
      if (attributes != handset::kInvalidAttributes && (attributes & handset::kAttrDirectory) != 0)
        return {kSetReservedName, name};
    }
  }
  return {};
}

SetCheck CUpdateSet::CheckFiles(const std::u16string& folder) const {
  for (const ListedFile& file : m_files) {
    handset::Sha256Digest actual{};
    if (!handset::Sha256OfFile(folder + handset::AnsiToWide(file.name), actual) || actual != file.digest)
      return {kSetFileMismatch, file.name};
  }
  return {};
}

uint32_t CUpdateSet::FetchLimit(const std::string& name) const {
  for (const ListedFile& file : m_files)
    if (file.name == name) return file.size.value_or(kMaxUnlistedSize);
  return kMaxUnlistedSize;
}
