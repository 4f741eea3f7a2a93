// The choice panel of [adjust] without an argument: a pop-up window at the
// top right listing the choices (message texts 210 to 222, a separator
// after every third), the status text while it shows and the prompt with
// the caret after it; the one key read becomes the choice.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/command/input_events.h"
#include "editor/command/key_table.h"
#include "editor/core/messages.h"
#include "editor/shell/prompts.h"
#include "editor/editing/alignment.h"
#include "editor/editing/adjust_panel.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/frame_decoration.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/selection_menu.h"
#include "editor/shell/status_line.h"
#include "editor/shell/status_row.h"

namespace {

constexpr int FIRST_CHOICE_TEXT = 210;
constexpr int LAST_CHOICE_TEXT = 222;
constexpr int STATUS_TEXT = 128;
constexpr int PROMPT_TEXT = 167;
constexpr int PANEL_ATTRIBUTE = 0x3F;
constexpr int PANEL_POPUP_FLAGS = 3;  // frame and shadow
constexpr int KEY_ESC_CODE = 0x011B;

}  // namespace

int show_adjust_panel() {
  std::vector<MenuEntry> items;
  int longest = 0;
  for (int n = FIRST_CHOICE_TEXT; n <= LAST_CHOICE_TEXT; ++n) {
    MenuEntry e;
    e.text = message_file_text(n);
    longest = std::max(longest, static_cast<int>(e.text.size()));
    items.push_back(e);
    if ((n - FIRST_CHOICE_TEXT) % 3 == 2 && n != LAST_CHOICE_TEXT) items.push_back(MenuEntry{"", true});
  }
  ensure_cell_screen();
  const int left = std::max(0, cell_screen.columns - 67);
  TextWindow* w = open_popup_window(0, left, 20, left + longest + 6 - 1, nullptr, PANEL_POPUP_FLAGS);
  if (!w) return KEY_ESC_CODE;
  clear_popup_interior(w, PANEL_ATTRIBUTE);
  const int width = w->width;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const int row = w->inner_top + static_cast<int>(i);
    if (row >= w->inner_top + w->height) break;
    put_cell_field(row, w->inner_left, items[i].text.c_str(), width, PANEL_ATTRIBUTE);
  }
  // The separators are drawn by the painter from the frame record.
  FrameDecoration& d = frame_decoration();
  std::size_t s = 0;
  for (std::size_t i = 0; i < items.size() && s + 1 < d.separators.size(); ++i) {
    if (!items[i].separator) continue;
    d.separators[s].row = static_cast<int16_t>(w->inner_top + static_cast<int>(i));
    d.separators[s].first_column = static_cast<int16_t>(w->inner_left);
    d.separators[s].last_column = static_cast<int16_t>(w->inner_left + width - 1);
    ++s;
  }
  show_status_message(STATUS_TEXT);
  const std::string prompt = message_file_text(PROMPT_TEXT);
  const int prompt_row = std::min(19, w->inner_top + w->height - 1);
  put_cell_string(prompt_row, w->inner_left, prompt.c_str(), PANEL_ATTRIBUTE);
  set_caret_cell(prompt_row, w->inner_left + static_cast<int>(prompt.size()), 1);
  refresh_screen();
  const bool chinese_was_on = chinese_input_hook(false);
  const KeyCode key = read_next_key(1);
  if (chinese_was_on) chinese_input_hook(true);
  close_popup_window(w);
  draw_status_line();
  return key == 0 ? KEY_ESC_CODE : key;
}

void install_adjust_panel() { adjust_choice_hook = show_adjust_panel; }
