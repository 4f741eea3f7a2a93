// Marking entries of a listing for the commands that act on many files,
// deleting the marked entries to the trash, and the system variables that
// report on listings.
#include <string>
#include <vector>

#include "editor/core/run_outcome.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/list_documents.h"
#include "editor/document/motion_commands.h"
#include "editor/dialogs/message_window.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/listings/listing_services.h"
#include "editor/listings/listing_state.h"
#include "editor/listings/listings.h"
#include "editor/command/builtin_calls.h"
#include "editor/command/set_command.h"
#include "editor/editing/position_commands.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/trash.h"

// Passes the platform layer's answer through: false means the entry was not moved, and reason then
// says why.
bool move_to_user_trash(const std::string& system_path, std::string& reason) {
  return platform::move_to_trash(system_path, reason);
}
// Called only through this pointer, so another trash can be put in its place. It may also be null;
// delete_marked_entries then reports a failure and deletes nothing.
bool (*move_to_trash)(const std::string& system_path, std::string& reason) = move_to_user_trash;

namespace {

constexpr int MSG_MOVED_TO_TRASH = 117;
// [dir.delete] in a run with nobody to ask: nothing was deleted.
constexpr int ERR_NOBODY_TO_ASK_DELETE = 330;

// The \x02 in both rules is the value of LISTING_MARK_BYTE, the byte set_mark_byte writes, so the
// three must change together.
const char PAIR_COLOUR_ON[] = "set paircolor \x02 LINE BLUE BLACK+ IN .DIR;.DIR1;.FTPDIR";
const char PAIR_COLOUR_OFF[] = "set paircolor \x02 LINE RESET IN .DIR;.DIR1;.FTPDIR";

// The one record of marks for all listings; its listing field names the document the count belongs
// to.
ListingMarks& marks() { return listing_state.marks; }

// Only files and folders below the listing's own entries can be marked:
// never the parent ".." or the root entry.
bool markable(Document& doc, int n) {
  const int kind = listing_kind(doc, n);
  // Summary, drive, server and share lines drop out here, so nothing in the top directory can be
  // marked.
  if (kind != LINE_FILE && kind != LINE_FOLDER) return false;
  const std::string name = listing_name(doc, n);
  return name != ".." && name != "/" && name != ".";
}

// The mark lives in the line itself, in the byte right after the name field: with a name width of
// 8 that is index 8. A line that ends before that byte counts as unmarked.
bool is_marked(Document& doc, int n) {
  const std::string line = document_line(doc, n);
  const std::size_t W = static_cast<std::size_t>(listing_info_of(doc).geometry.name_width);
  return line.size() > W && static_cast<unsigned char>(line[W]) == LISTING_MARK_BYTE;
}

// Changes only the byte in the text. The count, the last marked line and the colour rule are the
// caller's to keep in step, as toggle_mark does.
void set_mark_byte(Document& doc, int n, bool on) {
  std::string line = document_line(doc, n);
  const std::size_t W = static_cast<std::size_t>(listing_info_of(doc).geometry.name_width);
  // Trailing blanks are trimmed from entry lines, so a line can end inside the name field. Padding
  // it to W + 1 bytes makes line[W] exist before it is written.
  if (line.size() <= W) line.resize(W + 1, ' ');
  line[W] = on ? static_cast<char>(LISTING_MARK_BYTE) : ' ';
  set_document_line(doc, n, line);
}

// Marks or unmarks line n of the current listing, keeping the count and
// the colour rule that shows marked lines in step.
void toggle_mark(int n) {
  Document& doc = *current_document;
  if (!markable(doc, n)) return;
  ListingMarks& m = marks();
  // Only one listing holds marks at a time: marking in another one starts a fresh record, so its
  // count begins anew.
  if (!platform::equals_ignore_case(m.listing, doc.name)) m = ListingMarks{};
  m.listing = doc.name;
  const bool on = !is_marked(doc, n);
  set_mark_byte(doc, n, on);
  if (on) {
    m.count += 1;
    m.last_marked = n;
    // The rule is set only when the count goes from 0 to 1 and taken away when it returns to 0, so
    // marking ten lines in one go sets it once.
    if (m.count == 1) call_builtin_quietly(cmd_set, PAIR_COLOUR_ON);
  } else {
    m.count -= 1;
    if (m.count == 0) call_builtin_quietly(cmd_set, PAIR_COLOUR_OFF);
  }
  editor_host().redraw_window();
}

// Null when nothing is marked or when no document has the remembered name any more; callers must
// check for it.
Document* marks_listing() {
  if (marks().count <= 0 || marks().listing.empty()) return nullptr;
  return find_document_by_name(marks().listing);
}

// The path of the next marked entry of the marks' listing after line
// `after`, remembered as reported; "NULL" when there is none.
std::string next_marked_path(int after) {
  Document* doc = marks_listing();
  if (!doc) return "NULL";
  for (int n = std::max(after + 1, 3); n < doc->line_count; ++n) {
    if (!is_marked(*doc, n)) continue;
    marks().last_reported = n;
    const std::string path = listing_line_path(*doc, n);
    return path.empty() ? std::string("NULL") : path;
  }
  // Parking on the last line makes get_next_dir_mark_file answer "NULL" from then on, until the
  // first marked file is asked for again.
  marks().last_reported = doc->line_count - 1;
  return "NULL";
}

void get_first_dir_mark_file(SystemVariable& r) {
  marks().last_reported = 0;
  r.text = next_marked_path(2);
}

void get_next_dir_mark_file(SystemVariable& r) {
  Document* doc = marks_listing();
  // A last_reported of 0 means no walk has begun, so the next file is "NULL" until
  // FirstDirMarkFile has been read. The last line is an end too, since no line can follow it.
  if (!doc || marks().last_reported == 0 || marks().last_reported >= doc->line_count - 1) {
    r.text = "NULL";
    return;
  }
  r.text = next_marked_path(marks().last_reported);
}

void get_is_dir(SystemVariable& r) { r.number = is_directory_listing(); }
void get_is_list(SystemVariable& r) { r.number = is_list_document(); }
void get_is_top_dir(SystemVariable& r) { r.number = is_top_directory(); }

void get_dir_full_name(SystemVariable& r) {
  r.text.clear();
  if (!current_listing_info()) return;
  const int n = current_document->current_line;
  switch (current_line_kind(n)) {
    // Two backslashes stand for the top directory, the same text the history uses for it.
    case LINE_TOP: r.text = "\\\\"; break;
    case LINE_DRIVE:
    case LINE_SERVER: r.text = current_line_name(n); break;
    case LINE_SHARE: break;  // no shares are listed here
    // Files and folders give their path and the summary line gives the folder itself; a line of no
    // kind gives empty text.
    default: r.text = listing_line_path(n); break;
  }
}

void get_dir_short_name(SystemVariable& r) {
  r.text.clear();
  if (!current_listing_info()) return;
  const int n = current_document->current_line;
  const int kind = current_line_kind(n);
  // Unlike the full name, the summary line gives empty text here.
  if (kind == LINE_TOP) r.text = "\\\\";
  else if (kind != LINE_NONE && kind != LINE_SUMMARY) r.text = current_line_name(n);
}

}  // namespace

