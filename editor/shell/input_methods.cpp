/*
 * Tracks which keyboard layout and input mode are active and shows the mode on the status line.
 * Queries and switches go through one replaceable backend; the built-in desktop model cannot
 * switch anything itself and learns from composed text. get_input_state() condenses the backend's
 * answers into a word that the English, Chinese and full-shape tests and the status field all
 * read. install_input_methods() connects this to the system variables, the INPUT option and the
 * command line's hooks.
 */
#include "editor/shell/input_methods.h"

#include <cstdio>
#include <cstdlib>

#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/core/command_line_hooks.h"
#include "editor/command/variables.h"
#include "editor/document/document_ring.h"
#include "editor/links/main_ini.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/status_row.h"
#include "editor/shell/text_windows.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"

const char* const ENGLISH_LAYOUT_ID = "00000409";
InputStack input_stack;

namespace {

// Does not end in "0409", so is_english_id() cannot mistake it for the US layout.
const char* const DESKTOP_LAYOUT_ID = "desktop";

// Created on first use and not left null: set_input_backend() puts a desktop model in place of a
// null pointer, so input_backend() can dereference it unchecked.
std::unique_ptr<InputMethodBackend>& backend_slot() {
  static std::unique_ptr<InputMethodBackend> backend = std::make_unique<DesktopInputMethod>();
  return backend;
}

std::string big5(const char* utf8) { return platform::utf8_to_big5(utf8); }

// Only the last four characters count, so an id with another prefix before "0409" is English too;
// a shorter id is not.
bool is_english_id(const std::string& id) { return id.size() >= 4 && id.compare(id.size() - 4, 4, "0409") == 0; }

std::string english_id() {
  for (const InputLayout& l : input_backend().layouts())
    if (l.english) return l.id;
  return ENGLISH_LAYOUT_ID;
}

// The status line shows the mode at once.
void show_mode() {
  if (current_document) draw_input_mode_status(1);
}

}  // namespace

// --- the desktop model ---------------------------------------------------------

std::vector<InputLayout> DesktopInputMethod::layouts() {
  std::vector<InputLayout> out;
  out.push_back({ENGLISH_LAYOUT_ID, big5("英數"), true, ENGLISH_LAYOUT_HANDLE});
  // The second layout is listed only once composed text has shown that an input method exists;
  // until then activate() refuses its id as well.
  if (seen_) out.push_back({DESKTOP_LAYOUT_ID, big5("輸入法"), false, 1});
  return out;
}

std::string DesktopInputMethod::active_layout() { return native_ ? DESKTOP_LAYOUT_ID : ENGLISH_LAYOUT_ID; }

bool DesktopInputMethod::activate(const std::string& id) {
  if (is_english_id(id)) {
    native_ = false;
    return true;
  }
  if (id == DESKTOP_LAYOUT_ID && seen_) {
    native_ = true;
    return true;
  }
  return false;
}

void DesktopInputMethod::note_composed_text(bool chinese) {
  // seen_ is set first because native mode requires it. Text that is not Chinese leaves native_ as
  // it was.
  seen_ = true;
  if (chinese) native_ = true;
}

// --- the editor's side -----------------------------------------------------------

InputMethodBackend& input_backend() { return *backend_slot(); }

// The previous backend is destroyed here, so a reference kept from input_backend() must not be
// used after this call.
void set_input_backend(std::unique_ptr<InputMethodBackend> backend) {
  backend_slot() = backend ? std::move(backend) : std::make_unique<DesktopInputMethod>();
}

void note_composed_input(bool chinese) {
  const std::uint16_t before = get_input_state();
  // Only the desktop model learns from the text; another backend reports its own state. The status
  // field is redrawn only on a change, such as from 0 to 0x8080 at the first Chinese text.
  if (auto* desktop = dynamic_cast<DesktopInputMethod*>(&input_backend())) desktop->note_composed_text(chinese);
  if (get_input_state() != before) show_mode();
}

