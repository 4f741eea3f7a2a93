#pragma once
// The lines of a remote listing ".FTPDIR" in the line format every listing
// shares: name, mark column, size or "<DIR>", date, time, type, the 0x7F
// end of the fixed part, and the description. Kept apart from the session
// so that local and remote listings can build their lines alike.
#include <string>
#include <string_view>
#include <vector>

#include "editor/network/ftp_list_parse.h"

struct ListingColumns {
  int name_width = 8;   // W: the longest name, at least 8
  int type_width = 0;   // T: 0 without types
  bool types = false;   // %DirFileType
  // D: where the description begins (the 0x7F marker stands at D - 1).
  int description_column() const { return name_width + type_width + (types ? 1 : 0) + 26; }
};

// The type text of an entry: the folder text, the description of the file
// class of its extension, "EXT 檔案" without one, or "檔案" (Big5).
std::string listing_type_text(const FtpEntry& entry);
ListingColumns listing_columns(const std::vector<FtpEntry>& entries, bool types);
std::string format_listing_line(const FtpEntry& entry, const ListingColumns& columns,
                                std::string_view description);
// A folder line made by the listing itself ("..", "~ "): "<DIR>", a zero
// date and time, the text in the type column, the marker.
std::string listing_folder_line(std::string_view name, std::string_view text, const ListingColumns& columns);
// "=" over the width (at least 80) with blanks at the column borders.
std::string listing_separator(const ListingColumns& columns, int screen_width);
// Folders first, each group in name order (without regard to case).
void sort_listing_lines(std::vector<std::string>& lines, int name_width);

// The description a descriptions file (its whole text) gives a name: the
// first line that begins with the name (without regard to case), or the
// name in double quotes, followed by a blank; the text after that blank.
std::string find_description(std::string_view descriptions, std::string_view name);
