#include "editor/links/file_log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "editor/command/interpreter.h"
#include "editor/core/host.h"
#include "editor/core/macro_quote.h"
#include "editor/core/messages.h"
#include "editor/document/document.h"
#include "editor/links/file_messages.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/paths.h"

FileLog file_log;
int auto_position = 1;
int (*recent_file_dialog)(const std::vector<std::string>& rows) = nullptr;

namespace {

std::string now_text() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  char buffer[32];
  if (t == static_cast<std::time_t>(-1) || !::localtime_r(&t, &tm) ||
      std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &tm) == 0)
    return "0000/00/00 00:00:00";
  return buffer;
}

// The time text counts whole seconds: rows of one second keep the order
// they have, which is the order they were logged in (newest first).
void sort_newest_first(FileLog& log) {
  std::stable_sort(log.rows.begin(), log.rows.end(),
                   [](const FileLogEntry& a, const FileLogEntry& b) { return a.time_text > b.time_text; });
}

// The row of a path just logged or used, moved to the top with the time of
// now: the table's order is the order of logging, newest first.
FileLogEntry* touch_row(const std::string& path) {
  auto& rows = file_log.rows;
  const auto it = std::find_if(rows.begin(), rows.end(),
                               [&](const FileLogEntry& row) { return platform::equals_ignore_case(row.path, path); });
  if (it == rows.end()) return nullptr;
  std::rotate(rows.begin(), it, it + 1);
  rows.front().time_text = now_text();
  return &rows.front();
}

void touch(const std::string& path) {
  for (const std::string& p : file_log.touched)
    if (platform::equals_ignore_case(p, path)) return;
  file_log.touched.push_back(path);
}

void ensure_loaded() {
  if (!file_log.loaded) load_file_log();
}

bool contains_ignore_case(std::string_view text, std::string_view part) {
  const std::string t = platform::fold_case(text), p = platform::fold_case(part);
  return t.find(p) != std::string::npos;
}

}  // namespace

void setopt_AUTOPOSITION(std::string_view value) {
  auto_position = !value.empty() && (value[0] == '1' || platform::equals_ignore_case(value, "on")) ? 1 : 0;
}

std::string file_log_path() { return (platform::settings_folder() / "FILE.INI").string(); }

bool parse_file_log(std::string_view text, FileLog& log) {
  log.rows.clear();
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  std::size_t at = 0;
  while (at < text.size() && static_cast<int>(log.rows.size()) < FILE_LOG_ROWS) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(at, end - at));
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // cursor line, screen row, "YYYY/MM/DD HH:MM:SS", then the path (which
    // may hold blanks) to the end of the line.
    int cursor_line = 0, screen_row = 0, used = 0;
    char date[11] = {}, time[9] = {};
    if (std::sscanf(line.c_str(), "%d %d %10s %8s %n", &cursor_line, &screen_row, date, time, &used) != 4 ||
        used <= 0)
      continue;
    std::string path = line.substr(static_cast<std::size_t>(used));
    if (path.empty() || path[0] != '/' || std::strlen(date) != 10 || std::strlen(time) != 8) continue;
    if (cursor_line < 0) cursor_line = 0;
    if (screen_row < -1) screen_row = -1;
    log.rows.push_back({path, cursor_line, screen_row, std::string(date) + " " + time});
  }
  sort_newest_first(log);
  return true;
}

std::string format_file_log(const FileLog& log) {
  std::string out;
  char head[40];
  for (const FileLogEntry& row : log.rows) {
    std::snprintf(head, sizeof head, "%-7d %-3d ", row.cursor_line, row.screen_row);
    out += head + row.time_text + " " + row.path + "\r\n";
  }
  return out;
}

