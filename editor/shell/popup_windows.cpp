/*
 * Keeps a stack of text windows drawn straight onto the cell grid, each holding a copy of the
 * cells it hides. Opening checks and shifts the rectangle, works out the inner area, saves the
 * cells beneath, paints the shadow and body, then links the window on top; closing puts the cells
 * back and unlinks it. The macro commands and the character writer work on the top window through
 * the shared top_popup pointer. A newer window's copy may contain the drawing of an older one, so
 * windows have to be closed from the top down.
 */
#include "editor/shell/popup_windows.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/big5.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/journal_line_edits.h"
#include "editor/document/marks.h"
#include "editor/core/errors.h"
#include "editor/command/expression_evaluator.h"
#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/core/host.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/frame_decoration.h"

namespace {

// Head of a list linked through below and above. The list owns its windows: they are released into
// it on opening and deleted on closing or reset.
TextWindow* top_popup = nullptr;

constexpr int POPUP_FRAME = 1;
constexpr int ERR_UNKNOWN_COLOUR = 10;
constexpr int ERR_MARKTOWIN_NEEDS_BLOCK_AND_POPUP = 86;
constexpr int POPUP_SHADOW = 2;

// True when the byte at (row, column) of the draw target opens a Big5
// character: the row is walked from its start so trail bytes are not
// mistaken for leads.
bool lead_byte_at(int row, int column) {
  if (row < 0 || row >= cell_screen.rows || column < 0 || column >= cell_screen.columns) return false;
  const unsigned char* cells = cell_address(row, 0);
  int c = 0;
  while (c < column) c += (cells[2 * c] >= 0x81 && c + 1 < cell_screen.columns) ? 2 : 1;
  // The walk steps past column when that cell is a trail byte: with a character in cells 4 and 5,
  // c goes from 4 to 6, so asking for 5 gives false.
  return c == column && cells[2 * c] >= 0x81;
}

// Copies two bytes per cell, character and attribute, row after row. saved_cells must already have
// its full size, and restore_covered_cells relies on the same layout.
void save_covered_cells(TextWindow& w) {
  const int span = w.save_right - w.save_left + 1;
  for (int r = w.top; r <= w.bottom; ++r) {
    const unsigned char* from = cell_address(r, w.save_left);
    std::memcpy(w.saved_cells.data() + 2 * static_cast<std::size_t>((r - w.top) * span), from,
                2 * static_cast<std::size_t>(span));
  }
}

void restore_covered_cells(const TextWindow& w) {
  const int span = w.save_right - w.save_left + 1;
  // A buffer smaller than the rectangle is left alone, so nothing is read past its end.
  if (w.saved_cells.size() < 2 * static_cast<std::size_t>(span * (w.bottom - w.top + 1))) return;
  for (int r = w.top; r <= w.bottom && r < cell_screen.rows; ++r) {
    const unsigned char* from = w.saved_cells.data() + 2 * static_cast<std::size_t>((r - w.top) * span);
    // The grid may be narrower than the saved span. Only the copied length shrinks; the source
    // offset still uses the full span, so the rows stay aligned.
    const int n = std::min(span, cell_screen.columns - w.save_left);
    if (n <= 0) continue;
    if (is_drawing_to_display()) {
      paint_changed_rows(from, 2 * n, r, w.save_left);
    } else {
      std::memcpy(cell_address(r, w.save_left), from, 2 * static_cast<std::size_t>(n));
    }
  }
}

void draw_popup(TextWindow& w) {
  // Must come first, because every later step changes cells, including the blanks written one
  // column outside the window.
  save_covered_cells(w);
  const bool shadow = (w.flags & POPUP_SHADOW) != 0;
  const int s = shadow ? 1 : 0;
  // Colours more than will show, as the body is filled over it later. For a body in rows 5 to 10
  // and columns 10 to 29, what remains is columns 30 and 31 from row 6 down, and row 11 from
  // column 13.
  if (shadow) fill_cell_attributes(w.top + 1, w.left + 3, w.bottom, w.right, color_items[6] & 0xFF);
  const int body_right = w.right - 2 * s;
  const auto blank = [](int r, int c) { put_cell(r, c, ' ', cell_address(r, c)[1]); };
  for (int r = w.top; r <= w.bottom - s; ++r) {
    // Half a Big5 character must not stay beside the window's edge.
    if (w.left > 0 && lead_byte_at(r, w.left - 1)) blank(r, w.left - 1);
    // A character that starts in the last body column loses its first byte to the fill, so its
    // second byte outside is blanked too.
    if (body_right + 1 < cell_screen.columns && lead_byte_at(r, body_right)) blank(r, body_right + 1);
  }
  // The shadow is painted in a colour of its own, so a character its edge
  // cuts would show half in each colour: both halves become blanks.
  for (int r = w.top + 1; shadow && r <= w.bottom; ++r) {
    if (w.right + 1 < cell_screen.columns && lead_byte_at(r, w.right)) {
      blank(r, w.right);
      blank(r, w.right + 1);
    }
    // Only on the bottom row is the shadow's left edge visible; on the rows above it lies under
    // the body.
    if (r == w.bottom && w.left + 2 > 0 && lead_byte_at(r, w.left + 2)) {
      blank(r, w.left + 2);
      blank(r, w.left + 3);
    }
  }
  // Comes after the edge checks, since they need the old bytes to find characters that straddle
  // the border.
  fill_cells(w.top, w.left, w.bottom - s, body_right, w.flags == 0 ? 7 : color_items[5] & 0xFF);
}

// Works at any place in the stack. It neither frees the window nor touches the screen; both are
// left to the caller.
void unlink(TextWindow* w) {
  if (w->above) w->above->below = w->below;
  if (w->below) w->below->above = w->above;
  if (top_popup == w) top_popup = w->below;
}

void get_window_open(SystemVariable& row) { row.number = is_popup_open(); }

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// The text after the keyword, up to the closing bracket.
std::string argument_part(const char* text, int length) {
  std::string args(text ? text : "", text && length > 0 ? static_cast<std::size_t>(length) : 0);
  const std::size_t blank = args.find(' ');
  args = blank == std::string::npos ? std::string() : args.substr(blank + 1);
  // Cuts at the last bracket, so a text such as "a]b]" keeps its inner one and gives "a]b".
  if (const std::size_t close = args.rfind(']'); close != std::string::npos) args.resize(close);
  return args;
}

// The comparison ignores case but needs the whole word, so "Double" matches and "Double room" does
// not.
bool is_frame_style_word(std::string word) {
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const char* const styles[] = {"SINGLE", "DOUBLE", "SINGLE_DOUBLE", "DOUBLE_SINGLE",
                                       "SINGLE_CORNER", "DOUBLE_CORNER", "BLANK"};
  return std::any_of(std::begin(styles), std::end(styles), [&](const char* s) { return word == s; });
}

}  // namespace

