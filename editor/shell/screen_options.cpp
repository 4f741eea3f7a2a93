/*
 * Holds handlers for the screen's set options and enters them, with handlers defined elsewhere,
 * into the options table by name. A handler gets the option's row or state, refuses a bad value
 * with -1 before changing anything, and otherwise changes the shared screen state and has the
 * affected part shown again.
 */
#include "editor/shell/screen_options.h"

#include <cctype>
#include <sstream>
#include <string>

#include "editor/core/set_options.h"
#include "editor/document/document_ring.h"
#include "editor/core/host.h"
#include "editor/document/current_line.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/display_options.h"
#include "editor/shell/pair_colors.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/proof_mark_paint.h"
#include "editor/shell/text_windows.h"
#include "editor/shell/status_line.h"
#include "editor/shell/window_display.h"

namespace {

// The position of a key is the item's index in color_items, so the order here must match that
// array. The keys must also differ, since the search stops at the first match.
constexpr int item_keys[COLOR_ITEM_COUNT] = {291, 272, 304, 284, 335, 306, 299, 303, 324, 278, 273, 295};

// "*" as a foreground is black; as a background, the text background.
int pair_part(const std::string& word, int star) {
  if (word == "*") return star;
  return colour_index(word.data(), static_cast<int>(word.size()));
}

}  // namespace

int setopt_COLOR(OptionRow& row, int, int, int) {
  std::istringstream words(row.value);
  std::string item_word, fg_word, bg_word;
  if (!(words >> item_word >> fg_word >> bg_word) || item_word.size() < 2) return -1;
  // The first two letters count, in either case: ab gives 65 + 3 x 66 = 263, which is not in the
  // table and is refused.
  const int key = std::toupper(static_cast<unsigned char>(item_word[0])) +
                  3 * std::toupper(static_cast<unsigned char>(item_word[1]));
  int item = -1;
  for (int i = 0; i < COLOR_ITEM_COUNT && item < 0; ++i) {
    if (item_keys[i] == key) item = i;
  }
  if (item < 0) return -1;
  const int fg = pair_part(fg_word, 0);
  // The text background is the high four bits of item 0, so for item 0 itself a * keeps the
  // background it has.
  const int bg = pair_part(bg_word, (color_items[0] >> 4) & 15);
  if (fg < 0 || bg < 0) return -1;
  color_items[item] = fg + 16 * bg;
  if (item == 0) apply_text_background_to_rules();
  if (current_document) {
    commit_current_line();
    draw_text_window();
    draw_status_line();
  } else {
    // The store above has replaced the whole entry, so the mark is added after it.
    color_items[item] |= COLOR_ITEM_USER_MARK;
  }
  return 0;
}

// FONT: the screen font's face; the cells keep their size.
int setopt_FONT(OptionRow& row, int, int, int) {
  if (row.value.empty()) return -1;
  screen_metrics.face = row.value;
  editor_host().paint_cell_rows(0, cell_screen.rows - 1);
  return 0;
}

// CARETBLINK: on, the caret blinks at the desktop's rate; off, it stays.
int setopt_CARETBLINK(OptionRow&, int, int state, int) {
  // State 255 is refused; of the others, 1 turns blinking on and the rest turn it off.
  if (state == 255) return -1;
  editor_host().set_caret_blink(state == 1);
  return 0;
}

// Besides filling the table this registers the screen variables and resets the popup windows, so
// it belongs to start-up and not to a moment when a popup is in use.
void install_screen_option_handlers() {
  set_option_handler("FONT", setopt_FONT);
  set_option_handler("CARETBLINK", setopt_CARETBLINK);
  register_screen_variables();
  reset_popup_windows();
  set_option_handler("COLOR", setopt_COLOR);
  set_option_handler("DISPLAY", setopt_DISPLAY);
  set_option_handler("BASICCOLOR", setopt_BASICCOLOR);
  set_option_handler("CURSOR", setopt_CURSOR);
  set_option_handler("WINUSERFONT", setopt_WINUSERFONT);
  set_option_handler("CURSORTOGGLE", setopt_CURSORTOGGLE);
  install_pair_color_options();
  set_option_handler("PROOFCOLOR", setopt_PROOFCOLOR);
}
