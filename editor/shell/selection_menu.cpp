/*
 * Runs a list menu inside a popup that is already open, and trims comments from list lines. The
 * loop highlights the current item, reports it to the caller, reads a key, takes the highlight
 * off, and then lets the hot keys see the key before the named keys and the mouse. Rows and
 * columns are also written to the shared frame decoration. Key modes changed on entry are put back
 * after the loop, so its exits are breaks and not returns.
 */
#include "editor/shell/selection_menu.h"

#include <algorithm>
#include <cctype>

#include "editor/command/input_events.h"
#include "editor/command/key_codes.h"
#include "editor/command/key_table.h"
#include "editor/core/host.h"
#include "editor/core/messages.h"
#include "editor/shell/prompts.h"
#include "editor/core/mouse_state.h"
#include "editor/shell/caret_modes.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/frame_decoration.h"
#include "editor/shell/popup_windows.h"

namespace {

constexpr int HIGHLIGHT_LIMIT = 132;  // bytes of an item shown highlighted
// CHOSEN and CANCELLED are answers a hot key's callback can give; run_menu_selection compares its
// result with them.
constexpr int CHOSEN = 269;
constexpr int CANCELLED = 283;

int menu_attribute() { return color_items[5] & 0xFF; }

// Keeps the menu's background and brightens the text to 15, or uses 14 when it is 15 already, so
// the highlight differs from the normal colour: 0x17 becomes 0x1F, and 0x1F becomes 0x1E.
int highlight_attribute() {
  const int normal = menu_attribute();
  const int fg = (normal & 15) == 15 ? 14 : 15;
  return (normal & 0xF0) | fg;
}

void draw_item(int top, int left, const std::vector<MenuEntry>& items, int index, int width, int attribute) {
  const MenuEntry& e = items[static_cast<std::size_t>(index)];
  if (e.separator) {
    fill_cell_blanks(top + index, left, width, attribute);
    return;
  }
  std::string text = e.text.substr(0, HIGHLIGHT_LIMIT);
  put_cell_field(top + index, left, text.c_str(), width, attribute);
}

// Wraps round at both ends and skips separators. The second + n is for negative remainders: from 0
// going up in 5 items, (-1 % 5 + 5) % 5 = 4. With k reaching n, a lone choosable item finds itself
// again.
int step(const std::vector<MenuEntry>& items, int from, int direction) {
  const int n = static_cast<int>(items.size());
  for (int k = 1; k <= n; ++k) {
    const int i = ((from + direction * k) % n + n) % n;
    if (!items[static_cast<std::size_t>(i)].separator) return i;
  }
  return from;
}

// Unlike step this tries from itself first and does not wrap; -1 means that no choosable item lies
// that way.
int first_choosable(const std::vector<MenuEntry>& items, int from, int direction) {
  const int n = static_cast<int>(items.size());
  for (int i = from; i >= 0 && i < n; i += direction)
    if (!items[static_cast<std::size_t>(i)].separator) return i;
  return -1;
}

bool is_one_of(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

}  // namespace

void draw_menu_items(int top, int left, const std::vector<MenuEntry>& items, int width) {
  FrameDecoration& d = frame_decoration();
  std::size_t separators = 0;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    draw_item(top, left, items, i, width, menu_attribute());
    // One slot is held back for the empty entry written after the loop, which ends the list: with
    // 4 slots at most 3 separators are recorded, and further ones are drawn as blank rows.
    if (items[static_cast<std::size_t>(i)].separator && separators + 1 < d.separators.size()) {
      FrameSeparator& s = d.separators[separators++];
      s.row = static_cast<int16_t>(top + i);
      s.first_column = static_cast<int16_t>(left);
      s.last_column = static_cast<int16_t>(left + width - 1);
    }
  }
  if (separators < d.separators.size()) d.separators[separators] = FrameSeparator{};
}

