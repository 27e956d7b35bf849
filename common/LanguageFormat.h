// Formatting of looked-up texts that a language file can never turn against the caller.
//
// A translated text is user-editable input, so it is used as the format only when its
// conversions are exactly those of the built-in default: the same number, the same kinds,
// in the same order. Otherwise the default is formatted. The arguments carry their types,
// so even a mismatch between a default and its arguments cannot read the wrong type.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// One argument of a formatted text: an integer, a UTF-16 text or a multibyte text.
struct TextArg {
  enum class Kind { kSigned, kUnsigned, kWide, kMultibyte };

  template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
  TextArg(T value) : kind(Kind::kSigned), integer(static_cast<long long>(value)) {}
  template <typename T,
            std::enable_if_t<std::is_integral_v<T> && !std::is_signed_v<T>, int> = 0>
  TextArg(T value) : kind(Kind::kUnsigned), integer(static_cast<long long>(value)) {}
  TextArg(const char16_t* text) : kind(Kind::kWide), wide(text) {}
  TextArg(const std::u16string& text) : kind(Kind::kWide), wide(text.c_str()) {}
  TextArg(const char* text) : kind(Kind::kMultibyte), multibyte(text) {}

  Kind kind;
  long long integer = 0;
  const char16_t* wide = nullptr;
  const char* multibyte = nullptr;
};

// The conversions of a format in order, each as its kind: "d" (d, i), "u", "o", "x"
// (x, X), "c", "s" (UTF-16 text: s, ls, ws) or "hs" (multibyte text: hs, S), with "ll"
// in front for 64-bit integers. "%%" is no conversion. Flags, a width and a precision
// of plain digits (at most 3 digits each) may differ between texts; nullopt when the
// format holds anything else ("*", "n", "p", a position, a lone "%" at the end).
std::optional<std::vector<std::u16string>> ConversionsOf(const char16_t* format);

// True when `text` is safe to use in place of `def`: both parse and their conversions
// are equal.
bool SameConversions(const char16_t* text, const char16_t* def);

// Formats `text` when SameConversions(text, def), otherwise `def`. A conversion whose
// argument is missing or of another type shows nothing; a none text shows "(null)".
std::u16string FormatLanguageText(const char16_t* text, const char16_t* def,
                                  std::initializer_list<TextArg> args);
// The same into dst of cap units, cut to fit (never inside a surrogate pair) and always
// terminated when cap > 0. Returns the units written without the terminator.
size_t FormatLanguageText(char16_t* dst, size_t cap, const char16_t* text,
                          const char16_t* def, std::initializer_list<TextArg> args);

// The texts that the "%s" conversions of `format` stand for in `formatted`, when it is what
// formatting `format` gives: every literal part of the format is in its place, each text
// but the last ends where the literal after it first follows, and the last takes everything
// up to the literal that ends the format (so only the last may hold that literal itself).
// nullopt when it does not match, or the format holds a conversion other than a plain "%s".
std::optional<std::vector<std::u16string>> MatchFormattedText(std::u16string_view format,
                                                              std::u16string_view formatted);
// The same against a looked-up `text` when SameConversions(text, def), and else (or when
// that does not match) against `def`, so a text written before the language changed is
// still read when it was written with the built-in text.
std::optional<std::vector<std::u16string>> MatchLanguageText(const char16_t* text, const char16_t* def,
                                                             std::u16string_view formatted);
