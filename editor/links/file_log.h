#pragma once
// The file log FILE.INI: for the 60 files edited last, where the cursor
// was. Loaded on first use, kept in memory, written at exit when it
// changed. Lines: "%-7d %-3d %s %s" (cursor line, screen row, time text,
// path), newest first.
#include <string>
#include <string_view>
#include <vector>

struct Document;

constexpr int FILE_LOG_ROWS = 60;
constexpr int FILE_LOG_DIALOG_ROWS = 36;

struct FileLogEntry {
  std::string path;
  int cursor_line = 0;   // 0-based
  int screen_row = -1;   // -1: unknown
  std::string time_text; // "%Y/%m/%d %H:%M:%S"
};

struct FileLog {
  std::vector<FileLogEntry> rows;  // at most 60
  bool changed = false;
  bool loaded = false;
  // The paths this editor logged or used: only their rows are written
  // back, into the log as other editors have left it meanwhile.
  std::vector<std::string> touched;
};
extern FileLog file_log;

// AUTOPOSITION: the log is kept, used on opening and saved at exit.
extern int auto_position;
void setopt_AUTOPOSITION(std::string_view value);

// Where the log lives: FILE.INI in the settings folder.
std::string file_log_path();
// Parses the text of FILE.INI into the table (garbage lines skipped), sorted
// newest first; false when the text does not begin with a digit.
bool parse_file_log(std::string_view text, FileLog& log);
std::string format_file_log(const FileLog& log);

void load_file_log();          // deletes a FILE.INI that does not begin with a digit
void save_file_log();          // writes when it has rows and changed; then empties the table
void free_file_log();          // empties the table without writing

// Names that are never logged (temporary, backup, unnamed, relative ...).
bool is_unlogged_file_name(std::string_view path);
// The absolute path a document name is logged under.
std::string logged_path_of(std::string_view name);
void log_saved_document(const Document& doc);
void restore_logged_position(Document& doc);

// The rows of the recent-files dialog ("0> name.ext        =>/folder/"),
// newest first, at most 36.
std::vector<std::string> file_log_dialog_rows();
// The dialog's answers: a chosen row is opened with [e "path"]; Clear
// deletes FILE.INI and empties the table.
int open_logged_file(int row);
void clear_file_log();
// [recent file]: the front end installs the dialog; it returns the chosen
// row, or -1 for Cancel (Clear is done by the dialog through
// clear_file_log).
extern int (*recent_file_dialog)(const std::vector<std::string>& rows);
int cmd_recent_file(const char* text, int length);
