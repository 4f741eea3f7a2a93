#pragma once
// Where a write through a name lands: a symbolic link is kept and the file
// it points at is written, also when that file does not exist yet (a link
// made for a file still to come), as cp and other editors do. In a folder
// other users may write, a link is followed only where trust lets it (see
// held_folder.h): one planted there by someone else redirects nothing.
#include <filesystem>

#include "platform/held_folder.h"

namespace platform {

// The name the last of a chain of symbolic links points at, relative
// links taken from the folder of the link that holds them; name itself
// when it is no link (or is not there). An empty path, with errno ELOOP
// when the links go round or run too deep, or EACCES when a link on the
// way may not be followed under trust.
std::filesystem::path link_target(const std::filesystem::path& name, LinkTrust trust = LinkTrust::Kernel);

}  // namespace platform
