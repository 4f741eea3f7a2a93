/*
 * Shows a document or file in the top popup window and lets keys or mouse page through it, with or
 * without a selected row. cmd_browse collects the lines through read_lines and hands them to a
 * Browser. Its run loop paints, reads one key and passes it to handle until that returns a line or
 * a cancel. Keys may push the position out of range, because settle brings it back before the next
 * paint. A confirmed choice leaves its place in remembered, where a later call can resume; list
 * mode also fills menu_select and the string result.
 */
#include "editor/shell/list_browser.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/big5.h"
#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/command/input_events.h"
#include "editor/command/key_codes.h"
#include "editor/command/key_table.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/core/host.h"
#include "editor/core/mouse_state.h"
#include "editor/links/document_links.h"
#include "editor/shell/caret_modes.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/popup_windows.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

std::int32_t menu_select = 0;

namespace {

constexpr int MSG_BROWSE_HINT = 99;
constexpr std::size_t STRING_LIMIT = 127;
constexpr int SHIFT_COLUMNS = 8;
constexpr int FIELD_WIDTH = 20;

// Kept as top line and row, not as one line number, so that a resumed list shows the choice at the
// same height in the window.
struct RememberedPlace {
  int top = 0;
  int row = 0;
};
RememberedPlace remembered;

// The lines of an open document of that name, else of the file.
bool read_lines(const std::string& name, std::vector<std::string>& lines) {
  if (Document* doc = find_document_by_name(name)) {
    // Text still held in the line buffer has to reach the document first, or the list would show
    // the line as it was before.
    if (doc == current_document) commit_current_line();
    // Walking the lines moves the document's own position, so it is kept here and sought again at
    // the end.
    const int keep = doc->current_line;
    seek_line(*doc, 0);
    for (int n = 0; n < doc->line_count; ++n) {
      if (n > 0) next_line(*doc);
      const unsigned char* r = current_record(*doc);
      lines.emplace_back(r ? reinterpret_cast<const char*>(LineRecord::text(r)) : "",
                         r ? static_cast<std::size_t>(LineRecord::read(r).length) : 0);
    }
    seek_line(*doc, keep);
    return true;
  }
  struct stat st;
  const std::string path = platform::name_to_system(name);
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::string bytes;
  if (!platform::read_whole_file(path, bytes)) return false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    // CR, LF and CR LF each end one line: "a", CR LF, "b" gives two lines, and a break at the very
    // end adds no empty line. Text beyond LOAD_LINE_MAX_LENGTH is dropped, not carried to a next
    // line.
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, std::min<std::size_t>(end - start, LOAD_LINE_MAX_LENGTH)));
    if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
    start = end + 1;
  }
  if (lines.empty()) lines.emplace_back();
  return true;
}

bool begins_ignoring_case(const std::string& line, const std::string& typed) {
  return line.size() >= typed.size() && platform::equals_ignore_case(std::string_view(line).substr(0, typed.size()), typed);
}

void beep() {
  ++key_beep_count;
  if (!batch_mode) editor_host().play_sound("beep");
}

// Exchanges foreground and background for the selected row: 0x17 becomes 0x71.
int swap_nibbles(int attribute) { return ((attribute & 0x0F) << 4) | ((attribute >> 4) & 0x0F); }

// One browsing session. top_ is the first visible line and row_ the selected row below it; shift_
// is the number of bytes hidden at the left. The window is held by reference and has to outlive
// the object.
class Browser {
 public:
  Browser(TextWindow& w, std::vector<std::string> lines, bool list_mode)
      : w_(w), lines_(std::move(lines)), list_(list_mode) {
    // An odd width gives up its last column, 41 becomes 40; the lower bounds keep the later sums
    // positive in a tiny window.
    width_ = std::max(2, w.width - (w.width % 2));
    rows_ = std::max(1, w.height);
  }

  // The key loop; the selected 0-based line, or -1 when cancelled.
  int run(int start_line, bool resume) {
    if (resume) {
      top_ = remembered.top;
      row_ = remembered.row;
    } else {
      top_ = start_line;
      row_ = 0;
    }
    settle();
    for (;;) {
      paint();
      const KeyCode key = read_next_key(1);
      // No one to answer, or the window is closing.
      if (key == 0 && (!input_can_block || quit_requested) && pending_key_count() == 0) return -1;
      const std::string name = key_name_of_code(key);
      const int result = handle(key, name);
      if (result != KEEP_GOING) return result;
      settle();
    }
  }

