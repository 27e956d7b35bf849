// The scanner's settings key and its three values.
#include "CAppConfig.h"

#include "ProductKey.h"
#include "ScanSettings.h"
#include "handset/Errors.h"

// Holds one registry key open and reads and writes 32-bit settings through it. Until Prepare
// succeeds, m_open makes Get return -1 and Set return false.
CAppConfig::~CAppConfig() {
  if (m_open) m_key.Close();
}

bool CAppConfig::Prepare() {
  if (m_open) {
    m_key.Close();
    m_open = 0;
  }
  uint32_t disposition = 0;
  if (handset::RegistryKey::Create(handset::RegistryRoot::kCurrentUser, kScannerSettingsKey, m_key,
                                   &disposition) != handset::kErrorSuccess) {
    return false;
  }
  // Must precede the defaults, because Set refuses to write while m_open is 0.
  m_open = 1;
  if (disposition == handset::kRegCreatedNewKey) {
    SetFileType(kDefaultFileType);
    SetKillType(kDefaultKillType);
    SetLogSize(kDefaultLogSize);
  }
  return true;
}

int32_t CAppConfig::Get(const char16_t* name) const {
  if (!m_open) return -1;
  // The scanner writes only REG_DWORD values; anything else counts as missing.
  std::optional<uint32_t> value = ReadSetting(m_key, name);
  // A stored 0xFFFFFFFF also comes back as -1, so callers cannot tell it from a missing value.
  return value ? static_cast<int32_t>(*value) : -1;
}

bool CAppConfig::Set(const char16_t* name, int32_t value) const {
  if (!m_open) return false;
  return m_key.SetDword(name, static_cast<uint32_t>(value)) == handset::kErrorSuccess;
}
