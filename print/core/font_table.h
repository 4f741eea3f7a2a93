#pragma once
// The font map of prentis.ini: a LOGFONT-like record for each font letter
// A..Z, the English face "EG", and the vertical faces a..z.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace prentis {

struct LogFont {
  int lfHeight = -33;
  int lfWidth = 0;
  int lfEscapement = 0;
  int lfOrientation = 0;
  int lfWeight = 400;
  int lfItalic = 0;
  int lfUnderline = 0;
  int lfStrikeOut = 0;
  int lfCharSet = 136;
  int lfOutPrecision = 3;
  int lfClipPrecision = 2;
  int lfQuality = 1;
  int lfPitchAndFamily = 49;
  std::string face;  // Big5, at most 31 bytes

  bool operator==(const LogFont&) const = default;
};

// The Ming face the map falls back to, in Big5.
extern const std::string_view kDefaultMingFace;

// "%d,...,%d,%s" with 13 numbers; none when fewer numbers are present.
std::optional<LogFont> parse_log_font(std::string_view value);
std::string format_log_font(const LogFont& f);
LogFont default_log_font(bool vertical);

struct FontTable {
  std::array<LogFont, 27> horizontal;  // A..Z, then EG
  std::array<LogFont, 26> vertical;    // a..z

  FontTable();
  // The record of a letter: upper case the horizontal faces, lower case the
  // vertical ones; none for anything else.
  const LogFont* for_letter(char letter) const;
  const LogFont& english() const { return horizontal[26]; }
};

// [FONT] of the profile: keys "A".."Z", "EG", "aa".."zz". A missing or
// malformed key takes its default.
void load_font_table(FontTable& table, std::string_view ini);
// Writes every record whose height is not 0 that this run changed from
// as_read (the table it read at start), or that the file lacks or holds
// in a form that does not read; a record another program wrote there
// meanwhile, that this run did not change, stays as that program wrote it.
bool save_font_table(const FontTable& table, const FontTable& as_read, std::string_view ini);

}  // namespace prentis
