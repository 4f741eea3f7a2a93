// The history of executed command texts: adding, recalling into the
// command line, stepping back and forth, and the pop-up menu of it.
#include <algorithm>
#include <new>
#include <string_view>

#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/editing/command_line_window.h"
#include "editor/document/document_ring.h"
#include "editor/core/host.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/command_line_row.h"

namespace {

std::vector<std::string> history;  // oldest first
int position = 0;                  // 0..history.size()

constexpr int FIRST_POPUP_ITEM_ID = 3024;

// Entry n goes into the command line, the cursor after it.
void recall(int n) {
  if (n < 0 || n >= static_cast<int>(history.size())) return;
  recall_command_text(history[static_cast<std::size_t>(n)]);
}

}  // namespace

void recall_command_text(std::string_view entry) {
  Document* doc = current_document;
  if (!doc) return;
  clear_command_line();
  // One blank stays after the text, so at most 4095 bytes come back.
  const int length = std::min<int>(static_cast<int>(entry.size()), COMMAND_LINE_WIDTH - 1);
  doc->command_line.replace(0, static_cast<std::size_t>(length), entry.data(), static_cast<std::size_t>(length));
  // A text as wide as the window is shown from its start.
  doc->command_column = length >= editor_host().window_width() ? 0 : length;
  doc->command_left_column = 0;
  cmd_cursor_command(nullptr, -1);
}

void reset_command_line() {
  clear_command_line();
  cmd_cursor_command(nullptr, -1);
  position = static_cast<int>(history.size());
}

const std::vector<std::string>& command_history() { return history; }
int command_history_position() { return position; }

void add_command_history(const char* text, int length) {
  if (!text || length <= 0) return;
  const std::string_view entry(text, static_cast<std::size_t>(length));
  // The same text again keeps one entry (a longer or shorter one is new).
  if (!history.empty() && history.back() == entry) {
    position = static_cast<int>(history.size());
    return;
  }
  try {
    std::string copy(entry);
    if (history.size() >= COMMAND_HISTORY_SIZE) history.erase(history.begin());
    history.push_back(std::move(copy));
  } catch (const std::bad_alloc&) {
    raise_out_of_memory();
  }
  position = static_cast<int>(history.size());
}

void free_command_history() {
  history.clear();
  history.shrink_to_fit();
  position = 0;
}

int cmd_previous_command(const char*, int) {
  if (history.empty()) return 0;
  position = std::min(position, static_cast<int>(history.size()));
  if (position > 0) --position;
  recall(position);
  return 0;
}

int cmd_next_command(const char*, int) {
  const int count = static_cast<int>(history.size());
  if (count == 0 || position >= count) return 0;
  ++position;
  if (position == count) reset_command_line();
  else recall(position);
  return 0;
}

int cmd_command_history(const char*, int) {
  if (history.empty()) return 0;
  std::vector<CommandHistoryMenuItem> items;
  int id = FIRST_POPUP_ITEM_ID;
  char letter = 'A';
  for (const std::string& entry : history) {
    CommandHistoryMenuItem item;
    item.id = id++;
    item.text = std::string("&") + letter++ + ") " + entry;
    // A bracketed entry runs as it stands; any other text goes to the
    // user macro cc, delimited by 0x01 bytes.
    item.macro = entry[0] == '[' ? entry : "[cc]\x01" + entry + "\x01";
    items.push_back(std::move(item));
  }
  const int count = static_cast<int>(items.size());
  if (command_line_hooks.move_mouse_to_cell)
    command_line_hooks.move_mouse_to_cell(0, status_geometry.message_row - (count - 1));
  if (!command_line_hooks.track_popup_menu) return 0;
  const int chosen = command_line_hooks.track_popup_menu(items, items.back().id);
  for (const CommandHistoryMenuItem& item : items)
    if (item.id == chosen) return execute_macro_text(item.macro.data(), static_cast<int>(item.macro.size()));
  return 0;
}

void restore_command_history_position() { position = static_cast<int>(history.size()); }
