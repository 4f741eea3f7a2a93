#include "editor/listings/remote_listing.h"

#include "editor/document/document.h"

RemoteListingHooks remote_listing_hooks;

bool is_ftp_address(std::string_view text) { return text.substr(0, 6) == "FTP://"; }

bool is_remote_listing(const Document& doc) { return doc.name == ".FTPDIR"; }