int popup_changes = 0;
void (*before_first_popup)() = nullptr;

TextWindow* top_popup_window() { return top_popup; }
int is_popup_open() { return top_popup != nullptr ? 1 : 0; }

TextWindow* open_popup_window(int top, int left, int bottom, int right, const char* title, int flags) {
  const auto fail = [] {
    interpreter_flags.popup_failure = true;
    editor_host().play_sound("beep");
    return static_cast<TextWindow*>(nullptr);
  };
  if (!cell_screen.draw_target || bottom < top || right < left) return fail();
  // Columns 10 to 20 are 11 cells, so right becomes 21.
  if ((right - left + 1) % 2 != 0) ++right;  // whole Big5 characters
  const bool shadow = (flags & POPUP_SHADOW) != 0;
  const bool frame = (flags & POPUP_FRAME) != 0;
  // The shadow takes two columns but one row, hence s across and s / 2 down.
  const int s = shadow ? 2 : 0;
  // The window with its shadow must fit the grid: it is moved inside, never
  // drawn past an edge.
  if (right - left + 1 + s > cell_screen.columns || bottom - top + 1 + s / 2 > cell_screen.rows) return fail();
  // Opposite edges move by the same amount, so the size is kept. With a shadow and a last column
  // of 79, columns 40 to 79 become 38 to 77.
  if (left < 0) { right -= left; left = 0; }
  if (right + s > cell_screen.right) { left -= right + s - cell_screen.right; right = cell_screen.right - s; }
  if (top < 0) { bottom -= top; top = 0; }
  if (bottom + s / 2 > cell_screen.bottom) { top -= bottom + s / 2 - cell_screen.bottom; bottom = cell_screen.bottom - s / 2; }

  // The pop-up shows over the document as it now is, not as the last
  // input left the screen.
  if (!top_popup && before_first_popup) before_first_popup();
  std::unique_ptr<TextWindow> w(new (std::nothrow) TextWindow);
  if (!w) return fail();
  w->top = top;
  w->left = left;
  // From here on bottom and right include the shadow; code that needs the body alone subtracts it
  // again.
  w->bottom = bottom + (shadow ? 1 : 0);
  w->right = right + s;
  w->flags = flags;
  const bool has_title = title && *title;
  if (has_title) w->title.assign(title, std::min<std::size_t>(std::strlen(title), 79));

  // There is one shared decoration, so the new window replaces whatever it described. It receives
  // the body's rectangle, without the shadow.
  FrameDecoration& d = frame_decoration();
  d = FrameDecoration{};
  d.kind = 1;
  d.top = static_cast<int16_t>(top);
  d.left = static_cast<int16_t>(left);
  d.bottom = static_cast<int16_t>(bottom);
  d.right = static_cast<int16_t>(right);
  std::memcpy(d.title, w->title.data(), w->title.size());

  // For a titled, framed body in rows 5 to 10 and columns 10 to 29, the inside starts at row 7,
  // column 13, with height 3 and width 14. A window too small for its frame gets a height or width
  // of 0 instead of a negative one.
  w->inner_top = top + (has_title ? 1 : 0) + (frame ? 1 : 0);
  w->inner_left = left + (frame ? 2 : 0) + (left != 0 ? 1 : 0);
  w->height = std::max(bottom - (frame ? 1 : 0) - w->inner_top + 1, 0);
  w->width = std::max(right - (frame ? 2 : 0) - w->inner_left, 0);
  w->write_row = w->inner_top;
  w->write_column = w->inner_left;
  w->mode_letter = top_popup ? top_popup->mode_letter : 'R';
  w->cursor_shown = top_popup ? top_popup->cursor_shown : 1;
  // One extra column on each side is saved where the grid has one, because draw_popup may blank
  // half a character there.
  w->save_left = left > 0 ? left - 1 : left;
  w->save_right = std::min(w->right + 1, cell_screen.columns - 1);
  // The last step that can fail. Nothing is drawn or linked yet, so only the decoration has to be
  // undone.
  try {
    w->saved_cells.resize(2 * static_cast<std::size_t>((w->bottom - w->top + 1) * (w->save_right - w->save_left + 1)));
  } catch (const std::bad_alloc&) {
    clear_frame_decoration();
    error_number = ERR_OUT_OF_MEMORY;
    return fail();
  }
  interpreter_flags.popup_failure = false;
  ++popup_changes;
  draw_popup(*w);
  TextWindow* opened = w.release();
  opened->below = top_popup;
  if (top_popup) top_popup->above = opened;
  top_popup = opened;
  return opened;
}

