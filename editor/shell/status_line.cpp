/*
 * Builds the fields of the status row, the frame title and the light bar from the current document
 * and the editor's settings. The file name has to be drawn first, because its length in
 * status_text_length places the input mode, the folder and the lower limit of the line and column;
 * the margins, the clock and the usual place of the numbers are measured from the right edge. The
 * line and column field and the input mode compete for the same room, and show_line_column settles
 * that on each call. What was last written is remembered between calls, so that leftovers are
 * blanked and an unchanged title is not sent again.
 */
#include "editor/shell/status_line.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/command/variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/margins.h"
#include "editor/document/typing_basics.h"
#include "editor/links/edition.h"
#include "editor/core/host.h"
#include "editor/shell/caret_modes.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/input_methods.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/status_row.h"
#include "editor/shell/text_windows.h"
#include "platform/codec.h"
#include "platform/folders.h"

bool title_dirty = false;
bool chime_armed = true;
int gb_limit_row = 0;

namespace {

std::string last_title;
// Null means the system's time.
StatusClock status_clock = nullptr;
// The leftmost column the line and column field last wrote.
int line_column_reach = INT_MAX;

// Keeps the low byte, which is what a cell's attribute byte can hold.
int attr(int item) { return color_items[item] & 0xFF; }
// Below this width the margins and the clock are left out.
bool narrow() { return status_geometry.status_width < 76; }

// The variable is read before its text is taken. An unknown name gives an empty text, as it gives
// 0 in system_number.
std::string system_text(const char* name) {
  SystemVariable* row = find_system_variable(name);
  if (!row) return {};
  read_system_variable(*row);
  return row->text;
}

std::int32_t system_number(const char* name) {
  SystemVariable* row = find_system_variable(name);
  if (!row) return 0;
  read_system_variable(*row);
  return row->number;
}

// Null for an unknown variable or one that is not of type 'S'. The pointer leads into the variable
// itself, so it must not be kept once the variable may change.
const std::string* user_text(const char* name) {
  const UserVariable* v = find_user_variable(name);
  return v && v->type == 'S' ? &v->text : nullptr;
}

std::string to_big5_path(const std::filesystem::path& p) { return platform::utf8_to_big5(p.string()); }

struct LineColumnField {
  int start = 0;
  std::string text;
};

// Where the line and column stand on the status row and what they show:
// the line, at least two blanks and the column, from the usual place and
// padded to a blank before the typing mode's text (which begins 7 columns
// from the right). A long line number or column moves the field left, so
// it still ends there; where that would cover the input mode's field, the
// input mode gives way, and only in a window too narrow for the file name
// and the numbers side by side do the numbers run into the typing mode.
LineColumnField plan_line_column() {
  LineColumnField f;
  const Document* doc = current_document;
  if (!doc) return f;
  const long line = static_cast<long>(doc->current_line) + 1;
  const int column = doc->cursor_column + 1;
  const int left = status_row_left();
  const int mode_column = left + status_geometry.status_width - 7;
  char numbers[40];
  std::snprintf(numbers, sizeof numbers, "%-5ld  %d", line, column);
  f.text = numbers;
  const int length = static_cast<int>(f.text.size());
  f.start = std::min(left + status_geometry.status_width - (is_chinese_language() ? 18 : 19), mode_column - 1 - length);
  const int after_name = left + status_text_length + 1;
  // With a name of 20 and an input field of 14, a start of 35 or less would touch the input mode.
  // The numbers may then use its columns, but no further left than 21, just after the name.
  if (f.start <= after_name + input_mode_width) f.start = std::max(f.start, after_name);
  f.start = std::max(f.start, left);
  if (f.start + length < mode_column) f.text.append(static_cast<std::size_t>(mode_column - f.start - length), ' ');
  return f;
}

}  // namespace

void draw_status_line() {
  // The whole width is blanked first because several fields below draw nothing under some
  // conditions, and their old text would stay.
  clear_status_row(status_geometry.status_row, attr(4));
  draw_status_file_name();
  draw_status_clock(1);
  draw_status_folder();
  draw_status_margins();
  if (current_document) {
    set_caret_mode(window_mode_letter());
    show_line_column();
  }
}

