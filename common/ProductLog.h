// The suite's event log as the programs beside the scanner write it (the service, the
// inbox's rule client): the log library "KvLog.dll" and its file "KVS.Log" of the product
// folder, bound for each write, under the size limit the scanner's "LogSize" chooses.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The log size limits in bytes of the "LogSize" values 0, 1 and 2 (50, 100 and 256 KB).
inline constexpr int32_t kLogSizeLimits[] = {51200, 102400, 262144};

// The limit of a stored "LogSize": its entry of kLogSizeLimits, and 50 KB for anything
// else (a missing value, the first start's 50), as the scanner starts with.
int32_t LogLimitOfSetting(std::optional<uint32_t> logSize);

// A text for the log: in the ANSI code page, at most 255 bytes and the terminator.
std::string ToLogText(std::u16string_view text);

class CLogBinding;
// Binds `log` to the log library and the log of the product folder (`productFolder` ends
// in "\"), by their paths: the programs beside the scanner have other folders of their own.
// False when the library cannot be loaded.
bool BindProductLog(CLogBinding& log, const std::u16string& productFolder);

// Writes one entry into the log of the product folder (`productFolder` ends in "\") while
// the log is below the limit of the scanner's "LogSize"; true when it was written.
bool WriteProductLog(const std::u16string& productFolder, std::u16string_view text);
// The same in the product folder the registry names; false without one.
bool WriteProductLog(std::u16string_view text);

class LanguageTable;
// Writes one entry into the log of the product folder the registry names, in the words of
// `section` of the product's language file "MUILNG.DAT": `text` is handed that section,
// or null when the file cannot be read so that it falls back to its built-in words; false
// without a product folder or when nothing was written.
bool WriteProductLog(const char16_t* section, const std::function<std::u16string(LanguageTable*)>& text);