  int top() const { return top_; }
  int row() const { return row_; }
  const std::string& line(int n) const { return lines_[static_cast<std::size_t>(n)]; }

 private:
  // Has to differ from the answers that end the loop: -1 for a cancel, 0 and up for a line.
  static constexpr int KEEP_GOING = -2;

  int count() const { return static_cast<int>(lines_.size()); }
  int selected() const { return top_ + row_; }

  void settle() {
    if (top_ < 0) top_ = 0;
    if (selected() >= count()) {
      // A position past the last line comes back to the last line.
      const int last = std::max(count() - 1, 0);
      if (last < top_) top_ = last;
      row_ = last - top_;
    }
    if (row_ < 0) row_ = 0;
    if (row_ >= rows_) {
      top_ += row_ - rows_ + 1;
      row_ = rows_ - 1;
    }
    // Without a selected row the last page stays full: 10 lines in 5 rows allow a top of at most
    // 5. The comma keeps both assignments under the condition.
    if (!list_) top_ = std::clamp(top_, 0, std::max(count() - rows_, 0)), row_ = 0;
  }

  void paint() {
    const int normal = color_items[5] & 0xFF;
    for (int r = 0; r < rows_; ++r) {
      const int n = top_ + r;
      std::string text;
      if (n < count()) {
        const std::string& line = lines_[static_cast<std::size_t>(n)];
        // With shift 8 and a Big5 character in bytes 7 and 8, the row starts with a blank and goes
        // on at byte 9, so the columns stay aligned.
        std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(shift_), line.size());
        // A character cut by the left edge is shown as a blank.
        const bool cut = from > 0 && big5::is_trail_position(line, from);
        if (cut) ++from;
        text.assign(cut ? 1 : 0, ' ');
        text.append(line, std::min(from, line.size()));
        text.resize(big5::safe_cut(text, static_cast<std::size_t>(width_)));
      }
      const int attribute = list_ && r == row_ ? swap_nibbles(normal) : normal;
      put_cell_field(w_.inner_top + r, w_.inner_left, text.c_str(), width_, attribute);
    }
    // The typing field sits in the bottom edge of a framed window.
    if (list_ && (w_.flags & 1)) {
      // handle stops typing at this same limit, so the resize below only pads. A width of 30 gives
      // 20 bytes between the brackets.
      const int field = std::min(FIELD_WIDTH, std::max(width_ - 2, 1));
      std::string shown = "[" + typed_;
      shown.resize(static_cast<std::size_t>(field) + 1, ' ');
      shown += "]";
      put_cell_string(w_.inner_top + rows_, w_.inner_left, shown.c_str(), normal);
    }
    refresh_screen();
  }

  // Looks from the first line down, so the earliest match wins wherever the selection stands.
  // Callers make sure typed_ is not empty.
  void search_typed() {
    for (int n = 0; n < count(); ++n) {
      if (begins_ignoring_case(lines_[static_cast<std::size_t>(n)], typed_)) {
        show_line(n);
        return;
      }
    }
    // Nothing begins so: the character is dropped.
    typed_.pop_back();
    beep();
  }

  // A line already on screen is only selected, without scrolling; another one becomes the top
  // line.
  void show_line(int n) {
    if (n >= top_ && n < top_ + rows_) {
      row_ = n - top_;
    } else {
      top_ = n;
      row_ = 0;
    }
  }

  void move(int lines) {
    if (list_) row_ += lines;
    else top_ += lines;
    if (row_ < 0) {
      top_ += row_;
      row_ = 0;
    }
  }

  int handle(KeyCode key, const std::string& name) {
    auto is = [&](std::initializer_list<const char*> names) {
      for (const char* n : names)
        if (platform::equals_ignore_case(name, n)) return true;
      return false;
    };
    if (is({"mouse-l"})) {
      const int r = mouse_state.cell_row - w_.inner_top, c = mouse_state.cell_column - w_.inner_left;
      // A click outside the text area cancels, just like Esc.
      if (r < 0 || r >= rows_ || c < 0 || c >= width_) return -1;
      row_ = r;
      // A click on an empty row below the text chooses nothing; settle then moves the selection to
      // the last line.
      if (top_ + row_ >= count()) return KEEP_GOING;
      return selected();
    }
    if (is({"mouse-r", "esc", "f4"})) return -1;
    if (is({"enter"})) return selected();
    bool moved = true;
    if (is({"pgdn", "p-pgdn"})) top_ += rows_;
    else if (is({"pgup", "p-pgup"})) top_ -= rows_;
    else if (is({"down", "p-down"})) move(1);
    else if (is({"up", "p-up"})) move(-1);
    else if (is({"c-end", "cp-end"})) {
      // With 3 lines in 10 rows this gives top 0 and row 2, the last line and not the last row.
      top_ = std::max(count() - rows_, 0);
      row_ = list_ ? std::min(rows_, count()) - 1 : 0;
    } else if (is({"right", "p-right"})) {
      // Sideways moves return at once, so the typed text survives them; moves up and down clear
      // it.
      shift_ += SHIFT_COLUMNS;
      return KEEP_GOING;
    } else if (is({"left", "p-left", "home", "p-home"})) {
      shift_ = 0;
      return KEEP_GOING;
    } else if (is({"c-home", "cp-home"})) {
      top_ = row_ = 0;
    } else {
      moved = false;
    }
    if (moved) {
      typed_.clear();
      return KEEP_GOING;
    }
    if (list_) {
      if (is({"backspace"})) {
        if (!typed_.empty()) typed_.pop_back();
        // The shorter text is searched again from the top and may select an earlier line. Once it
        // is empty, the selection stays where it is.
        if (!typed_.empty()) search_typed();
        return KEEP_GOING;
      }
      if (is({"c-backspace", "c-y"})) {
        typed_.clear();
        top_ = row_ = 0;
        return KEEP_GOING;
      }
      const int ch = key & 0xFF;
      if (ch >= 0x20 && ch < 0xFF && ch != 0x7F) {
        // A full field swallows further characters without a beep.
        if (static_cast<int>(typed_.size()) < std::min(FIELD_WIDTH, std::max(width_ - 2, 1))) {
          typed_ += static_cast<char>(ch);
          search_typed();
        }
        return KEEP_GOING;
      }
    }
    beep();
    return KEEP_GOING;
  }

  TextWindow& w_;
  std::vector<std::string> lines_;
  bool list_;
  int width_ = 2, rows_ = 1;
  int top_ = 0, row_ = 0, shift_ = 0;
  std::string typed_;
};

}  // namespace

