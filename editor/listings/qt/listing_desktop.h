#pragma once
// The desktop services of the listings: file-type names from the shared
// MIME database in Traditional Chinese, and the freedesktop trash. They
// need no window, so batch and headless runs install them too.
#include <string>
#include <string_view>

// The zh_TW comment of the MIME type of an extension, in Big5; empty for
// an unknown extension or a text Big5 cannot hold.
std::string mime_type_description(std::string_view extension);
// Moves a file or folder to the trash of the desktop.
bool trash_path(const std::string& system_path, std::string& reason);
// Installs both for the listings.
void install_listing_services();
