#pragma once
// Folder listings: a folder shown as the work document ".DIR" (or ".DIR1"
// beside a ".DIR" in the other pane) in the line format of
// listing_format.h; walking folders, opening entries, the descriptions file
// DIR.DOC, marks, the list of open documents ".MEMORY_DIR", the quick view,
// the folder chooser and the top directory of mounted file systems.
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct Document;

// Commands.
int cmd_dir(const char* text, int length);
int cmd_redir(const char* text, int length);
int cmd_dir_load(const char* text, int length);
int cmd_dir_down(const char* text, int length);
int cmd_dir_up(const char* text, int length);
int cmd_dir_delete(const char* text, int length);
int cmd_cd(const char* text, int length);
int cmd_md(const char* text, int length);
int cmd_rd(const char* text, int length);
int cmd_dir_mark(const char* text, int length);
int cmd_dir_marks(const char* text, int length);
int cmd_dir_reset(const char* text, int length);
int cmd_mdir(const char* text, int length);
int cmd_dir_view(const char* text, int length);
int cmd_systemdir(const char* text, int length);

// In place of the name: a name beginning "." and another character becomes
// "*" + name; the result is a full, normal path; with folder_flag a folder
// (or a name ending "/") gets "/*.*".
std::string expand_file_pattern(std::string_view name, bool folder_flag);
// 1 for a wildcard pattern, a name ending "/", ".", ".." or an existing
// folder: [e] lists these instead of opening them.
int is_folder_or_pattern(std::string_view name);
// Lists a pattern (a folder, or "\\" for the top directory) as [dir] from
// code does. 0, or -1 with error 25 when nothing answers the pattern.
int list_folder(std::string_view pattern);
// Builds a listing of the pattern: sorted (folders first) or in the file
// system's order; with report, only the entry lines (at most 64, in the
// file system's order) go there and no document changes.
int build_listing(const std::string& pattern, bool sorted, std::vector<std::string>* report);
int listing_report(const std::string& path, std::vector<std::string>& lines);
// [save] of a listing: its descriptions go to the descriptions file of the
// folder. 0, or -1 with the error set.
int save_dir_doc(const std::string& folder);
// [save] while a listing (not the top directory) is current: the argument
// (a folder ending "/") or the listing's own folder. 1 when it handled the
// save, 0 when the current document is no such listing.
int save_listing_descriptions(const char* text, int length);

// What remote listings share with the folder listings: the type text of an
// entry, the order of the entry lines from `first` on (folders first, each
// group by name), and the descriptions of a descriptions file's text (by
// name, folded as fold_case does; the first line of a name counts).
std::string listing_type_text(std::string_view name, bool folder);
void sort_listing_entry_lines(std::vector<std::string>& lines, std::size_t first, int name_width);
std::map<std::string, std::string> parse_descriptions(std::string_view bytes);

// The keystroke hook of listings: 1 when the key was used.
int listing_type_ahead(int key);
// The action of [dir.load] and of Enter in the quick view.
void open_listing_entry();

// The top directory.
int show_top_directory();
int is_top_directory();
void delete_topdir_cache();

// A document is about to close: what the listings kept about it goes.
void listing_document_closing(Document* doc);
// Start state: variables bound, hooks installed, history and marks empty.
void init_listings();