// Deletes the window, so the caller's pointer is dead afterwards. The cells go back before the
// delete, as the copy lives inside the window.
void close_popup_window(TextWindow* window) {
  if (!window) return;
  restore_covered_cells(*window);
  ++popup_changes;
  unlink(window);
  delete window;
  clear_frame_decoration();
  refresh_screen();
}

void close_all_popup_windows() {
  while (top_popup) close_popup_window(top_popup);
}

void clear_popup_interior(TextWindow* window, int attribute) {
  if (!window) return;
  fill_cells(window->inner_top, window->inner_left, window->inner_top + window->height - 1,
             window->inner_left + window->width - 1, attribute);
}

// Does not scroll. The row may run below the window, where popup_put_char drops the characters.
void popup_new_line() {
  if (!top_popup) return;
  ++top_popup->write_row;
  top_popup->write_column = top_popup->inner_left;
}

void popup_put_char(int character) {
  TextWindow* w = top_popup;
  if (!w) return;
  // Text runs on without wrapping, but only the window's own cells take it:
  // a cell outside would not be given back when the window closes.
  const int s = (w->flags & POPUP_SHADOW) ? 1 : 0;
  if (w->write_row >= w->top && w->write_row <= w->bottom - s && w->write_column >= w->left &&
      w->write_column <= w->right - 2 * s)
    put_cell(w->write_row, w->write_column, character, color_items[5] & 0xFF);
  // The column advances even when the character was dropped, so the write position keeps counting
  // the text.
  ++w->write_column;
}

