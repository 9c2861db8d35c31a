// Conversions between UTF-16 document text, UTF-8 and the 8-bit and multi-byte Windows
// code pages that fonts, file formats and settings use. Backed by ICU converters.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/Types.h"

namespace mv::platform {

constexpr uint32_t CP_ACP = 0;         // the program's ANSI code page (see SetAnsiCodePage)
constexpr uint32_t CP_UTF16LE = 1200;
constexpr uint32_t CP_MACROMAN = 10000;
constexpr uint32_t CP_USASCII = 20127;
constexpr uint32_t CP_UTF8 = 65001;

// The program's ANSI code page (Windows-1252 unless set otherwise at start-up).
uint32_t AnsiCodePage();
void SetAnsiCodePage(uint32_t codePage);

// True when text can be converted in this code page.
bool IsCodePageSupported(uint32_t codePage);

// Bytes in `codePage` to UTF-16. Bytes that do not map become U+FFFD (or, for single-byte
// pages, the byte's best-fit character). An unsupported code page falls back to 1252.
WideString MultiByteToWide(uint32_t codePage, std::string_view bytes);

// UTF-16 to bytes in `codePage`. Characters that have no mapping become `defaultChar`
// and set *usedDefault. Unpaired surrogates count as unmappable.
AnsiString WideToMultiByte(uint32_t codePage, std::u16string_view text, char defaultChar = '?',
                           bool* usedDefault = nullptr);

// True when `ch` has a single-byte (or double-byte) form in `codePage` that maps back to it.
bool CodePageHasChar(uint32_t codePage, char32_t ch);

// Strict UTF-8 (a surrogate pair becomes one four-byte sequence; an unpaired surrogate
// becomes U+FFFD).
std::string WideToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; ill-formed sequences become U+FFFD.
WideString Utf8ToWide(std::string_view text);

// Convenience for the program's ANSI code page.
inline WideString AnsiToWideAcp(std::string_view s) { return MultiByteToWide(CP_ACP, s); }
inline AnsiString WideToAnsiAcp(std::u16string_view s) { return WideToMultiByte(CP_ACP, s); }

// Case mapping of UTF-16 text under a locale given by its Windows identifier (0: neutral).
WideString WideUpperCase(std::u16string_view text, uint32_t lcid = 0);
WideString WideLowerCase(std::u16string_view text, uint32_t lcid = 0);

// ICU locale name ("de_AT") for a Windows locale identifier; empty when unknown.
std::string LcidToLocaleName(uint32_t lcid);
// Windows locale identifier for an ICU or BCP-47 locale name; 0 when unknown.
uint32_t LocaleNameToLcid(std::string_view name);
// The user's default locale identifier (from LC_ALL/LC_MESSAGES/LANG; en-US when unset).
uint32_t UserDefaultLcid();

}  // namespace mv::platform
