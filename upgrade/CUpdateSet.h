// The signed list of an update set, "kvcon.mft", and the checks made before a set is used.
//
// The list is text, one item per line ending with a line feed:
//   KVSET 2                            the format: 2, or 1 for a list without sizes
//   version MAJOR.MINOR                the version of the set's kvcon.inf
//   sha256 HEX64 SIZE NAME             one line per file, kvcon.inf included: its digest
//                                      and its size in bytes (decimal, below 2^32);
//                                      "sha256 HEX64 NAME" in format 1
//   ed25519 HEX128                     last line: the signature of every byte before it
// Names are the bytes of the record names in kvcon.inf. The trusted public key is the
// text value "UpdateKey" under HKEY_LOCAL_MACHINE\SOFTWARE\Tarvel (64 hexadecimal digits).
//
// A download is stopped at the size its file is listed with. A format 1 list (made before
// sizes were listed, still read) gives no size: its files are stopped at kMaxUnlistedSize.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CKvConf.h"
#include "ProductKey.h"
#include "SetFileNames.h"
#include "handset/Crypto.h"

inline constexpr const char16_t* kUpdateKeyValue = u"UpdateKey";

// The most the upgrade program fetches of the list, of kvcon.inf (a header and 65535
// records) and of a file that its list gives no size.
constexpr uint32_t kMaxListBytes = 64 * 1024;
constexpr uint32_t kMaxConfBytes = kKvConfHeaderSize + 0xFFFF * kKvConfRecordSize;
constexpr uint32_t kMaxUnlistedSize = 64u * 1024 * 1024;

// One file of a signed list: its name, digest and size (none in a format 1 list).
struct ListedFile {
  std::string name;
  handset::Sha256Digest digest{};
  std::optional<uint32_t> size;
};

// Why a set is refused.
enum SetFault {
  kSetOk = 0,
  kSetNoKey,             // no trusted key installed
  kSetNoList,            // the signed list is missing or unreadable
  kSetBadSignature,      // its signature is missing or does not verify
  kSetBadList,           // its text is not a well-formed list
  kSetConfMismatch,      // kvcon.inf differs from what the list says
  kSetBadName,           // a file name is not a plain file name
  kSetFileMismatch,      // a file is missing or differs from what the list says
  kSetReservedName,      // a file name is one the handset uses itself, or a folder's
};

struct SetCheck {
  SetFault fault = kSetOk;
  std::string file;  // the file concerned, as named in kvcon.inf
};

class CUpdateSet {
 public:
  // Reads folder + "kvcon.mft" and checks its signature with key, its version against
  // conf's, the digest of folder + "kvcon.inf", and that it lists exactly the records of
  // conf, each under a plain name.
  SetCheck CheckSigned(const std::u16string& folder, const CKvConf& conf, const uint8_t* key);
  // Checks the digest of every listed file in folder (after CheckSigned succeeded).
  SetCheck CheckFiles(const std::u16string& folder) const;
  // Checks that no file of the set would land on a folder: neither the product folder's
  // entry of its name nor the update folder's is one (after CheckSigned succeeded).
  SetCheck CheckDestinations(const std::u16string& productFolder) const;
  // The names of the set's files (kvcon.inf not included), in the configuration's order.
  const std::vector<std::string>& Names() const { return m_names; }
  // The most of a file of the set that is fetched: its listed size, or kMaxUnlistedSize
  // when the list gives none.
  uint32_t FetchLimit(const std::string& name) const;

 private:
  std::vector<ListedFile> m_files;
  std::vector<std::string> m_names;
};

// Reads the signed part of a list (everything before its signature line): its version and
// its file lines. False for anything that is not such a list; duplicate names the file
// listed twice.
bool ParseUpdateList(std::string_view body, unsigned& major, unsigned& minor, std::vector<ListedFile>& files,
                     std::string& duplicate);
// The record's name: the bytes before its zero (all 64 when it has none).
std::string RecordName(const uint8_t* record);
// (major, minor) compared in that order.
bool IsNewerVersion(unsigned installedMajor, unsigned installedMinor, unsigned major, unsigned minor);
// 2 * size hexadecimal digits into bytes; false for anything else.
bool ParseHex(std::string_view text, uint8_t* out, size_t size);
std::string ToHex(const uint8_t* data, size_t size);
// The trusted key from the registry; false when it is missing or not a key.
bool ReadUpdateKey(uint8_t* key);