int run_menu_selection(int top, int left, const std::vector<MenuEntry>& items, int initial, int width,
                       void (*on_change)(int, void*), const std::vector<MenuHotKey>& hot_keys, void* context) {
  // One choosable item is enough for what follows: the clamp has a valid range, and step cannot
  // end on a separator.
  if (!is_popup_open() || first_choosable(items, 0, 1) < 0) return -1;
  const int n = static_cast<int>(items.size());
  draw_menu_items(top, left, items, width);
  int current = std::clamp(initial, 0, n - 1);
  if (items[static_cast<std::size_t>(current)].separator) current = step(items, current, 1);
  set_caret_mode(0);
  const bool extended_before = enable_extended_keys();
  if (move_mouse_to_cell_hook) move_mouse_to_cell_hook(left + width / 2, top);
  // The pointer itself goes there too, so a click chooses the first item.
  editor_host().move_pointer_to_cell(left + width / 2, top);
  const bool chinese_was_on = chinese_input_hook(false);
  const TextWindow* pop = top_popup_window();
  FrameDecoration& d = frame_decoration();
  int result = -1;
  bool done = false;
  for (;;) {
    draw_item(top, left, items, current, width, highlight_attribute());
    d.highlight_row = static_cast<int16_t>(top + current);
    d.highlight_first = static_cast<int16_t>(left);
    d.highlight_last = static_cast<int16_t>(left + width - 1);
    // Tested after the highlight is drawn, so a chosen item stays highlighted on the screen. The
    // direct breaks further down leave it in its normal colour.
    if (done) break;
    if (on_change) on_change(current, context);
    report_pending_error();
    refresh_screen();
    // The flag is changed for this one read, so the callbacks run with the caller's setting.
    const bool mouse_keys_before = mouse_keys_to_reader;
    mouse_keys_to_reader = true;
    const KeyCode key = read_next_key(1);
    mouse_keys_to_reader = mouse_keys_before;
    draw_item(top, left, items, current, width, menu_attribute());
    if (key == 0) {
      // Nobody can press another key (a run without a user): cancelled.
      result = -1;
      break;
    }
    // The typed letter is upper-cased but h.character is not, so a hot key for a letter must be
    // stored as a capital.
    const int character = std::toupper(key & 0xFF);
    bool handled = false;
    for (const MenuHotKey& h : hot_keys) {
      if (h.character != character || !h.callback || (key & 0xFF) < ' ' || (key & 0xFF) >= 0x7F) continue;
      const int r = h.callback(h.index, context);
      if (r == CHOSEN) {
        // h.index is not checked here, and the next pass draws that item, so a callback that
        // answers CHOSEN needs an index within items.
        current = h.index;
        result = current;
        done = true;
      } else if (r == CANCELLED) {
        result = -1;
        done = true;
        current_key = find_key_code("esc");
      } else if (r <= 0) {
        // Zero or a negative answer carries the result itself: -3 returns 3 and highlights item 3.
        // In a list of 10, -40 returns 40 and leaves the highlight where it was.
        result = -r;
        if (result >= 0 && result < n) current = result;
        done = true;
      } else {
        // Any other positive answer declines the key; later hot keys are tried, and then the key's
        // ordinary meaning.
        continue;
      }
      handled = true;
      break;
    }
    if (handled) continue;
    const std::string name = key_name_of_code(key);
    if (is_one_of(name, {"p-down", "down"})) {
      current = step(items, current, 1);
    } else if (is_one_of(name, {"p-up", "up"})) {
      current = step(items, current, -1);
    } else if (is_one_of(name, {"p-home", "home"})) {
      const int i = first_choosable(items, 0, 1);
      if (i >= 0) current = i;
    } else if (is_one_of(name, {"p-end", "end"})) {
      const int i = first_choosable(items, n - 1, -1);
      if (i >= 0) current = i;
    } else if (is_one_of(name, {"enter", "space", "p-ins", "ins", "p-del", "del"})) {
      result = current;
      done = true;
    } else if (name == "esc" || is_one_of(name, {"p-pgup", "pgup", "p-pgdn", "pgdn"})) {
      result = -1;
      break;
    } else if (is_one_of(name, {"mouse-l", "mouse-r", "mouse-rd", "mouse-rdr"})) {
      const int r = mouse_state.cell_row, c = mouse_state.cell_column;
      const bool inside = pop && r >= pop->top && r <= pop->bottom && c >= pop->left && c <= pop->right;
      // Item 0 lies on row top, so with top 5 a click on row 7 means item 2. The popup can be
      // larger than the item area; a left click in that margin neither chooses nor cancels.
      const int i = r - top;
      const bool on_item = inside && i >= 0 && i < n && c >= left && c < left + width &&
                           !items[static_cast<std::size_t>(i)].separator;
      if (name == "mouse-l" && !inside) {
        // Besides returning -1, a left click outside the popup leaves Esc as the current key, as a
        // hot key's CANCELLED does.
        current_key = find_key_code("esc");
        result = -1;
        break;
      }
      if (on_item) {
        current = i;
        // A right click or drag only points at the item; a left click or
        // the end of a right drag chooses it.
        if (name == "mouse-l" || name == "mouse-rdr") {
          result = current;
          done = true;
        }
      }
    }
  }
  d.highlight_row = 0;
  clear_mouse_buttons();
  set_caret_mode(1);
  clear_message_line();
  classic_arrow_codes = extended_before;
  if (chinese_was_on) chinese_input_hook(true);
  return result;
}

// False tells the caller to pass over the line: it is empty or starts with a line end or a
// semicolon. Otherwise the text before ;; is kept without trailing blanks, so "Open  ;; first"
// becomes "Open". Without ;; just the line end goes and trailing blanks stay. A line with nothing
// but blanks before ;; comes back empty, yet with true.
bool strip_list_comment(std::string& line) {
  if (line.empty() || line[0] == '\n' || line[0] == '\r' || line[0] == ';') return false;
  const std::size_t comment = line.find(";;");
  if (comment != std::string::npos) {
    line.resize(comment);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  } else {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  }
  return true;
}
