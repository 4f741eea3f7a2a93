/*
 * Turns folder entries into fixed-column text lines and reads kind and name back out of such
 * lines. The columns hang on the name width W in ListingGeometry: size at W + 1, date at W + 10,
 * type at W + 26, then the description. The text is the only record of an entry here, so a line
 * must be read with the same geometry it was built with.
 */
#include "editor/listings/listing_format.h"

#include <algorithm>
#include <cstdio>

#include "common/big5.h"
#include "editor/command/big5_strings.h"

namespace {

void pad_to(std::string& s, std::size_t column) {
  if (s.size() < column) s.append(column - s.size(), ' ');
}

// Overwrites what stands at the column and lengthens the string when the text runs past its end; a
// shorter string is first filled with blanks.
void put_at(std::string& s, std::size_t column, std::string_view text) {
  pad_to(s, column);
  s.replace(column, std::min(text.size(), s.size() - column), text);
}

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool text_at(std::string_view line, int column, std::string_view what) {
  return column >= 0 && line.size() >= static_cast<std::size_t>(column) + what.size() &&
         line.substr(static_cast<std::size_t>(column), what.size()) == what;
}

}  // namespace

std::string cut_big5(std::string_view text, std::size_t width) {
  return std::string(text.substr(0, big5::safe_cut(text, std::min(width, text.size()))));
}

// Gives eight characters, left-aligned. 20000000000 is divided twice, to 19531250 and then 19073,
// and shows as "19073  M". Even the largest 64-bit size is down to seven digits at T.
std::string format_listing_size(std::int64_t size) {
  char out[64];
  if (size < 100000000) {
    format_text(out, sizeof out, "%-8l", {size});
    return out;
  }
  // Nine digits and more do not fit the column: whole K, M or G instead.
  static const char units[] = {'K', 'M', 'G', 'T'};
  std::int64_t value = size;
  int unit = 0;
  do {
    value /= 1024;
    ++unit;
  } while (value >= 10000000 && unit < 4);
  format_text(out, sizeof out, "%-7l", {value});
  std::string s = out;
  s += units[unit - 1];
  return s;
}

// Local time on a 12-hour clock: 00:05 becomes "12:05A" and 13:05 becomes "01:05P".
std::string format_listing_time(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  int hour = local.tm_hour % 12;
  if (hour == 0) hour = 12;
  char out[32];
  std::snprintf(out, sizeof out, "%02d/%02d/%02d %02d:%02d%c", local.tm_year % 100, local.tm_mon + 1,
                local.tm_mday, hour, local.tm_min, local.tm_hour < 12 ? 'A' : 'P');
  return out;
}

// The name width must cover the longest shown name, since the size is written over anything from W
// + 1 on.
std::string listing_entry_line(const ListingEntry& e, const ListingGeometry& g) {
  const std::size_t W = static_cast<std::size_t>(g.name_width);
  std::string line = listing_shown_name(e.name);
  pad_to(line, W + 1);  // the mark column stays blank
  put_at(line, W + 1, e.folder ? std::string("<DIR>   ") : format_listing_size(e.size));
  const std::string when = format_listing_time(e.write_time);
  put_at(line, W + 10, when);
  if (!e.attributes.empty()) {
    // The marks take the place of the clock time, which starts nine characters into the date
    // field, at W + 19. Padding to six covers all of "hh:mmA".
    std::string marks = "<" + e.attributes + ">";
    pad_to(marks, 6);
    put_at(line, W + 19, marks);
  }
  if (g.type_flag) {
    pad_to(line, W + 26);
    line += cut_big5(e.type_text, static_cast<std::size_t>(g.type_width));
  }
  const std::size_t D = static_cast<std::size_t>(g.description_column());
  // Filling and cutting to D - 1 puts the end mark in exactly that column, so the description
  // starts at D, where save_dir_doc picks it up.
  pad_to(line, D - 1);
  line.resize(D - 1);
  line += static_cast<char>(LISTING_FIXED_END);
  if (line.size() < LISTING_LINE_LIMIT) line += cut_big5(e.description, LISTING_LINE_LIMIT - line.size());
  return trim_right(cut_big5(line, LISTING_LINE_LIMIT));
}

std::string listing_separator_line(const ListingGeometry& g, int screen_width) {
  const int W = g.name_width;
  const int length = std::max(screen_width, g.description_column() - 1);
  std::string line(static_cast<std::size_t>(std::min(length, LISTING_LINE_LIMIT)), '=');
  for (int column : {W, W + 9, W + 25}) {
    if (column < static_cast<int>(line.size())) line[static_cast<std::size_t>(column)] = ' ';
  }
  // The line may have been cut to the limit, so each gap is checked against its length first.
  if (g.type_flag && W + 26 + g.type_width < static_cast<int>(line.size()))
    line[static_cast<std::size_t>(W + 26 + g.type_width)] = ' ';
  return line;
}

std::string listing_top_entry_line(const ListingGeometry& g) {
  std::string line = "\\\\";
  // Four blanks after "<TOP>" bring the zero date to W + 10, in line with the other entries.
  put_at(line, static_cast<std::size_t>(g.name_width + 1), "<TOP>    00/00/00 00:00A");
  // 我的電腦
  put_at(line, static_cast<std::size_t>(g.description_column()), "\xA7\xDA\xAA\xBA\xB9\x71\xB8\xA3");
  return line;
}

int listing_line_kind(int line_number, std::string_view text, const ListingGeometry& g, bool top_directory) {
  if (line_number == 0) return LINE_SUMMARY;
  if (top_directory) {
    if (!text.empty() && text[0] == '/') return LINE_DRIVE;
    // A server needs a name right after the two backslashes; a blank there, as in the top entry's
    // line, does not count.
    if (text.size() > 2 && text.substr(0, 2) == "\\\\" && text[2] != ' ') return LINE_SERVER;
    if (text.substr(0, 3) == "  \\") return LINE_SHARE;
    return LINE_NONE;
  }
  const int W = g.name_width;
  if (text_at(text, W + 1, "<DIR>")) return LINE_FOLDER;
  if (text_at(text, W + 1, "<TOP>")) return LINE_TOP;
  // 名稱 followed by a blank: a header line
  if (line_number != 1 && text.size() > 14 && text.substr(0, 5) != "=====" && text.substr(0, 5) != "\xA6\x57\xBA\xD9 ")
    return LINE_FILE;
  return LINE_NONE;
}

// listing_line_name strips outer blanks, so a name that starts or ends with one is quoted to
// survive. A leading quote is quoted too, with inner quotes doubled: "x becomes """x".
std::string listing_shown_name(std::string_view name) {
  if (name.empty() || (name.front() != ' ' && name.back() != ' ' && name.front() != '"')) return std::string(name);
  std::string shown = "\"";
  for (char c : name) {
    if (c == '"') shown += '"';
    shown += c;
  }
  shown += '"';
  return shown;
}

std::string listing_line_name(std::string_view text, const ListingGeometry& g) {
  std::string_view name = text.substr(0, std::min(text.size(), static_cast<std::size_t>(g.name_width)));
  while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  // A single quote character is too short to be a quoted name and is returned as it stands.
  if (name.size() < 2 || name.front() != '"' || name.back() != '"') return std::string(name);
  std::string quoted;
  for (std::size_t i = 1; i + 1 < name.size(); ++i) {
    quoted += name[i];
    if (name[i] == '"' && name[i + 1] == '"') ++i;
  }
  return quoted;
}
