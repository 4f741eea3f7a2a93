#pragma once
// What opening, saving and quitting ask of rooms above the links: the
// folder listings, the auto-save and backups, the file dialogs and the
// proofreader. The program's composition installs them at start; one left
// null does nothing (a file-name question counts as cancelled).
#include <string>
#include <string_view>

struct Document;
struct ReplacedFile;

struct FileHooks {
  // Folder listings: a name that lists a folder, the listing made, the
  // memory listing refreshed ([mdir]), a listing closed or its
  // descriptions saved (nonzero when the text was a listing's).
  int (*is_folder_or_pattern)(std::string_view name) = nullptr;
  int (*list_folder)(std::string_view pattern) = nullptr;
  int (*refresh_memory_dir)(const char* text, int length) = nullptr;
  void (*listing_document_closing)(Document* doc) = nullptr;
  int (*save_listing_descriptions)(const char* text, int length) = nullptr;
  void (*delete_topdir_cache)() = nullptr;
  // Auto-save and backups; the backup is 1 when made, 0 when none was
  // due, -1 when it was due and could not be made.
  int (*make_backup_copy)(const std::string& path) = nullptr;
  // The same for a save by rename, which may put the new text in place
  // itself (see SaveGuard::replace_keeping_old).
  int (*replace_keeping_old)(const std::string& path, const ReplacedFile& replace) = nullptr;
  void (*note_document_saved)(const std::string& name) = nullptr;
  void (*note_modified_document_closed)() = nullptr;
  void (*remove_autosave_files)() = nullptr;
  // The save dialog: false when cancelled.
  bool (*ask_save_file_name)(std::string_view folder, std::string_view file, std::string& chosen) = nullptr;
  // The proofreader's library, let go at the end.
  void (*unload_speller)() = nullptr;
};
extern FileHooks file_hooks;
