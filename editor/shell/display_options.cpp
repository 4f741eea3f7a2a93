/*
 * Carries out the display options: grid and font size, colour mode, palette entries, the user font
 * file and the cursor. [set display] turns a keyword or a row of numbers into a DisplayRequest,
 * which set_display_size checks and writes into screen_metrics before resizing the grid and
 * fitting the frame. The screen is redrawn afterwards, once metrics and grid agree. A refused
 * value sets error_number and returns -1, while asking for a window mode already in force returns
 * 0 without work.
 */
#include "editor/shell/display_options.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/command/expression_evaluator.h"
#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/document/document_ring.h"
#include "editor/core/host.h"
#include "editor/document/current_line.h"
#include "editor/links/main_ini.h"
#include "editor/shell/caret_modes.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/window_display.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"

std::string eudc_font_path;
// minwindow and maxwindow compare it with their own mode first, so asking twice in a row changes
// nothing.
int frame_window_state = 0;

namespace {

constexpr int ERR_DISPLAY_VALUE = 77;

// A value matches a keyword when it begins with the keyword's first n
// letters (any case): "middlefon" is middlefont, "monochrome" is mono.
bool matches_keyword(const std::string& value, const char* keyword, std::size_t n) {
  // The keyword must be in small letters and at least n long, since only the value's letters are
  // lowered.
  if (value.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(value[i])) != keyword[i]) return false;
  }
  return true;
}

// A missing argument and an empty one both come back as an empty string, so callers need
// argument_count() to tell them apart.
std::string word_text(int n) {
  const char* t = argument_text(n);
  return t ? std::string(t) : std::string();
}

// The grid a window of the given pixel size holds with the current font:
// the scroll bar and the frame's borders, menu, caption and toolbar off.
void grid_for_pixels(int width, int height, int& columns, int& rows) {
  const int W = screen_metrics.pair_width, band = screen_metrics.char_height + screen_metrics.line_gap;
  // A pair width covers two columns, hence the factor 2: 1024 pixels with a pair width of 16 give
  // 1000 * 2 / 16 = 125 columns.
  columns = std::max((width - 24) * 2 / std::max(W, 2), 20);
  rows = std::max((height - 90) / std::max(band, 1), 10);
  // Too large a grid falls back to a fixed size instead of the limit: 2560 pixels at pair width 16
  // would give 317 columns and become 120.
  if (columns > 256) columns = 120;
  if (rows > 128) rows = 36;
}

void screen_size(int& width, int& height) {
  int l, t, r, b, sw = 0, sh = 0;
  bool maximised = false;
  // Without a usable answer from the host, 1024 by 768 is assumed, so callers get positive sizes.
  if (!editor_host().frame_rectangle(l, t, r, b, maximised, sw, sh) || sw <= 0 || sh <= 0) {
    sw = 1024;
    sh = 768;
  }
  width = sw;
  height = sh;
}

// Keeps the window's pixel size roughly constant while the font changes: 80 columns of pair width
// 16 become 80 * 16 / 20 = 64 at font 20. The old metrics must be read before line_gap is
// overwritten. The font size is returned so that the caller can set width and height in one
// assignment.
int apply_font_mode(int mode, int font, int gap, int& columns, int& rows) {
  const int W = screen_metrics.pair_width, band = screen_metrics.char_height + screen_metrics.line_gap;
  columns = cell_screen.columns * W / font;
  rows = cell_screen.rows * band / (font + gap);
  font_size_mode = mode;
  screen_metrics.line_gap = static_cast<std::uint16_t>(gap);
  return font;
}

int refuse_display() {
  error_number = ERR_DISPLAY_VALUE;
  return -1;
}

void after_display_change() {
  // Without a document there is nothing to commit or draw, and the new metrics simply stand.
  if (!current_document) return;
  commit_current_line();
  redraw_screen();
  clear_message_line();
  restore_message_line();
}

}  // namespace