std::uint16_t get_input_state() {
  InputMethodBackend& b = input_backend();
  // Both tests are needed: a backend may report the English layout while native mode is still on,
  // and that must not read as 0.
  if (is_english_id(b.active_layout()) && !b.native_mode()) return 0;
  std::uint16_t state = 0;
  if (b.has_input_context()) state |= 0x8000;
  if (b.native_mode()) state |= 0x80;
  if (b.full_shape()) state |= 0x40;
  return state;
}

// Looks at the native bit alone, so another layout that is not converting also counts as English
// input.
int is_english_input() { return (get_input_state() & 0x80) == 0 ? 1 : 0; }
int chinese_input_active() { return is_english_input() ? 0 : 1; }
int fullshape_input_active() { return (get_input_state() & 0x40) ? 1 : 0; }

// Returns 0 without touching the backend or the screen when input is already English, so a caller
// can tell whether there is something to switch back on.
int leave_chinese_input() {
  if (is_english_input()) return 0;
  InputMethodBackend& b = input_backend();
  b.set_native_mode(false);
  b.activate(english_id());
  show_mode();
  return 1;
}

void enter_chinese_input() { switch_input_language('C'); }

bool switch_chinese_input(bool on) {
  // Switching off tells whether Chinese input was on; switching on returns true whatever the mode
  // was.
  if (!on) return leave_chinese_input() == 1;
  enter_chinese_input();
  return true;
}

void switch_input_language(char letter) {
  InputMethodBackend& b = input_backend();
  if (letter == 'C') {
    // The backend may decline: the desktop model stays out of native mode until it has seen
    // composed text. Any letter other than 'C' selects English.
    if (!b.native_mode()) b.set_native_mode(true);
  } else {
    b.set_native_mode(false);
    b.activate(english_id());
  }
  show_mode();
}

void load_english_layout() { input_backend().activate(english_id()); }

void activate_default_imm() {
  const std::string value = main_ini_string("SET", "DefaultIMM");
  if (value.empty() || value == "NULL") return;
  // The stored handle is read as decimal, so the US layout's 0x04090409 has to stand there as
  // 67699721. A handle that matches no layout changes nothing.
  const std::int32_t handle = static_cast<std::int32_t>(std::strtol(value.c_str(), nullptr, 10));
  for (const InputLayout& l : input_backend().layouts())
    if (l.handle == handle) {
      input_backend().activate(l.id);
      break;
    }
}

void activate_saved_layout(int) {
  // The previous layout of the system's circular list.
  const std::vector<InputLayout> all = input_backend().layouts();
  if (all.empty()) return;
  const std::string active = input_backend().active_layout();
  std::size_t at = 0;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].id == active) at = i;
  // Adding the size before subtracting 1 keeps the unsigned index from wrapping: from entry 0 of
  // two layouts it gives (0 + 2 - 1) % 2 = 1. An active layout not in the list counts as entry 0.
  input_backend().activate(all[(at + all.size() - 1) % all.size()].id);
}

void set_fullshape_input(int flag) {
  InputMethodBackend& b = input_backend();
  if (flag == 0) {
    b.activate(english_id());
    show_mode();
    return;
  }
  if (!b.has_input_context()) return;
  activate_saved_layout(1);
  // Comes after the layout change, because activating a layout can itself turn native mode on, as
  // the desktop model does.
  b.set_native_mode(false);
  b.set_full_shape(true);
  show_mode();
}

void restore_saved_layout_fullshape() {
  activate_saved_layout(1);
  set_fullshape_input(1);
}

void set_english_layout_fullshape() { set_fullshape_input(0); }

