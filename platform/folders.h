#pragma once
// The folders the programs use in place of the Windows, program, temp and
// user folders.
#include <filesystem>
#include <string_view>

namespace platform {

namespace fs = std::filesystem;

// Where the build or install puts the programs and their shipped data: the
// folder of the running executable, unless set_program_folder overrides it.
fs::path program_folder();
void set_program_folder(const fs::path& folder);

// $SCRIVANE_HOME, else $XDG_CONFIG_HOME/scrivane, else ~/.config/scrivane.
// Created on first use.
fs::path settings_folder();

// Where the programs keep what they make and must outlive a reboot (the
// backups of saved files): $SCRIVANE_HOME/state when a private home is set,
// else $XDG_STATE_HOME/scrivane, else ~/.local/state/scrivane. Not created.
fs::path state_folder();

// A per-user folder below $TMPDIR (or /tmp) created with mode 0700; every
// fixed temp name of the programs lives here.
fs::path temp_folder();

// Where what lives only while the user's programs run is kept (the
// hand-over sockets, the save locks): $XDG_RUNTIME_DIR/scrivane when that
// is the user's own folder, else the temp folder above; 0700 either way.
fs::path runtime_folder();

// Makes folder one only this user can open: created 0700 (its parents as
// usual), or an existing one of ours narrowed to 0700. False when it is not
// a plain folder of ours.
bool make_private_folder(const fs::path& folder);

// Creates a new empty file prefix + XXXXXX + suffix in the temp folder
// (mode 0600, a name nobody else has) and returns its path; empty on
// failure.
fs::path create_temp_file(std::string_view prefix, std::string_view suffix = {});

// XDG user folders, falling back to $HOME.
fs::path documents_folder();
fs::path desktop_folder();

// Finds a data file by exact name first, then without regard to case, in
// the given folder. Returns an empty path when there is none.
fs::path find_in_folder(const fs::path& folder, std::string_view name);

// A file (or folder) of the program folder by the name the code asks for,
// found as find_in_folder finds it, so that "SCRIVANE.TXT" finds the
// shipped scrivane.txt; where there is none, the path it would have there
// (for a message naming it). Code never joins a name to program_folder()
// itself.
fs::path program_file(std::string_view name);

// Data files: the settings folder first, then the program folder (which may
// be read-only). Returns an empty path when the file exists in neither.
fs::path find_data_file(std::string_view name);
// The same with the shipped files in another folder than the program's.
fs::path find_data_file(std::string_view name, const fs::path& shipped_folder);

// The folder of the executable or shared library that holds the given
// code or data address (a library's own folder, whoever loaded it); empty
// when it cannot be told.
fs::path module_folder(const void* address);

// Where a data file that the programs write goes: an existing file in the
// settings folder, else a new one there (its folder made when missing).
fs::path writable_data_file(std::string_view name);

}  // namespace platform
