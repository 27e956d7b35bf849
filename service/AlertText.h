// The texts of a detection: the result text of a result code, and the bubble's HTML, the
// alert text with the file's path, the virus name and the result, each escaped so that
// markup characters in them show as text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The result text of a result code, at most this many characters; empty for an unknown code.
constexpr size_t kResultTextLimit = 31;
std::u16string ResultText(int32_t result);

// The bubble's text is at most this many characters.
constexpr size_t kAlertTextLimit = 511;

// "<", ">", "&", '"' and "'" as character references; everything else as it is.
std::u16string EscapeHtml(std::u16string_view text);
// The text of ("KivSVC", "IDS_FSCREATEMSG") formatted with the three escaped values, cut
// to kAlertTextLimit characters.
std::u16string AlertText(std::u16string_view path, std::u16string_view virusName, std::u16string_view result);