int set_display_size(const DisplayRequest& request) {
  // The grid limits are tested before the first write, so a refusal here leaves metrics and grid
  // as they were. An oversized font is not refused but cut to 32. Lower bounds are the caller's
  // duty.
  if (request.rows > MAX_GRID_ROWS || request.columns > MAX_GRID_COLUMNS) return -1;
  const int fw = std::min(request.font_width, 32), fh = std::min(request.font_height, 32);
  screen_metrics.columns = request.columns;
  screen_metrics.rows = request.rows;
  screen_metrics.font_width = static_cast<std::uint16_t>(fw);
  screen_metrics.font_height = static_cast<std::uint16_t>(fh);
  // Rounding up to an even number lets a pair split into two equal columns: 15 becomes 16, and the
  // caret is then 8 wide.
  screen_metrics.pair_width = static_cast<std::uint16_t>((fw + 1) & ~1);
  screen_metrics.char_height = static_cast<std::uint16_t>((fh + 1) & ~1);
  screen_metrics.caret_width = static_cast<std::uint16_t>(screen_metrics.pair_width / 2);
  screen_metrics.caret_height = 2;
  if (!request.face.empty()) screen_metrics.face = request.face;
  set_grid_size(request.columns, request.rows);
  reset_cursor_shape();
  editor_host().fit_frame_to_grid();
  return 1;
}

int setopt_DISPLAY(OptionRow&, int, int, int) {
  // The count includes the words "set display", so 3 means a single value, and word 2 is the first
  // one.
  const int count = argument_count();
  if (count < 3) return refuse_display();
  const std::string first = word_text(2);
  DisplayRequest request;
  request.columns = cell_screen.columns;
  request.rows = cell_screen.rows;
  request.font_width = screen_metrics.font_width;
  request.font_height = screen_metrics.font_height;
  if (count == 3) {
    if (matches_keyword(first, "mono", 4)) {
      is_color = 0;
      init_default_colors();
      // Set after init_default_colors(), so that call cannot overwrite it.
      color_items[10] = 7;
      after_display_change();
      return 0;
    }
    if (matches_keyword(first, "color", 5)) {
      is_color = 1;
      init_default_colors();
      after_display_change();
      return 0;
    }
    bool keyword = true;
    if (matches_keyword(first, "minwindow", 9)) {
      if (frame_window_state == 2) return 0;
      int sw, sh;
      screen_size(sw, sh);
      // Indexed by font_size_mode clamped to 1..4, so row 0 is not reached and a mode of 0 uses
      // the 106 by 33 entry.
      static const int sizes[5][2] = {{80, 25}, {106, 33}, {80, 25}, {61, 20}, {51, 16}};
      if (sw <= 640) {
        // On a screen of 640 pixels or less the font shrinks to 12 as well; otherwise the current
        // font stays. The empty face keeps the current one.
        request = DisplayRequest{80, 25, 12, 12, {}};
      } else {
        request.columns = sizes[std::clamp(font_size_mode, 1, 4)][0];
        request.rows = sizes[std::clamp(font_size_mode, 1, 4)][1];
      }
      frame_window_state = 2;
    } else if (matches_keyword(first, "maxwindow", 9)) {
      if (frame_window_state == 1) return 0;
      int sw, sh;
      screen_size(sw, sh);
      grid_for_pixels(sw, sh, request.columns, request.rows);
      frame_window_state = 1;
    } else if (matches_keyword(first, "smallfont", 9)) {
      if (font_size_mode == 1) return 0;
      request.font_width = request.font_height = apply_font_mode(1, 12, 0, request.columns, request.rows);
    } else if (matches_keyword(first, "middlefont", 9)) {
      request.font_width = request.font_height = apply_font_mode(2, 16, 2, request.columns, request.rows);
    } else if (matches_keyword(first, "largefont", 9)) {
      request.font_width = request.font_height = apply_font_mode(3, 20, 1, request.columns, request.rows);
    } else if (matches_keyword(first, "xlargefont", 9)) {
      request.font_width = request.font_height = apply_font_mode(4, 24, 1, request.columns, request.rows);
    } else {
      keyword = false;
    }
    if (keyword) {
      // The clamp keeps a keyword from being refused for its size: 200 columns going from pair
      // width 24 to font 12 come to 400 and are cut to the maximum.
      request.columns = std::clamp(request.columns, 20, MAX_GRID_COLUMNS);
      request.rows = std::clamp(request.rows, 10, MAX_GRID_ROWS);
      if (set_display_size(request) < 0) return refuse_display();
      after_display_change();
      return 0;
    }
  }
  // Numbers: columns, rows, font width, font height, then the face.
  int values[4] = {0, 0, 0, 0};
  // A single word that matched no keyword also gets here and is read as the column count.
  for (int i = 0; i < 4 && 2 + i < count && 2 + i < ARGUMENT_REST; ++i) {
    const std::string w = word_text(2 + i);
    if (w.empty() || w == "*") continue;
    std::int32_t v = 0;
    if (!evaluate_expression_checked(w.data(), static_cast<int>(w.size()), v)) return refuse_display();
    // A one-character word that evaluates to 0, such as "0", is refused; a skipped word is written
    // "*" instead.
    if (w.size() == 1 && v == 0) return refuse_display();
    values[i] = v;
  }
  std::string face = count > 6 ? word_text(6) : std::string();
  if (face == "*") face.clear();
  request.columns = std::max(values[0], 20);
  request.rows = std::max(values[1], 10);
  // A width below 8, including the 0 of a skipped word, keeps the current font width.
  request.font_width = values[2] < 8 ? screen_metrics.font_width : values[2];
  if (values[3] >= 8) request.font_height = values[3];
  else if (values[3] == 0) request.font_height = screen_metrics.font_width;
  else request.font_height = screen_metrics.font_height;
  request.face = face;
  if (set_display_size(request) < 0) return refuse_display();
  after_display_change();
  return 0;
}

