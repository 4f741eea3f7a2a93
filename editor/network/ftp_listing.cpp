/*
 * Lays out a server's entries as listing lines. The geometry has to be taken first, over the same
 * entries that will be printed, since both line builders place their columns by it; dates pass
 * through a local calendar time on the way to the shared line formatter.
 */
#include "editor/network/ftp_listing.h"

#include <algorithm>
#include <ctime>

#include "editor/listings/listings.h"

namespace {

std::time_t local_time_of(const FtpEntry& e) {
  std::tm t{};
  t.tm_year = e.year - 1900;
  t.tm_mon = e.month - 1;
  t.tm_mday = e.day;
  t.tm_hour = e.hour;
  t.tm_min = e.minute;
  // -1 lets mktime decide whether daylight saving applies on that date; a fixed 0 would shift
  // summer times by an hour.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

}  // namespace

ListingGeometry remote_listing_geometry(const std::vector<FtpEntry>& entries, bool types) {
  ListingGeometry g;
  bool any_folder = false;
  int longest_type = 0;
  for (const FtpEntry& e : entries) {
    // Measured on the name as the listing shows it, which is what takes up the column.
    g.name_width = std::max(g.name_width, static_cast<int>(listing_shown_name(e.name).size()));
    if (types) longest_type = std::max(longest_type, static_cast<int>(listing_type_text(e.name, e.folder).size()));
    any_folder = any_folder || e.folder;
  }
  if (types) {
    g.type_flag = 1;
    g.type_width = std::max({longest_type, 4, any_folder ? 10 : 0});
  }
  return g;
}

std::string remote_listing_line(const FtpEntry& entry, const ListingGeometry& g, std::string_view description) {
  ListingEntry e;
  e.name = entry.name;
  e.folder = entry.folder;
  e.size = entry.size;
  e.write_time = local_time_of(entry);
  if (g.type_flag) e.type_text = listing_type_text(entry.name, entry.folder);
  e.description = std::string(description);
  return listing_entry_line(e, g);
}

std::string remote_folder_line(std::string_view name, std::string_view text, const ListingGeometry& g) {
  std::string line(name);
  // Pads a short name, and also cuts one longer than the column.
  line.resize(static_cast<std::size_t>(g.name_width), ' ');
  line += " <DIR>    00/00/00 00:00A ";
  line += text;
  const std::size_t marker = static_cast<std::size_t>(g.description_column() - 1);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // Trailing blanks went first, so only visible text longer than the columns can push the marker
  // right.
  if (line.size() < marker) line.resize(marker, ' ');
  line += static_cast<char>(LISTING_FIXED_END);
  return line;
}