void popup_place_cursor() {
  if (top_popup && top_popup->cursor_shown == 1) set_caret_cell(top_popup->write_row, top_popup->write_column, 0);
}

int cmd_window(const char* text, int length) {
  ensure_cell_screen();
  const std::string args = argument_part(text, length);
  std::vector<std::string> fields;
  std::size_t start = 0;
  // Only the first four commas separate, so the title may contain commas but the number
  // expressions may not. The fourth comma is required even without a title: "3,5,10,40," is
  // accepted and "3,5,10,40" is not.
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = args.find(',', start);
    if (comma == std::string::npos) break;
    fields.push_back(args.substr(start, comma - start));
    start = comma + 1;
  }
  if (fields.size() != 4) {
    set_error_detail("[window top,left,bottom,right,title]");
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  std::string title = trim(args.substr(start)).substr(0, 60);
  // A frame style name in the title's place is accepted but gives a window without a title.
  if (is_frame_style_word(title)) title.clear();
  std::int32_t v[4];
  for (int i = 0; i < 4; ++i) {
    if (!evaluate_expression_checked(fields[i].data(), static_cast<int>(fields[i].size()), v[i])) return -1;
  }
  // Macro positions count from 1. A top of -1 thus arrives as -2 and asks for centring, and -2
  // arrives as -3 for the bottom right; b and r then hold the height and width less one. On a grid
  // of 25 by 80, "-1,0,10,40," gives rows 6 to 15 and columns 20 to 59.
  int t = v[0] - 1, l = v[1] - 1, b = v[2] - 1, r = v[3] - 1;
  if (t == -2) {  // centred: the other two numbers are the height and width
    t = (cell_screen.rows - b) / 2 - 2;
    l = (cell_screen.columns - r) / 2;
    b = t + b;
    r = l + r;
  } else if (t == -3) {  // at the bottom right
    t = cell_screen.rows - b - 5;
    l = cell_screen.columns - r - 2;
    b = cell_screen.rows - 5;
    r = cell_screen.columns - 2;
  }
  // 63 has both the frame and the shadow bit set.
  if (!open_popup_window(t, l, b, r, title.empty() ? nullptr : title.c_str(), 63)) return -1;
  return 0;
}