int cmd_dir_mark(const char*, int) {
  if (!current_listing_info()) return 0;
  commit_current_line();
  toggle_mark(current_document->current_line);
  return 0;
}

int cmd_dir_marks(const char*, int) {
  if (!current_listing_info()) return 0;
  commit_current_line();
  Document& doc = *current_document;
  const ListingMarks& m = marks();
  // Without an earlier mark in this same listing there is no range to fill, so the command acts
  // like a single mark and toggles the cursor's line.
  if (m.count <= 0 || !platform::equals_ignore_case(m.listing, doc.name) || m.last_marked < 0)
    return cmd_dir_mark(nullptr, -1);
  const int cursor = doc.current_line;
  const int from = std::min(m.last_marked, cursor), to = std::max(m.last_marked, cursor);
  // Lines already marked are passed over because toggle_mark would unmark them; lines that cannot
  // be marked are refused inside toggle_mark.
  for (int n = from; n <= to; ++n)
    if (!is_marked(doc, n)) toggle_mark(n);
  // toggle_mark leaves last_marked at the lowest line it marked. With the last mark on 9 and the
  // cursor on 5 it marks 5 to 8 and leaves 8, so the cursor's line is put back as the start of the
  // next range.
  marks().last_marked = cursor;
  return 0;
}

