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

// Where the file managers' own context-menu entries go, under
// $XDG_DATA_HOME (default ~/.local/share): a Dolphin service menu, a Nemo
// action and a Nautilus script. Each starts the editor once with all the
// selected files, in order, so they open in one editor (a running editor
// takes them over through its hand-over). Empty when there is no home.
struct FileManagerEntries {
  std::filesystem::path dolphin, nemo, nautilus;
};
FileManagerEntries file_manager_entry_paths();

// Writes the registry keys and the entries. The editor's folder is the
// registry's HomeDir, else library_path's folder when the editor is there
// (then written as HomeDir). False when any of it could not be written, or
// there is no editor to start or no data folder to put the entries in.
// A file at an entry's place that registering did not make (by its mark)
// is neither written over nor removed: registering fails before writing
// anything, unregistering leaves it.
// A registering that fails takes back what it wrote (registry values and
// keys, entries, the folders made for them) before it returns.
bool register_server(const std::string& library_path);
bool unregister_server();
// Why the last of the two failed: the file or folder and the reason, and
// whether what was written was taken back; empty after one that worked.
const std::string& registration_problem();

}  // namespace contexo
