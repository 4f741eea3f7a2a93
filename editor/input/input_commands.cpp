/*
 * Saves, restores, lists and chooses keyboard layouts, and shows a character's internal code in a
 * popup menu. Switching goes through input_backend(), and the status line's mode field is redrawn
 * after a switch only when a document is open. Choosing works by position: a line of the list file
 * or an entry of the dialog is turned back into a layout by its index. Each handler returns 0
 * whatever happened.
 */
#include "editor/input/input_commands.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/search/search_state.h"
#include "editor/host/mouse_hooks.h"
#include "editor/links/command_targets.h"
#include "editor/links/main_ini.h"
#include "editor/menus/menu_model.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/input_methods.h"
#include "editor/shell/status_line.h"
#include "editor/shell/text_windows.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/paths.h"

int (*select_imm_dialog_hook)(const std::vector<std::string>& entries, int selected) = nullptr;

namespace {

constexpr int ERR_LIST_FILE = 25;
constexpr std::size_t LIST_LINE_LIMIT = 79;
constexpr int STACK_USED = 9;

std::string big5(const char* utf8) { return platform::utf8_to_big5(utf8); }

// IMMLIST.TXT lives in the per-user temp folder.
std::string list_path() { return (platform::temp_folder() / "IMMLIST.TXT").string(); }

}  // namespace

int cmd_push_input(const char*, int) {
  // Only nine layouts are kept. A tenth push saves nothing but still counts, and the pop that
  // answers it only lowers the count, so the nine pops after it get their own layouts back.
  if (input_stack.count < STACK_USED) input_stack.saved[input_stack.count] = input_backend().active_layout();
  if (input_stack.count < INPUT_STACK_SLOTS) ++input_stack.count;
  return 0;
}

int cmd_pop_input(const char*, int) {
  if (input_stack.count >= INPUT_STACK_SLOTS) {
    --input_stack.count;
  } else if (input_stack.count >= 1) {
    --input_stack.count;
    input_backend().activate(input_stack.saved[input_stack.count]);
    if (current_document) draw_input_mode_status(1);
  }
  return 0;
}

int cmd_getimm(const char*, int) {
  const std::string_view rest = skip_blanks(rest_of_command());
  std::string name = rest.empty() ? platform::name_from_system(list_path()) : std::string(rest);
  // The rest of the command is one name, blanks included, and may stand in quotes. Two characters
  // are required so that a lone quote is not taken as both ends.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  std::string error;
  if (!may_write_target("getimm", name)) {
    set_command_error(ERR_LIST_FILE, 1);
    return 0;
  }
  const int n = write_input_method_list(platform::name_to_system(name), &error);
  if (n < 0) {
    report_write_failure("getimm", name, platform::name_from_system(error));
    set_command_error(ERR_LIST_FILE, 1);
    return 0;
  }
  search_state.count = n;
  return 0;
}

int cmd_changeimm(const char*, int) {
  const std::string wanted(skip_blanks(rest_of_command()));
  const std::string path = list_path();
  // This is the same file that [getimm] writes when given no name; it is overwritten here and
  // removed below.
  if (write_input_method_list(path) < 0) return 0;
  int chosen = -1;
  {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
      if (line.size() > LIST_LINE_LIMIT) line.resize(LIST_LINE_LIMIT);
      // The text may stand anywhere in the line, its number included, so 3. can pick the third
      // entry. An empty text matches the first line.
      if (line.find(wanted) != std::string::npos) {
        chosen = n;
        break;
      }
    }
  }
  std::error_code ec;
  // The block above has closed the stream by now. With the error code given, a failed removal does
  // not throw.
  std::filesystem::remove(path, ec);
  const std::vector<InputLayout> listed = listed_layouts();
  // The line number, counted from 0, serves as index into the layouts. That holds only while the
  // list file has one line for each of them in the same order.
  if (chosen < 0 || chosen >= static_cast<int>(listed.size())) return 0;
  const InputLayout& layout = listed[static_cast<std::size_t>(chosen)];
  // Tried before can_switch(), so going back to English works even with a backend that cannot
  // switch layouts.
  if (layout.english) {
    leave_chinese_input();
    input_backend().activate(layout.id);
  } else if (!input_backend().can_switch()) {
    // Nothing here can switch the desktop's input methods.
    cmd_message(big5("無法切換輸入法：找不到 fcitx5 的 D-Bus 介面，請用桌面的輸入法切換鍵").c_str(), -1);
    return 0;
  } else {
    input_backend().activate(layout.id);
  }
  if (current_document) draw_input_mode_status(1);
  return 0;
}

int cmd_selectimm(const char*, int) {
  if (!select_imm_dialog_hook) return 0;
  const std::string value = main_ini_string("SET", "DefaultIMM");
  // NULL would read as handle 0 below, so it must be told apart here.
  const bool has_default = !value.empty() && value != "NULL";
  const std::int32_t handle = static_cast<std::int32_t>(std::strtol(value.c_str(), nullptr, 10));
  std::vector<InputLayout> shown;
  std::vector<std::string> entries;
  int selected = -1;
  // Both vectors grow together, because the dialog's answer is an index into entries that is then
  // used on shown.
  for (const InputLayout& l : listed_layouts()) {
    if (static_cast<int>(shown.size()) >= SELECT_IMM_ENTRIES) break;
    if (has_default && l.handle == handle) selected = static_cast<int>(shown.size());
    entries.push_back(l.english ? big5("英數") : l.description);
    shown.push_back(l);
  }
  const int chosen = select_imm_dialog_hook(entries, selected);
  if (chosen < 0 || chosen >= static_cast<int>(shown.size())) return 0;
  const InputLayout& l = shown[static_cast<std::size_t>(chosen)];
  input_backend().activate(l.id);
  main_ini_write("SET", "DefaultIMM", std::to_string(l.handle));
  if (current_document) draw_input_mode_status(1);
  return 0;
}

int cmd_immdic(const char*, int) {
  std::string character;
  const char* arg = argument_text(1);
  if (arg && *arg) {
    const auto first = static_cast<unsigned char>(arg[0]);
    // A byte from 80 hex up leads a two-byte Big5 character; with nothing after it, it is taken
    // alone.
    character.assign(arg, first >= 0x80 && arg[1] ? 2 : 1);
  } else if (current_document) {
    const int c = current_document->cursor_column;
    if (c < line_length) {
      const auto first = static_cast<unsigned char>(line_buffer[c]);
      character.assign(line_buffer + c, first >= 0x80 && c + 1 < line_length ? 2 : 1);
    }
  }
  if (character.empty()) return 0;
  begin_popup_menu();
  // No input method here answers how a character is typed: the internal
  // code is the one way offered.
  unsigned code = static_cast<unsigned char>(character[0]);
  // The bytes A4 A4 hex make A4A4. Without the casts to unsigned char, bytes from 80 hex up could
  // count as negative.
  if (character.size() == 2) code = code * 256 + static_cast<unsigned char>(character[1]);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", code);
  add_popup_item(big5("內碼：") + hex, "[null]");
  int row = 0, column = 0;
  if (arg && *arg) {
    row = cell_screen.rows / 2;
    column = cell_screen.columns / 2 - 6;
  } else if (current_document && current_window) {
    row = current_window->top + current_document->cursor_row + 1;
    column = current_window->left + current_document->cursor_screen_column;
  }
  show_popup_menu_at(0, row, column);
  clear_mouse_buttons();
  return 0;
}