int setopt_BASICCOLOR(OptionRow&, int, int, int) {
  int v[4] = {-1, -1, -1, -1};
  // Six words are "set basiccolor" and the four numbers. The loop stops at the first word that is
  // empty or does not evaluate, and the palette is written only after all four pass their ranges.
  bool ok = argument_count() == 6;
  for (int i = 0; ok && i < 4; ++i) {
    const std::string w = word_text(2 + i);
    std::int32_t n = 0;
    ok = !w.empty() && evaluate_expression_checked(w.data(), static_cast<int>(w.size()), n);
    v[i] = n;
  }
  if (!ok || v[0] < 0 || v[0] > 15 || v[1] < 0 || v[1] > 255 || v[2] < 0 || v[2] > 255 || v[3] < 0 || v[3] > 255) {
    set_error_detail("[set basiccolor N R G B], 0<=N<=15, 0<=RGB<=255");
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  // Red goes in the high byte: 255 128 0 is stored as 0xFF8000.
  palette[v[0]] = static_cast<std::uint32_t>(v[1] << 16 | v[2] << 8 | v[3]);
  return 0;
}

int setopt_WINUSERFONT(OptionRow&, int, int, int) {
  static const char* const kFace = "\xB2\xD3\xA9\xFA\xC5\xE9";  // 細明體
  std::string path = argument_count() > 2 ? word_text(2) : std::string();
  if (platform::equals_ignore_case(path, "old")) path.clear();
  // Each source is tried only while the path is still empty: the argument, then the INI, then the
  // program folder. All three hold the name in the engine's encoding, so it is converted back for
  // the file test below.
  if (path.empty()) path = platform::get_profile_string("USERFONT", kFace, "", main_ini_name()).substr(0, 259);
  if (path.empty()) path = platform::name_from_system(platform::program_file("KOLDERA/PHONMIN.TTE").string());
  std::error_code ec;
  // The error_code form does not throw; a path that cannot be examined counts as missing. The
  // option still returns 0, because the message box has already told the user.
  if (!std::filesystem::is_regular_file(platform::name_to_system(path), ec)) {
    editor_host().message_box_ok("\xA7\xE4\xA4\xA3\xA8\xEC\xB3\x79\xA6\x72\xC0\xC9", "Scrivane");  // 找不到造字檔
    return 0;
  }
  eudc_font_path = path;
  platform::registry_set_string(platform::RegistryRoot::CurrentUser, "EUDC\\950", kFace, path);
  return 0;
}

int setopt_CURSOR(OptionRow&, int, int state, int) {
  // The handlers are called with no argument text (null and -1); a state other than 0 or 1 is
  // refused.
  if (state == 1) return cmd_cursor_on(nullptr, -1);
  if (state == 0) return cmd_cursor_off(nullptr, -1);
  return -1;
}

int setopt_CURSORTOGGLE(OptionRow&, int, int, int) {
  // The shapes of the two modes swap: the caret follows at once.
  if (current_document && caret_code != CARET_CODE_HIDDEN) {
    caret_code = caret_code_for(window_mode_letter());
    update_caret_shape();
  }
  return 0;
}

void reset_display_options() {
  // Assigning a fresh ScreenMetrics also brings back the default face and line gap. Nothing is
  // resized or redrawn here.
  screen_metrics = ScreenMetrics{};
  frame_window_state = 0;
  eudc_font_path.clear();
}
