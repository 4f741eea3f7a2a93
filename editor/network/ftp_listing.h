#pragma once
// Remote entries as lines of a listing: the columns, the line format and
// the order are those of the folder listings (listings/listing_format,
// listings.h); this only turns a server's entries into their terms and
// adds the two folder lines a remote listing has away from home.
#include <string>
#include <string_view>
#include <vector>

#include "editor/listings/listing_format.h"
#include "editor/network/ftp_list_parse.h"

// W from the names (at least 8); with types T from their type texts (at
// least 4, and 10 when a folder is listed).
ListingGeometry remote_listing_geometry(const std::vector<FtpEntry>& entries, bool types);
// One entry's line; the server's date and time are shown as given.
std::string remote_listing_line(const FtpEntry& entry, const ListingGeometry& g, std::string_view description);
// A folder line of the listing's own ("..", "~ "): "<DIR>", a zero date and
// time, the text in the type column, the 0x7F marker.
std::string remote_folder_line(std::string_view name, std::string_view text, const ListingGeometry& g);