void draw_status_file_name() {
  Document* doc = current_document;
  title_dirty = true;
  if (!doc) {
    status_text_length = 0;
    return;
  }
  const bool modified = is_document_modified(doc) != 0;
  std::string text = system_text("File");
  // Each mark takes two columns whether set or not, so the fields that follow do not shift when
  // the document becomes modified.
  text += modified ? " *" : "  ";
  text += system_number("InRecord") ? " R" : "  ";
  put_status_text(status_row_left(), text, modified ? attr(3) : attr(4));
  status_text_length = static_cast<int>(text.size());
  // Planned again with the new name length, so that the value is current when the input mode's
  // field is drawn next.
  line_column_start = plan_line_column().start;
  draw_input_mode_status(0);
}

void draw_status_folder() {
  if (!current_document) return;
  std::string text;
  const std::string* file_cmd = user_text("@FileCmd");
  if (file_cmd && *file_cmd == "FTP") {
    text = "FTP:~/" + system_text("FtpPath");
  } else {
    // With an error code, a working folder that can't be read gives an empty path instead of an
    // exception.
    std::error_code ec;
    text = to_big5_path(std::filesystem::current_path(ec));
    const std::string documents = to_big5_path(platform::documents_folder());
    const std::string desktop = to_big5_path(platform::desktop_folder());
    if (!documents.empty() && text.rfind(documents, 0) == 0) {
      text = "\xA7\xDA\xAA\xBA\xA4\xE5\xA5\xF3" + text.substr(documents.size());  // 我的文件
    } else if (!desktop.empty() && text.rfind(desktop, 0) == 0) {
      text = "\xAE\xE0\xAD\xB1" + text.substr(desktop.size());  // 桌面
    }
  }
  text = text.substr(0, 260);
  // The other fields and the label take 63 columns. In a window of 80, a name field of 7 or more
  // leaves 10 or less and the folder is not shown; 120 columns with a name of 20 leave 37.
  const int room = status_geometry.status_width - (status_text_length + 63);
  if (room <= 10) return;
  if (static_cast<int>(text.size()) > room) {
    // Cut on a character boundary.
    int keep = 0;
    while (keep < room - 3) keep += (static_cast<unsigned char>(text[keep]) >= 0x81 && keep + 2 <= room - 3) ? 2 : 1;
    text = text.substr(0, std::min(keep, room - 3)) + "...";
  }
  const int column = status_row_left() + status_text_length + 18;
  put_status_text(column, "\xA4\x75\xA7\x40\xA5\xD8\xBF\xFD\xA1\x47", attr(4));  // 工作目錄：
  // The label is five characters of two columns each, hence the 10.
  put_status_text(column + 10, text, attr(4));
}