void draw_input_mode_status(int direct) {
  if (!current_document) return;
  const std::uint16_t state = get_input_state();
  std::string text;
  if (state & 0x80) text = "\xA1\x69\xA4\xA4\xA4\xE5\xA1\x47";  // 【中文：
  else text = std::string("\xA1\x69\xAD\x5E\xBC\xC6") + ((state & 0x8000) ? "\xA1\x49" : "\xA1\x47");  // 【英數！ or 【英數：
  const UserVariable* ascii_type = find_user_variable("@AsciiTYPE");
  // A text value of %@AsciiTYPE takes the place of the shape, in Chinese mode too, unless it is
  // just 英數.
  if (ascii_type && ascii_type->type == 'S' && ascii_type->text != "\xAD\x5E\xBC\xC6") text += ascii_type->text;
  else if (state & 0x40) text += "\xA5\xFE\xA7\xCE";  // 全形
  else text += "\xA5\x62\xA7\xCE";  // 半形
  text += "\xA1\x6A";               // 】
  const int column = status_row_left() + status_text_length + 1;
  // Bytes serve as cells because a Big5 character has two of each: 【英數：半形】 is 14 wide. The width
  // is stored even when the field is then not shown.
  input_mode_width = static_cast<int>(text.size());
  // No room before the line and column: the numbers keep theirs.
  input_mode_shown = column + input_mode_width < line_column_start;
  if (!input_mode_shown) return;
  if (direct) {
    // The field is drawn twice, into the display cells and then into the usual target, so the
    // earlier target must be restored in between.
    unsigned char* previous = draw_to_display();
    put_status_text(column, text, color_items[4] & 0xFF);
    set_draw_target(previous);
  }
  put_status_text(column, text, color_items[4] & 0xFF);
}

void composition_window_cell(int& row, int& column) {
  const Document* doc = current_document;
  row = column = 0;
  // Without a document or window the cell is 0, 0; callers get no other sign of it.
  if (!doc || !current_window) return;
  if (doc->flags & DOC_IN_COMMAND_LINE) {
    row = status_geometry.message_row + 1;
    column = current_window->left + doc->command_column - doc->command_left_column;
  } else {
    row = current_window->top + doc->cursor_row + 1;
    column = current_window->left + doc->cursor_screen_column;
  }
}

std::vector<InputLayout> listed_layouts() {
  std::vector<InputLayout> out;
  // The English layout is kept even without a description, because the list file writes 英數 for it
  // itself.
  for (const InputLayout& l : input_backend().layouts())
    if (l.english || !l.description.empty()) out.push_back(l);
  return out;
}

int write_input_method_list(const std::string& path, std::string* error) {
  int n = 0;
  std::string bytes;
  for (const InputLayout& l : listed_layouts())
    bytes += std::to_string(++n) + ". " + (l.english ? big5("英數") : l.description) + "\n";
  // Written as any file is, whole or not at all: never into a FIFO or
  // device, never over a file this user may not write.
  return platform::write_file_atomically(path, bytes, error) ? n : -1;
}

// Only the count goes back to 0; the saved strings stay in their slots until they are overwritten.
void reset_input_stack() { input_stack.count = 0; }

void install_input_methods() {
  // Null selects the desktop model and drops a backend set earlier, so a front end must install
  // its own after this call.
  set_input_backend(nullptr);
  input_stack = InputStack{};
  set_system_variable_getter("InputChinese", [](SystemVariable& row) { row.number = chinese_input_active(); });
  set_system_variable_getter("InputFull", [](SystemVariable& row) { row.number = fullshape_input_active(); });
  set_option_handler("INPUT", [](OptionRow& row, int, int, int) {
    // Only the first letter of the value counts, in either case. An empty value or another letter
    // does nothing and is still accepted with 0.
    const char letter = row.value.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(row.value[0])));
    switch (letter) {
      case 'C': enter_chinese_input(); break;
      case 'E': leave_chinese_input(); break;
      case 'F': restore_saved_layout_fullshape(); break;
      case 'H': set_english_layout_fullshape(); break;
      default: break;
    }
    return 0;
  });
  command_line_hooks.is_english_input = [] { return is_english_input() == 1; };
  command_line_hooks.enter_chinese_input = enter_chinese_input;
  command_line_hooks.leave_chinese_input = leave_chinese_input;
  command_line_hooks.activate_default_imm = activate_default_imm;
}