void load_file_log() {
  file_log = FileLog{};
  file_log.loaded = true;
  std::string text;
  const std::string path = file_log_path();
  if (!platform::read_whole_file(path, text)) return;
  if (!parse_file_log(text, file_log)) {
    // An old or foreign file: start afresh.
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
}

void save_file_log() {
  if (file_log.loaded && file_log.changed && !file_log.touched.empty()) {
    // Other editors may have written the log since it was read: under the
    // lock of every settings write, this editor's rows go into the log as
    // it is now, and every other row stays as they left it. The names of
    // the files edited last are for the user alone.
    platform::update_file_atomically(file_log_path(), [](std::string& bytes) {
      FileLog now;
      parse_file_log(bytes, now);  // an old or foreign file starts afresh
      // This editor's rows first, in the order it logged them: in a second
      // they share with rows of the file they are the newer ones.
      std::vector<FileLogEntry> mine;
      for (const FileLogEntry& row : file_log.rows) {
        const bool touched = std::any_of(file_log.touched.begin(), file_log.touched.end(),
                                         [&](const std::string& p) { return platform::equals_ignore_case(p, row.path); });
        if (!touched) continue;
        std::erase_if(now.rows, [&](const FileLogEntry& r) { return platform::equals_ignore_case(r.path, row.path); });
        mine.push_back(row);
      }
      now.rows.insert(now.rows.begin(), mine.begin(), mine.end());
      sort_newest_first(now);
      if (static_cast<int>(now.rows.size()) > FILE_LOG_ROWS) now.rows.resize(FILE_LOG_ROWS);
      bytes = format_file_log(now);
      return true;
    }, nullptr, platform::FileAccess::Private);
  }
  free_file_log();
}

void free_file_log() { file_log = FileLog{}; }

std::string logged_path_of(std::string_view name) {
  if (name.empty() || name[0] == '.') return std::string(name);
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(platform::name_to_system(name), ec);
  if (ec) return std::string(name);
  return platform::name_from_system(p.lexically_normal().string());
}

bool is_unlogged_file_name(std::string_view path) {
  if (path.empty() || path[0] != '/') return true;
  const std::string_view file = path.substr(path.rfind('/') + 1);
  if (!file.empty() && file[0] == '_') return true;
  for (const char* part : {"/_", "/NONAME", ".BAK", ".TMP", "MYPHRASE.DAT", "PNTCODE.DAT"})
    if (contains_ignore_case(path, part)) return true;
  const std::string temp = platform::temp_folder().string() + "/";
  return path.compare(0, temp.size(), temp) == 0;
}

void log_saved_document(const Document& doc) {
  const std::string path = logged_path_of(doc.name);
  if (doc.is_work_document() || is_unlogged_file_name(path)) return;
  ensure_loaded();
  file_log.changed = true;
  touch(path);
  if (FileLogEntry* row = touch_row(path)) {
    row->cursor_line = doc.current_line;
    row->screen_row = doc.cursor_row;
    return;
  }
  file_log.rows.insert(file_log.rows.begin(), {path, doc.current_line, doc.cursor_row, now_text()});
  if (static_cast<int>(file_log.rows.size()) > FILE_LOG_ROWS) file_log.rows.resize(FILE_LOG_ROWS);
}

void restore_logged_position(Document& doc) {
  const std::string path = logged_path_of(doc.name);
  if (doc.is_work_document() || is_unlogged_file_name(path)) return;
  ensure_loaded();
  FileLogEntry* row = touch_row(path);
  if (!row) {
    log_saved_document(doc);
    return;
  }
  touch(path);
  const int last = std::max(doc.line_count - 1, 0);
  doc.current_line = std::min(row->cursor_line, last);
  if (row->screen_row < 0) {
    doc.cursor_row = std::min(doc.current_line, std::max(editor_host().window_text_rows() - 1, 0));
  } else {
    doc.cursor_row = std::min(row->screen_row, last);
  }
  doc.cursor_row = std::min(doc.cursor_row, doc.current_line);
}

std::vector<std::string> file_log_dialog_rows() {
  ensure_loaded();
  sort_newest_first(file_log);
  std::vector<std::string> rows;
  const int n = std::min(static_cast<int>(file_log.rows.size()), FILE_LOG_DIALOG_ROWS);
  for (int i = 0; i < n; ++i) {
    const std::string& path = file_log.rows[static_cast<std::size_t>(i)].path;
    const std::size_t slash = path.rfind('/');
    std::string file = path.substr(slash + 1);
    if (file.size() < 16) file.resize(16, ' ');
    const char key = static_cast<char>(i < 10 ? '0' + i : 'A' + (i - 10));
    rows.push_back(std::string(1, key) + "> " + file + "=>" + path.substr(0, slash + 1));
  }
  return rows;
}

int open_logged_file(int row) {
  ensure_loaded();
  if (row < 0 || row >= static_cast<int>(file_log.rows.size())) return -1;
  // The path goes into the macro as one quoted word, never as bare text.
  const std::string word = quote_macro_argument(file_log.rows[static_cast<std::size_t>(row)].path);
  return run_macro(("[e " + word + "]").c_str());
}

void clear_file_log() {
  std::error_code ec;
  std::filesystem::remove(file_log_path(), ec);
  file_log.rows.clear();
  file_log.touched.clear();
  file_log.changed = false;
  file_log.loaded = true;
}

int cmd_recent_file(const char*, int) {
  const std::vector<std::string> rows = file_log_dialog_rows();
  if (!recent_file_dialog) return 0;
  if (rows.empty()) {
    set_pending_message(MSG_NO_RECENT_FILES);  // said, not a dialog with nothing to choose
    return 0;
  }
  const int chosen = recent_file_dialog(rows);
  return chosen < 0 ? -1 : open_logged_file(chosen);
}
