// Texts of the handset: UTF-16 for the user interface, code page 936 for multibyte texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

namespace handset {

// Host file names and terminal output are UTF-8. Only well-formed UTF-8 decodes (no
// overlong forms, no encoded surrogates, nothing past U+10FFFF); each byte that does not
// is carried as the lone surrogate U+DC80..U+DCFF (U+DC00 plus the byte), and encoding
// turns such a surrogate back into its byte, so any byte string survives the round trip.
// Any other lone surrogate encodes as U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// One name of a host folder entry as the handset sees it: decoded as above, and a
// backslash in it (a plain character on the host, a separator on the handset) carried as
// kEscapedBackslash, so a name never brings a separator into a device path.
constexpr char16_t kEscapedBackslash = 0xDC5C;
std::u16string HostNameToWide(std::string_view name);
// The host bytes of one name; false when no host name reads back as exactly this name
// (a NUL, a lone surrogate that is no escaped byte, escaped bytes that form a character).
bool WideToHostName(std::u16string_view name, std::string& out);
// Appends one code point in UTF-8; a surrogate or out-of-range value becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);

// A text for a terminal or a plain-text listing: nothing in it can move the cursor, change
// the colours or turn the text around. Control characters (C0, DEL, C1) are shown as
// \t, \n, \r or \xNN, a carried byte (U+DC80..U+DCFF) and a carried backslash as \xNN
// of the host byte, other lone surrogates and the bidirectional controls as \uXXXX.
std::string TerminalText(std::u16string_view text);

// The handset's ANSI code page (936). A character that cannot be converted becomes
// the default character '?'; usedDefault, when given, tells whether that happened.
constexpr char kDefaultChar = '?';
std::string WideToAnsi(std::u16string_view text, bool* usedDefault = nullptr);
std::u16string AnsiToWide(std::string_view text);

// Buffer forms: convert into dst of cap units, always terminated (when cap > 0), never
// split a multibyte character. Return the units written without the terminator.
size_t WideToAnsi(std::u16string_view text, char* dst, size_t cap);
size_t AnsiToWide(std::string_view text, char16_t* dst, size_t cap);

// Letter case as the handset classifies it (Latin, Greek, Cyrillic, full-width forms).
bool IsLower(char16_t c);
char16_t ToUpper(char16_t c);
char16_t ToLower(char16_t c);
std::u16string ToUpper(std::u16string_view text);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

// Length of a terminated UTF-16 text, and a bounded copy that always terminates.
size_t StrLen(const char16_t* text);
void StrCopy(char16_t* dst, size_t cap, std::u16string_view src);

// Decimal formatting without a format string.
std::u16string ToDecimal(long long value);
// The bytes as lower-case hexadecimal digits, two for each.
std::string HexText(const void* data, size_t size);

}  // namespace handset

#pragma GCC visibility pop
