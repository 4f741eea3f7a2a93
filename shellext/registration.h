#pragma once
// What registering the server leaves behind: the class, the handler entry for
// every file type, the approved-extension entry and the type library in the
// registry store, and a desktop entry so that file managers offer the command.
#include <filesystem>
#include <string>

#include "shellext/com.h"

namespace contexo {

std::string guid_text(const GUID& g);  // "{36DF3E90-4AC9-...}"

// The desktop entry's path: $XDG_DATA_HOME/applications (default
// ~/.local/share/applications).
std::filesystem::path desktop_entry_path();

bool register_server(const std::string& library_path);
bool unregister_server();

}  // namespace contexo