int cmd_dir_reset(const char*, int) {
  Document* doc = marks_listing();
  if (!doc) {
    marks() = ListingMarks{};
    return 0;
  }
  commit_current_line();
  Document* back = current_document;
  // The marks may belong to a listing that is not the current document. The position is then saved
  // before switching, so that "position tmp" can lead back afterwards.
  const bool away = !is_directory_listing() || current_document != doc;
  if (away) {
    save_named_position("tmp");
    switch_document(doc);
  }
  // Clears the bytes directly instead of through toggle_mark, as the whole record is reset right
  // after.
  for (int n = 3; n < doc->line_count; ++n)
    if (is_marked(*doc, n)) set_mark_byte(*doc, n, false);
  marks() = ListingMarks{};
  call_builtin_quietly(cmd_set, "set paircolor \x02 LINE RESET");
  if (away && back) call_builtin_quietly(cmd_position, "position tmp");
  else editor_host().redraw_window();
  call_builtin_quietly(cmd_set, "set paircolor \x02 LINE BLUE BLACK+ IN .DIR;.DIR1");
  return 0;
}

int delete_marked_entries() {
  Document& doc = *current_document;
  std::vector<std::string> paths;
  for (int n = 3; n < doc.line_count; ++n)
    if (is_marked(doc, n)) {
      const std::string path = listing_line_path(doc, n);
      if (!path.empty()) paths.push_back(path);
    }
  // Cleared before the first return, so a run with nothing marked, or one the user declines, ends
  // without an error.
  command_results.error = 0;
  if (paths.empty()) return 0;
  // Deleting is never silent: the user says yes first, and the entries go
  // to the trash, from where they can be brought back.
  std::string what = paths.front();
  // The question names the first entry and, for several, the total: three marked entries show as
  // the first path followed by " (3)".
  if (paths.size() > 1) what += " (" + std::to_string(paths.size()) + ")";
  // With nobody to ask nothing is deleted, and the run says so as an
  // error that names the files, as a quit of a modified document does.
  if (!editor_host().can_ask_user()) {
    const std::string text = what + ": " + message_file_text(ERR_NOBODY_TO_ASK_DELETE);
    error_number = ERR_NOBODY_TO_ASK_DELETE;
    set_error_text(error_number, text);
    note_run_failure("[dir.delete] " + text, true);
    command_results.error = 1;
    return -1;
  }
  const std::string question = fixed_big5("確定要刪除 ") + what + fixed_big5(" ？");
  if (!editor_host().ask_yes_no(question, fixed_big5("刪除"))) return 0;
  // Having no trash counts as a failure from the start; the loop below then stops at once and the
  // command returns -1.
  bool failed = !move_to_trash;
  if (!move_to_trash) report_file_failure("dir.delete", what, fixed_big5("沒有資源回收筒可用，沒有刪除"));
  cmd_open_message(fixed_big5("刪除中...").c_str(), -1);
  for (const std::string& path : paths) {
    if (!move_to_trash) break;
    std::string reason;
    // Paths in a listing are Big5, while the trash takes system names. One refused entry is
    // reported and the loop goes on to the others.
    if (!move_to_trash(platform::name_to_system(path), reason)) {
      failed = true;
      report_file_failure("dir.delete", path, fixed_big5("無法移到資源回收筒 (") + platform::name_from_system(reason) + ")");
    }
  }
  cmd_close_message(nullptr, -1);
  if (failed) {
    command_results.error = 1;
    error_number = ERR_BAD_FILE_NAME;
    return -1;
  }
  set_pending_message(MSG_MOVED_TO_TRASH);
  marks() = ListingMarks{};
  call_builtin_quietly(cmd_set, PAIR_COLOUR_OFF);
  // The listing shows what is left.
  const std::string pattern = listing_info_of(doc).pattern;
  return build_listing(pattern, true, nullptr);
}

// Called by init_listings. The three Is... getters fill the variable's number, the other four its
// text.
void register_listing_mark_variables() {
  set_system_variable_getter("FirstDirMarkFile", get_first_dir_mark_file);
  set_system_variable_getter("NextDirMarkFile", get_next_dir_mark_file);
  set_system_variable_getter("IsDir", get_is_dir);
  set_system_variable_getter("IsList", get_is_list);
  set_system_variable_getter("IsTopDir", get_is_top_dir);
  set_system_variable_getter("DirFullName", get_dir_full_name);
  set_system_variable_getter("DirShortName", get_dir_short_name);
}
