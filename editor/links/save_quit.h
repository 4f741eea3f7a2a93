#pragma once
// Saving, closing and ending: [save], [file], [all save], [q] and its
// forms, [all quit], the close of the main window, and the end of the
// editor. A save never puts a half-written file in place and never clears
// the modified flag unless the write succeeded.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Document;
struct SaveGuard;

int cmd_save(const char* text, int length);
// The save of a document named by an FTP address, installed by the FTP
// session: 0 when it went back to the server, -1 when it stays modified.
extern int (*save_remote_document)();
// Installed by the forms: asked before a target naming a ".TAB" file is
// saved; may change the target; -1 cancels the save.
extern int (*table_save_hook)(Document& doc, std::string& target);
// Saves a document that has no file yet (NONAME) under the name the save
// dialog gives; -1 when the dialog was cancelled or the save failed.
int save_unnamed_document(Document& doc);
int cmd_file(const char* text, int length);
int cmd_all_save(const char* text, int length);
int cmd_q(const char* text, int length);
// Closes the current document from code as [q] does, asking first about
// unsaved changes: the document count left, 'N' when it is kept, 0 for Esc
// or nobody to answer (error 187 or 245), -1 when S failed to save.
int quit_current_document_asking();
int cmd_all_quit(const char* text, int length);

// Writes doc to path through the safe save; with real_save and own_name
// the document is no longer modified. A guard holds what [save] checked
// and gets the file written. 0, or -1 with error_number set.
int write_document_and_close(Document& doc, std::string_view path, bool real_save, bool own_name,
                             SaveGuard* guard = nullptr);
// Error 51 and -1 when the target's file system has less room than the
// document needs beyond the file already there.
int check_disk_space_for_save(std::string_view path, std::int64_t total_bytes);
// What [q] asks about a modified document: 'Y' close, 'N' keep, 'S' save
// and close, 0 for Esc (error 187) or when nobody can answer (error 245).
int ask_quit_modified(Document& doc);
// Before the editor ends: asks about each modified document whether to
// save it, discard its changes or cancel, and saves those to be saved.
// 0 when the editor may end; -1 with error_number set when the user
// cancelled, a save failed or nobody could answer (nothing is discarded).
int confirm_end_of_editor();
// The names of the documents with unsaved changes (none once the editor
// has ended).
std::vector<std::string> modified_document_names();
// Saves a document that has no file yet (NONAME) under the name the save
// dialog gives; -1 with error 246 when none is given.
int save_unnamed_document(Document& doc);

// The main window's close: runs "[allquitask]" when a document is modified
// and the user has that macro, then asks about each document still
// modified; ends the editor unless the user cancelled or nobody could
// answer (-1).
int request_all_quit();
// The orderly end: writes the file log, frees the documents, tells the
// host. code -1: no message.
void exit_editor(int code);
// Set by the print hand-off: removes its work files at the end, but those a
// print program still running may still read.
extern void (*remove_print_work_files)();
extern bool editor_exited;
extern std::int32_t push_button;  // %PushButton of the hook dialogs
extern bool background_run;       // the switch /B: no [OnQuit] at the last close
void register_save_quit_variables();
// Start state of the file commands (engine start-up): variables bound,
// file log unloaded, not exited.
void init_file_commands();
