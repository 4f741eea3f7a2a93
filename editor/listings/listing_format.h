#pragma once
// The line format that every folder listing shares: the entry name padded
// to the name width W, the mark column, size, date, time or attributes, the
// file-type text, the 0x7F byte that ends the fixed part, and the entry's
// description. Pure text building and reading, so the format can be tested
// apart from the folders it describes.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

struct ListingGeometry {
  int name_width = 8;   // W: the longest entry name, at least 8
  int type_width = 0;   // T: the longest type text; 0 with types off
  int type_flag = 0;    // t: 1 with types on
  // D: where the description starts.
  int description_column() const { return name_width + type_width + type_flag + 26; }
};

struct ListingEntry {
  std::string name;          // Big5, as shown
  bool folder = false;
  std::int64_t size = 0;
  std::time_t write_time = 0;
  std::string attributes;    // the letters of S, H, R that apply, in that order
  std::string type_text;     // Big5; empty with types off
  std::string description;   // from the descriptions file
};

constexpr unsigned char LISTING_MARK_BYTE = 0x02;  // the mark column of a marked entry
constexpr unsigned char LISTING_FIXED_END = 0x7F;  // ends the fixed part of a line
constexpr int LISTING_LINE_LIMIT = 4095;

// Line kinds of listing_line_kind.
enum ListingLineKind {
  LINE_NONE = -1,
  LINE_FILE = 0,
  LINE_FOLDER = 1,
  LINE_SUMMARY = 2,
  LINE_DRIVE = 3,
  LINE_SERVER = 4,
  LINE_SHARE = 5,
  LINE_TOP = 6,
};

// The size in eight columns, right-aligned as "%-8l" of the editor's
// formatter gives it; sizes of nine digits and more are shown in K, M or G
// so the columns after it stay where they belong.
std::string format_listing_size(std::int64_t size);
// The date and time columns: "yy/mm/dd hh:mmA" in local time.
std::string format_listing_time(std::time_t t);
// One entry's line, trailing blanks trimmed; never longer than 4095 bytes.
std::string listing_entry_line(const ListingEntry& entry, const ListingGeometry& g);
// Line 1: "=" over the width, with blanks between the columns.
std::string listing_separator_line(const ListingGeometry& g, int screen_width);
// Line 2: the entry that leads to the top directory.
std::string listing_top_entry_line(const ListingGeometry& g);
// The kind of a listing line (line 0 is the summary). In the top directory
// only its drive, server and share lines are entries.
int listing_line_kind(int line_number, std::string_view text, const ListingGeometry& g, bool top_directory);
// How a listing shows an entry's name: as it is, or in double quotes (a
// quote inside doubled) when it begins or ends with a blank or begins with
// a quote, so that "trail " and "trail" stay two names once the line's
// blanks are trimmed.
std::string listing_shown_name(std::string_view name);
// The entry name of a line: its first W bytes, blanks trimmed on both
// sides, a quoted name taken out of its quotes.
std::string listing_line_name(std::string_view text, const ListingGeometry& g);
// text cut to at most width bytes without splitting a Big5 character.
std::string cut_big5(std::string_view text, std::size_t width);
