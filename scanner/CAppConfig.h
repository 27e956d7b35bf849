// The scanner's settings in the registry: "FileType", "KillType" and "LogSize".
#pragma once
#include <cstdint>

#include "handset/Registry.h"

// Owns HKEY_CURRENT_USER\Software\Tarvel\KivCE for the life of the program.
class CAppConfig {
 public:
  // Values written when the key is created.
  static constexpr int32_t kDefaultFileType = 0;
  static constexpr int32_t kDefaultKillType = 0;
  static constexpr int32_t kDefaultLogSize = 50;

  CAppConfig() = default;
  virtual ~CAppConfig();
  CAppConfig(const CAppConfig&) = delete;
  CAppConfig& operator=(const CAppConfig&) = delete;

  // Opens or creates the key (an earlier open key is closed first) and writes the three
  // defaults when the key is new. False when the key can be neither opened nor created;
  // every read then gives -1 and every write fails.
  bool Prepare();
  bool IsOpen() const { return m_open != 0; }

  // A missing value (or one that is not a 4-byte REG_DWORD) reads as -1; the value is read
  // as a 32-bit unsigned number and handed on as an int.
  int32_t GetFileType() const { return Get(u"FileType"); }
  int32_t GetKillType() const { return Get(u"KillType"); }
  int32_t GetLogSize() const { return Get(u"LogSize"); }
  // Write the value as REG_DWORD; true on success.
  bool SetFileType(int32_t value) const { return Set(u"FileType", value); }
  bool SetKillType(int32_t value) const { return Set(u"KillType", value); }
  bool SetLogSize(int32_t value) const { return Set(u"LogSize", value); }

 private:
  int32_t Get(const char16_t* name) const;
  bool Set(const char16_t* name, int32_t value) const;

  handset::RegistryKey m_key;
  uint8_t m_open = 0;
};
