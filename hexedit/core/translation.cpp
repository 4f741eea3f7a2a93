/*
 * Converts single bytes between a file's character set and ANSI by looking them up in 256-entry
 * tables. The tables are built together on the first lookup and don't change afterwards. The
 * buffer functions apply the single-byte ones to each position; display and typing use the same
 * tables but add their own rules for what can be shown or entered. The Unicode functions stand
 * apart and use only the Windows-1252 list.
 */
#include "core/translation.h"

#include <iconv.h>

#include <array>
#include <string>

namespace octrune {

namespace {

using Table = std::array<std::uint8_t, 256>;

// Mac Roman byte (0x80-0xFF) to ANSI byte.
constexpr std::uint8_t kMacToAnsiHigh[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0xDD, 0xB0, 0xA2, 0xA3, 0xA7, 0x80, 0xB6, 0xDF, 0xAE, 0xA9, 0x81, 0xB4, 0xA8, 0x82, 0xC6, 0xD8,
    0x83, 0xB1, 0xBE, 0x84, 0xA5, 0xB5, 0x8F, 0x85, 0xBD, 0xBC, 0x86, 0xAA, 0xBA, 0x87, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0x88, 0x9F, 0x89, 0x90, 0xAB, 0xBB, 0x8A, 0xA0, 0xC0, 0xC3, 0xD5, 0x91, 0xA6,
    0xAD, 0x8B, 0xB3, 0xB2, 0x8C, 0xB9, 0xF7, 0xD7, 0xFF, 0x8D, 0x8E, 0xA4, 0xD0, 0xF0, 0xDE, 0xFE,
    0xFD, 0xB7, 0x92, 0x93, 0x94, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0x95, 0xD2, 0xDA, 0xDB, 0xD9, 0x9E, 0x96, 0x97, 0xAF, 0x98, 0x99, 0x9A, 0xB8, 0x9B, 0x9C, 0x9D,
};

// EBCDIC (code page 037) for the printable ASCII range 0x20-0x7E; 0 where
// the program's table has no mapping ("[", "]", "^", "{", "}"); "|" is 6A.
constexpr std::uint8_t kAsciiToEbcdic[95] = {
    0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,
    0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
    0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0x00, 0xE0, 0x00, 0x00, 0x6D,
    0x79, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0x00, 0x6A, 0x00, 0xA1,
};

// Starts zero-filled, which matters for EBCDIC: an entry that build_tables doesn't set stays 0,
// meaning no mapping.
struct Tables {
  Table mac_to_ansi{}, ansi_to_mac{};
  Table ansi_to_ebcdic{}, ebcdic_to_ansi{};
  Table ansi_to_oem{}, oem_to_ansi{};
};

// One byte through iconv; '?' when it has no counterpart.
Table single_byte_table(const char* from, const char* to) {
  Table t{};
  iconv_t cd = iconv_open(to, from);
  for (int i = 0; i < 256; ++i) {
    // The fallback goes in first, so a failed iconv_open, a failed conversion or a result of
    // several bytes leaves '?' for a high byte. Bytes below 0x80 stay as they are.
    t[i] = static_cast<std::uint8_t>(i < 0x80 ? i : '?');
    if (i < 0x80 || cd == reinterpret_cast<iconv_t>(-1)) continue;
    char in = static_cast<char>(i);
    char out[8];
    char* inp = &in;
    char* outp = out;
    size_t inleft = 1, outleft = sizeof out;
    // Puts the descriptor back into its initial state, so nothing from the byte before affects
    // this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<size_t>(-1) &&
        outp - out == 1)
      t[i] = static_cast<std::uint8_t>(out[0]);
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return t;
}

Tables build_tables() {
  Tables t;
  for (int i = 0; i < 256; ++i) {
    t.mac_to_ansi[i] = static_cast<std::uint8_t>(i);
    t.ansi_to_mac[i] = static_cast<std::uint8_t>(i);
  }
  // The list holds each value 0x80-0xFF once, so this fills both upper halves and the two
  // directions undo each other: Mac 0x80 becomes ANSI 0xC4, and 0xC4 goes back to 0x80.
  for (int i = 0; i < 128; ++i) {
    t.mac_to_ansi[0x80 + i] = kMacToAnsiHigh[i];
    t.ansi_to_mac[kMacToAnsiHigh[i]] = static_cast<std::uint8_t>(0x80 + i);
  }
  for (int i = 0; i < 95; ++i) {
    std::uint8_t e = kAsciiToEbcdic[i];
    t.ansi_to_ebcdic[0x20 + i] = e;
    // Without the test the unmapped characters would all write to entry 0, and EBCDIC byte 0 would
    // read as 0x7D, the last of them. A mapped character goes both ways: 0x41 becomes 0xC1 and
    // back.
    if (e) t.ebcdic_to_ansi[e] = static_cast<std::uint8_t>(0x20 + i);
  }
  t.ansi_to_ebcdic[0xFE] = 0x4F;
  t.ebcdic_to_ansi[0x4F] = 0xFE;
  // One way only: 0x50 reads as 0x26 too, and 0x26 is written as 0x50, so 0x51 doesn't survive a
  // round trip.
  t.ebcdic_to_ansi[0x51] = 0x26;
  t.ansi_to_oem = single_byte_table("CP1252", "CP850//TRANSLIT");
  t.oem_to_ansi = single_byte_table("CP850", "CP1252//TRANSLIT");
  return t;
}

const Tables& tables() {
  static const Tables t = build_tables();
  return t;
}

// Windows-1252 0x80-0x9F; the rest of the code page is Latin-1.
constexpr char32_t kAnsiHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

}  // namespace

char32_t AnsiCodePoint(std::uint8_t b) {
  return (b >= 0x80 && b < 0xA0) ? kAnsiHigh[b - 0x80] : b;
}

int AnsiFromCodePoint(char32_t c) {
  // These code points equal their byte. 0x80-0x9F aren't in the list and end at -1, while 0x2122
  // is found at index 25 and gives 0x99.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i)
    if (kAnsiHigh[i] == c && c != 0) return 0x80 + i;
  return -1;
}

std::uint8_t AnsiToOem(std::uint8_t b) { return tables().ansi_to_oem[b]; }
std::uint8_t OemToAnsi(std::uint8_t b) { return tables().oem_to_ansi[b]; }

std::uint8_t ToAnsi(TTranslationType type, std::uint8_t b) {
  // ttDos8 and ttASCII share the OEM table here; they part only in DisplayByte and TypedByte.
  switch (type) {
    case ttAnsi: return b;
    case ttDos8:
    case ttASCII: return OemToAnsi(b);
    case ttMac: return tables().mac_to_ansi[b];
    case ttEBCDIC: return tables().ebcdic_to_ansi[b];
  }
  return b;
}

std::uint8_t FromAnsi(TTranslationType type, std::uint8_t b) {
  switch (type) {
    case ttAnsi: return b;
    case ttDos8:
    case ttASCII: return AnsiToOem(b);
    case ttMac: return tables().ansi_to_mac[b];
    case ttEBCDIC: return tables().ansi_to_ebcdic[b];
  }
  return b;
}

void TranslateToAnsi(TTranslationType type, std::uint8_t* buffer, std::size_t count) {
  if (type == ttAnsi) return;
  for (std::size_t i = 0; i < count; ++i) buffer[i] = ToAnsi(type, buffer[i]);
}

void TranslateFromAnsi(TTranslationType type, std::uint8_t* buffer, std::size_t count) {
  if (type == ttAnsi) return;
  for (std::size_t i = 0; i < count; ++i) buffer[i] = FromAnsi(type, buffer[i]);
}

std::uint8_t DisplayByte(TTranslationType type, std::uint8_t b) {
  switch (type) {
    case ttAnsi: return b;
    case ttDos8: return OemToAnsi(b);
    case ttASCII: return b > 0x7F ? 0 : OemToAnsi(b);
    case ttMac: return tables().mac_to_ansi[b];
    case ttEBCDIC: return tables().ebcdic_to_ansi[b];
  }
  return b;
}

int TypedByte(TTranslationType type, std::uint8_t ansi, bool alt_code) {
  // Checked before the character set, so neither the type nor the 0x20 limit applies: 0x07 gives 7
  // here, but -1 when typed normally.
  if (alt_code) return AnsiToOem(ansi);
  switch (type) {
    case ttAnsi: return ansi < 0x20 ? -1 : ansi;
    case ttDos8: return ansi < 0x20 ? -1 : AnsiToOem(ansi);
    case ttASCII: return (ansi < 0x20 || ansi >= 0x80) ? -1 : AnsiToOem(ansi);
    case ttMac: return ansi < 0x20 ? -1 : tables().ansi_to_mac[ansi];
    case ttEBCDIC: {
      // No range test is needed: control codes have the entry 0 and are turned down just like "[",
      // while 0x41 gives 0xC1.
      std::uint8_t e = tables().ansi_to_ebcdic[ansi];
      return e ? e : -1;
    }
  }
  return -1;
}

}  // namespace octrune
