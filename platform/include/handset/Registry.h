// The handset's registry: keys and values shared by every process of a device.
//
// Key and value names compare without regard to letter case. Results are the handset's
// error codes (kErrorSuccess = 0). Outside a device the registry lives in the file named
// by HANDSET_REGISTRY, or in memory for the life of the process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)

namespace handset {

enum class RegistryRoot : uint32_t {
  kClassesRoot = 0x80000000u,
  kCurrentUser = 0x80000001u,
  kLocalMachine = 0x80000002u,
};

// Value types as the handset numbers them.
constexpr uint32_t kRegNone = 0;
constexpr uint32_t kRegSz = 1;      // UTF-16LE text with its terminator
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;   // 4 bytes little-endian

constexpr uint32_t kRegCreatedNewKey = 1;
constexpr uint32_t kRegOpenedExistingKey = 2;

// An open key. Moves, does not copy; closes itself.
class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey();
  RegistryKey(RegistryKey&& other) noexcept;
  RegistryKey& operator=(RegistryKey&& other) noexcept;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Opens or creates root\subKey; disposition (optional) receives created/opened.
  static uint32_t Create(RegistryRoot root, std::u16string_view subKey, RegistryKey& out,
                         uint32_t* disposition = nullptr);
  // Opens root\subKey without creating it (kErrorFileNotFound when missing).
  static uint32_t Open(RegistryRoot root, std::u16string_view subKey, RegistryKey& out);
  // The same below this key.
  uint32_t CreateSubKey(std::u16string_view subKey, RegistryKey& out, uint32_t* disposition = nullptr) const;
  uint32_t OpenSubKey(std::u16string_view subKey, RegistryKey& out) const;

  bool IsOpen() const { return open_; }
  void Close();

  // Query: type (optional) receives the type; size is in/out in bytes. data may be null
  // to learn the size. A buffer that is too small gets nothing and kErrorMoreData, with
  // *size set to the needed size. A missing value gives kErrorFileNotFound.
  uint32_t QueryValue(std::u16string_view name, uint32_t* type, void* data, uint32_t* size) const;
  uint32_t SetValue(std::u16string_view name, uint32_t type, const void* data, uint32_t size) const;
  uint32_t DeleteValue(std::u16string_view name) const;
  // Deletes a subkey with all its subkeys and values.
  uint32_t DeleteSubKey(std::u16string_view subKey) const;

  // Enumeration by index in name order; kErrorNoMoreItems past the end.
  uint32_t EnumSubKey(uint32_t index, std::u16string& name) const;
  uint32_t EnumValue(uint32_t index, std::u16string& name, uint32_t* type,
                     std::vector<uint8_t>* data) const;

  // Conveniences over QueryValue / SetValue.
  uint32_t GetDword(std::u16string_view name, uint32_t& value) const;
  uint32_t SetDword(std::u16string_view name, uint32_t value) const;
  uint32_t GetString(std::u16string_view name, std::u16string& value) const;
  uint32_t SetString(std::u16string_view name, std::u16string_view value) const;

  // The full path of the key, "HKEY_CURRENT_USER\Software\X", as stored.
  std::u16string FullPath() const;

 private:
  // Finds subKey below this key (creating the missing keys when create is set).
  uint32_t Descend(std::u16string_view subKey, bool create, RegistryKey& out,
                   uint32_t* disposition) const;
  // Reads one value whole, in one statement.
  uint32_t ReadValue(std::u16string_view name, uint32_t& type, std::vector<uint8_t>& data) const;
  static RegistryKey RootKey(RegistryRoot root);

  uint32_t root_ = 0;
  std::u16string path_;  // below the root, as first created
  bool open_ = false;
  int64_t id_ = 0;          // the key's row in the registry database
  uint64_t database_ = 0;   // which database the row belongs to (see RegistryDatabase)
};

// Deletes root\subKey with its subkeys.
uint32_t DeleteRegistryKey(RegistryRoot root, std::u16string_view subKey);

// Name of a root as the handset command writes it ("HKEY_CURRENT_USER", or "HKCU").
bool ParseRegistryRoot(std::u16string_view text, RegistryRoot& root);
std::u16string RegistryRootName(RegistryRoot root);

// The database's own words for the last registry failure on this thread ("file is not a
// database" when a call gave kErrorBadDatabase); empty when none failed yet.
std::string RegistryFailureReason();

}  // namespace handset

#pragma GCC visibility pop