int cmd_browse(const char* text, int length) {
  TextWindow* w = top_popup_window();
  if (!w || !is_popup_open()) return 0;
  // One handler serves both commands; the first letter of the command word tells list from browse.
  const bool list_mode = length >= 0 && text && (text[0] == 'l' || text[0] == 'L');
  const char* file = argument_text(1);
  const std::string name = file ? file : "";
  // A left out line counts as 1. An explicit 0 asks for the remembered place, and a negative
  // number starts at the top.
  const int second = argument_count() > 2 ? argument_number(2) : 1;
  std::vector<std::string> lines;
  if (name.empty() || !read_lines(name, lines)) {
    error_number = ERR_BAD_FILE_NAME;
    return -1;
  }
  const bool was_extended = enable_extended_keys();
  hold_message_line();
  show_numbered_message(MSG_BROWSE_HINT);
  if (!list_mode) editor_host().set_caret_shape(0, 0, 0, -1);
  Browser browser(*w, std::move(lines), list_mode);
  const int chosen = browser.run(std::max(second - 1, 0), second == 0);
  if (chosen >= 0) {
    // Saved only for a confirmed choice, so a cancel keeps the place of an earlier one.
    remembered = {browser.top(), browser.row()};
    if (list_mode) {
      menu_select = chosen + 1;
      const std::string& line = browser.line(chosen);
      // Cut to at most 127 bytes, and never through the middle of a Big5 character.
      command_results.string_value = line.substr(0, big5::safe_cut(line, STRING_LIMIT));
    }
  } else if (list_mode) {
    menu_select = -1;
    command_results.string_value.clear();
  }
  classic_arrow_codes = was_extended;
  update_caret_shape();
  editor_host().set_caret(-1, -1);
  // read_lines may have walked through this same document, so the line buffer is filled anew from
  // its current line.
  if (current_document) load_current_line(*current_document);
  clear_message_line();
  return list_mode ? menu_select : 0;
}

void register_list_browser_variables() {
  // The place is not tied to a file name, so without this it would carry over.
  remembered = RememberedPlace{};
  bind_system_variable("MenuSelect", &menu_select);
}
