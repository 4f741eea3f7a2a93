#pragma once
// The desktop service of the listings: file-type names from the shared
// MIME database in Traditional Chinese. It needs no window, so batch and
// headless runs install it too. (The trash is the platform's own.)
#include <string>
#include <string_view>

// The zh_TW comment of the MIME type of an extension, in Big5; empty for
// an unknown extension or a text Big5 cannot hold.
std::string mime_type_description(std::string_view extension);
// Installs it for the listings.
void install_listing_services();