int cmd_close(const char*, int) {
  if (!top_popup) {
    // "[window]...[close] 沒有對應"
    set_error_detail("[window]...[close] \xA8\x53\xA6\xB3\xB9\xEF\xC0\xB3");
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  close_popup_window(top_popup);
  return 0;
}

int cmd_write(const char* text, int length) {
  std::string args = argument_part(text, length).substr(0, 259);
  // "row col text": the first word begins with a digit and more follows.
  int row = 0, column = 0, used = 0;
  if (!args.empty() && std::isdigit(static_cast<unsigned char>(args[0])) &&
      std::sscanf(args.c_str(), "%d %d %n", &row, &column, &used) == 2 && used > 0) {
    // The position counts from 1 over the whole grid, not from the pop-up's corner: "5 10 Hi" puts
    // "Hi" at row 4, column 9 counted from 0.
    put_cell_string(row - 1, column - 1, args.c_str() + used, color_items[5] & 0xFF);
    return 0;
  }
  put_cell_string(0, 0, args.c_str(), 0);
  return 0;
}

int cmd_marktowin(const char* text, int length) {
  TextWindow* w = top_popup_window();
  if (!w || no_mark_set() || current_mark->type != BLOCK_MARK || !current_mark->document) {
    error_number = ERR_MARKTOWIN_NEEDS_BLOCK_AND_POPUP;
    return -1;
  }
  // Stores pending edits of the current line first, so that the marked lines read below include
  // them; the line is loaded again at the end.
  commit_current_line();
  // "row,column,foreground,background": the colours may be left out.
  const std::string args = argument_part(text, length);
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = args.find(',', start);
    std::string field = args.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    field.erase(0, field.find_first_not_of(' '));
    // In an all-blank field nothing is found, and npos + 1 wraps to 0, which leaves the field
    // empty.
    field.erase(field.find_last_not_of(' ') + 1);
    fields.push_back(field);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Offsets from the inside's top left corner, counted from 0. A missing or non-numeric field
  // counts as 0.
  const int r = fields.size() > 0 ? std::atoi(fields[0].c_str()) : 0;
  const int c = fields.size() > 1 ? std::atoi(fields[1].c_str()) : 0;
  int attribute = color_items[5] & 0xFF;
  // The colours count only as a pair; one alone leaves the default attribute.
  if (fields.size() >= 4 && !fields[2].empty() && !fields[3].empty()) {
    const int fg = colour_index(fields[2].data(), static_cast<int>(fields[2].size()));
    const int bg = colour_index(fields[3].data(), static_cast<int>(fields[3].size()));
    if (fg < 0 || bg < 0) {
      error_number = ERR_UNKNOWN_COLOUR;
      return -1;
    }
    // Foreground in the low four bits, background above: 14 on 1 gives 30.
    attribute = fg + 16 * bg;
  }
  const Mark& m = *current_mark;
  const int width = m.right_column - m.left_column + 1;
  // What falls outside the pop-up's inside is clipped, never written over
  // its frame or beyond it.
  const int inside_bottom = w->inner_top + w->height - 1;
  const int inside_right = w->inner_left + w->width - 1;
  for (int i = 0; m.top_line + i <= m.bottom_line; ++i) {
    const int row = w->inner_top + r + i;
    const int column = w->inner_left + c;
    // Skips the row instead of ending the loop, because with a negative row offset later lines can
    // still fall inside. A start column outside the inside drops every line.
    if (row < w->inner_top || row > inside_bottom || column < w->inner_left || column > inside_right) continue;
    std::string cells = read_line_text(*m.document, m.top_line + i);
    cells = m.left_column < static_cast<int>(cells.size()) ? cells.substr(static_cast<std::size_t>(m.left_column)) : std::string();
    // Short lines are padded so that the block stays rectangular and covers what was there.
    cells.resize(static_cast<std::size_t>(width), ' ');
    // At least one cell is left after the check above: with the last inside column at 26 and a
    // start at 20, a block 10 wide is cut to 7. The cut then avoids splitting a Big5 character.
    const int room = std::min(width, inside_right - column + 1);
    cells.resize(big5::safe_cut(cells, static_cast<std::size_t>(room)));
    put_cell_field(row, column, cells.c_str(), static_cast<int>(cells.size()), attribute);
  }
  if (current_document) load_current_line(*current_document);
  return 0;
}

// Frees the windows without putting their cells back or repainting, unlike
// close_all_popup_windows.
void reset_popup_windows() {
  while (top_popup) {
    TextWindow* w = top_popup;
    unlink(w);
    delete w;
  }
  clear_frame_decoration();
  set_system_variable_getter("WindowOpen", get_window_open);
}