void draw_status_margins() {
  Document* doc = current_document;
  if (!doc || narrow() || margin_state.on == 0) return;
  std::string numbers = doc->margins_command;
  // The command's own closing bracket is kept and closes the one written before the numbers: "[Set
  // Margins 5,70]" leaves "5,70]".
  const std::string lead = "[set margins ";
  if (numbers.size() >= lead.size() && std::equal(lead.begin(), lead.end(), numbers.begin(),
                                                  [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
    numbers = numbers.substr(lead.size());
  put_status_text(status_row_left() + status_geometry.status_width - 32, "\xC3\xE4\xAC\xC9 [" + numbers, attr(4));  // 邊界 [
}

void draw_status_clock(int direct) {
  const int timer = editor_options.timer;
  // The clock stands in the same columns as the margins, so it is dropped while margins are on.
  if (timer == 0 || narrow() || is_popup_open() || margin_state.on != 0 || !current_document) return;
  const std::time_t now = status_clock ? status_clock() : std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  int hour = t.tm_hour;
  // With a timer of 12 or less, 15 becomes 3; noon stays 12 and midnight shows as 00.
  if (timer <= 12 && hour > 12) hour -= 12;
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d", t.tm_mon + 1, t.tm_mday, hour, t.tm_min);
  const int column = status_row_left() + status_geometry.status_width - 32;
  // A direct call writes to the display cells at once, then puts the former draw target back. The
  // text is written there too at the end, so the two do not differ.
  if (direct) {
    unsigned char* previous = draw_to_display();
    put_status_text(column, text, attr(4));
    set_draw_target(previous);
  }
  // The clock is drawn many times within a minute. The first call in minute 0 or 30 chimes and
  // disarms, and any other minute arms the chime again.
  if (t.tm_min == 0 || t.tm_min == 30) {
    if (chime_armed) {
      chime_armed = false;
      show_numbered_message(t.tm_min == 0 ? 181 : 182);
      editor_host().play_sound("beep");
    }
  } else {
    chime_armed = true;
  }
  put_status_text(column, text, attr(4));
}

void show_line_column() {
  if (!current_document) return;
  const LineColumnField f = plan_line_column();
  const int input_column = status_row_left() + status_text_length + 1;
  const int input_end = input_column + input_mode_width;
  const bool input_fits = input_end < f.start;
  // What a field further left wrote goes (never the input mode's field
  // while it stands).
  const int keep_left = input_mode_shown && input_fits ? input_end : input_column;
  // If the field last began at 59 and now begins at 61, columns 59 and 60 are blanked. At most 8
  // columns are cleared, and a reach of INT_MAX, before the first draw, clears none.
  const int from = std::max({line_column_reach, keep_left, f.start - 8});
  if (from < f.start) put_status_text(from, std::string(static_cast<std::size_t>(f.start - from), ' '), attr(4));
  line_column_reach = f.start;
  line_column_start = f.start;
  if (!input_fits && input_mode_shown) {
    // The input mode gives way: none of its characters stays half covered.
    const int n = std::min(input_end, f.start) - input_column;
    if (n > 0) put_status_text(input_column, std::string(static_cast<std::size_t>(n), ' '), attr(4));
    input_mode_shown = false;
  } else if (input_fits && !input_mode_shown) {
    // The numbers have moved back far enough, so the input mode returns.
    draw_input_mode_status(0);
  }
  put_status_text(f.start, f.text, attr(4));
}

void update_title_bar() {
  // The edition's own title first, as its users know the program (kept
  // as UTF-8; the title is Big5 like the document's name).
  std::string title = platform::utf8_to_big5(edition_identity.product_title);
  title += " \xA2\x77 ";  // ─
  if (!editor_options.caption.empty()) {
    title += editor_options.caption;
  } else if (Document* doc = current_document) {
    title += doc->name;
    title += ' ';
    title += is_document_modified(doc) ? '*' : ' ';
  }
  if (title.size() > 259) title.resize(259);
  title_dirty = false;
  if (title == last_title) return;
  // update_title passes no text, so the new title must be in last_title, readable through
  // last_frame_title, before the host is called.
  last_title = title;
  editor_host().update_title();
}

const std::string& last_frame_title() { return last_title; }

void draw_light_bar() {
  Document* doc = current_document;
  if (!doc || !editor_options.light_bar || (doc->flags & DOC_IN_COMMAND_LINE) || is_popup_open() || !current_window)
    return;
  const int row = current_window->top + doc->cursor_row;
  if (row < 0 || row > current_window->bottom || row >= cell_screen.rows) return;
  unsigned char* cells = display_cell_address(row, 0);
  if (!cells) return;
  const int bar = attr(11);
  for (int c = current_window->left; c <= current_window->right && c < cell_screen.columns; ++c)
    cells[2 * c + 1] = static_cast<unsigned char>(((cells[2 * c + 1] & 0x0F) + bar) & 0xFF);
  editor_host().paint_cell_rows(row, row);
}

void status_line_idle_tick() {
  if (prompt_active) return;  // the prompt holds the status row
  draw_status_clock(1);
}

void set_status_clock(StatusClock clock) { status_clock = clock; }

void reset_status_line() {
  chime_armed = true;
  last_title.clear();
  status_text_length = 0;
  gb_limit_row = 0;
  line_column_reach = INT_MAX;
  line_column_start = INT_MAX;
  input_mode_shown = false;
}
