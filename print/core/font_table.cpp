/*
 * Keeps the font map between a profile and memory. Each record is one line of text, and
 * parse_log_font reads what format_log_font writes. load_font_table fills all 53 slots, with
 * default_log_font where a line does not parse. The caller keeps a copy of the loaded table, since
 * save_font_table compares against it to find what this run changed.
 */
#include "font_table.h"

#include <cstdlib>

#include "common/big5.h"
#include "platform/profile.h"

namespace prentis {

const std::string_view kDefaultMingFace = "\xB2\xD3\xA9\xFA\xC5\xE9";

LogFont default_log_font(bool vertical) {
  LogFont f;
  // The vertical face is the same face with "@" in front.
  static constexpr std::string_view kVerticalMingFace = "@\xB2\xD3\xA9\xFA\xC5\xE9";
  f.face = vertical ? kVerticalMingFace : kDefaultMingFace;
  return f;
}

// Each of the 13 numbers must end in a comma, the last one too; the rest is the face, which may be
// empty or hold commas itself. A number is read up to its first other character, so "12x" counts
// as 12, while a field with no digits fails the record.
std::optional<LogFont> parse_log_font(std::string_view v) {
  int n[13];
  std::size_t p = 0;
  for (int i = 0; i < 13; ++i) {
    const auto comma = v.find(',', p);
    if (comma == std::string_view::npos) return std::nullopt;
    std::string field(v.substr(p, comma - p));
    char* end = nullptr;
    const long value = std::strtol(field.c_str(), &end, 10);
    if (end == field.c_str()) return std::nullopt;
    n[i] = static_cast<int>(value);
    p = comma + 1;
  }
  LogFont f{n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11], n[12], {}};
  std::string_view face = v.substr(p);
  f.face = std::string(face.substr(0, big5::safe_cut(face, 31)));
  return f;
}

std::string format_log_font(const LogFont& f) {
  std::string s;
  for (int x : {f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight, f.lfItalic,
                f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision, f.lfClipPrecision,
                f.lfQuality, f.lfPitchAndFamily})
    s += std::to_string(x) + ",";
  return s + f.face;
}

FontTable::FontTable() {
  horizontal.fill(default_log_font(false));
  vertical.fill(default_log_font(true));
}

// The pointer goes into this table and lasts only as long as it does. No letter reaches slot 26;
// that one is read through english().
const LogFont* FontTable::for_letter(char c) const {
  if (c >= 'A' && c <= 'Z') return &horizontal[c - 'A'];
  if (c >= 'a' && c <= 'z') return &vertical[c - 'a'];
  return nullptr;
}

namespace {
std::string key_of(int i, bool vertical) {
  if (vertical) return std::string(2, static_cast<char>('a' + i));
  if (i == 26) return "EG";
  return std::string(1, static_cast<char>('A' + i));
}
}  // namespace

void load_font_table(FontTable& t, std::string_view ini) {
  for (int i = 0; i < 27; ++i) {
    const auto v = platform::get_profile_string("FONT", key_of(i, false), "", ini);
    t.horizontal[i] = parse_log_font(v).value_or(default_log_font(false));
  }
  for (int i = 0; i < 26; ++i) {
    const auto v = platform::get_profile_string("FONT", key_of(i, true), "", ini);
    t.vertical[i] = parse_log_font(v).value_or(default_log_font(true));
  }
}

bool save_font_table(const FontTable& t, const FontTable& as_read, std::string_view ini) {
  const auto put = [&](const std::string& key, const LogFont& now, const LogFont& read) {
    // A record of height 0 is skipped and counts as success.
    if (now.lfHeight == 0) return true;
    if (now == read && parse_log_font(platform::get_profile_string("FONT", key, "", ini))) return true;
    return platform::write_profile_string("FONT", key, format_log_font(now), ini);
  };
  bool ok = true;
  // put comes before ok, so one failed write does not stop the later records from being written.
  for (int i = 0; i < 27; ++i) ok = put(key_of(i, false), t.horizontal[i], as_read.horizontal[i]) && ok;
  for (int i = 0; i < 26; ++i) ok = put(key_of(i, true), t.vertical[i], as_read.vertical[i]) && ok;
  return ok;
}

}  // namespace prentis
