#pragma once
// The character sets the bytes of a file can be read in, and the tables
// that take them to and from ANSI (the program's working character set).
#include <cstddef>
#include <cstdint>

namespace octrune {

enum TTranslationType { ttAnsi, ttDos8, ttASCII, ttMac, ttEBCDIC };

// File bytes to ANSI, in place.
void TranslateToAnsi(TTranslationType type, std::uint8_t* buffer, std::size_t count);
// ANSI to file bytes, in place.
void TranslateFromAnsi(TTranslationType type, std::uint8_t* buffer, std::size_t count);

// Single-byte forms of the tables above.
std::uint8_t ToAnsi(TTranslationType type, std::uint8_t b);
std::uint8_t FromAnsi(TTranslationType type, std::uint8_t b);

// ANSI (Windows-1252) and the OEM code page 850, both ways; bytes without a
// counterpart take the closest one iconv's transliteration offers, else "?".
std::uint8_t AnsiToOem(std::uint8_t b);
std::uint8_t OemToAnsi(std::uint8_t b);

// How a byte shows in the character area (before white-space masking): 0
// means it cannot be shown and the mask character stands for it.
std::uint8_t DisplayByte(TTranslationType type, std::uint8_t b);

// The byte a typed ANSI character becomes in the file, or -1 when the
// character cannot be typed in this character set. alt_code: the character
// came from an Alt+number sequence (taken as OEM, control codes allowed).
int TypedByte(TTranslationType type, std::uint8_t ansi, bool alt_code);

// The Unicode code point of an ANSI (Windows-1252) byte; 0 for the five
// bytes that code page leaves undefined.
char32_t AnsiCodePoint(std::uint8_t b);
// The ANSI byte of a code point, or -1 when Windows-1252 has none.
int AnsiFromCodePoint(char32_t c);

}  // namespace octrune
