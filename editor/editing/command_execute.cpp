// [execute]: the text typed on the command line becomes a command and runs.
// A number goes to that line, arithmetic is calculated, "? %Var" shows a
// variable, a macro text runs as it stands, and any other text is wrapped
// in brackets as one command (a user macro "_word" is tried first).
#include <algorithm>
#include <string>
#include <vector>

#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/editing/command_line_window.h"
#include "editor/document/document_ring.h"
#include "editor/document/command_line_undo.h"
#include "editor/core/host.h"
#include "editor/shell/command_line_row.h"

namespace {

constexpr int KEY_ENTER = 0x1C0D;
constexpr int KEY_CTRL_ENTER = 0x1C0A;

// The command texts [execute] is running, innermost last.
std::vector<const std::string*> executing_copies;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A search typed as /text or l/text gets its closing slash.
bool needs_closing_slash(std::string_view t) {
  const bool search = (!t.empty() && t[0] == '/') || (t.size() >= 2 && (t[0] == 'l' || t[0] == 'L') && t[1] == '/');
  return search && std::count(t.begin(), t.end(), '/') == 1;
}

struct ExecutingCopy {
  explicit ExecutingCopy(const std::string& text) { executing_copies.push_back(&text); }
  ~ExecutingCopy() { executing_copies.pop_back(); }
  ExecutingCopy(const ExecutingCopy&) = delete;
  ExecutingCopy& operator=(const ExecutingCopy&) = delete;
};

}  // namespace

TypedCommand rewrite_typed_command(std::string_view t) {
  TypedCommand out;
  if (t.empty()) return out;
  const char c = t[0];
  if ((c >= '0' && c <= '9') || c == '-' || c == '(' || c == '.') {
    const bool arithmetic = t.find_first_of("+-*/.") != std::string_view::npos;
    out.kind = 'R';
    out.text = std::string(arithmetic ? "[cal " : "[line ") + std::string(t) + "]";
  } else if (t.size() == 2 && is_ascii_letter(c) && t[1] == ':') {
    out.kind = 'R';
    out.text = "[cd " + std::string(t) + "]";
  } else if (t.size() >= 3 && t.substr(0, 3) == "? %") {
    out.kind = 'R';
    out.text = "[message " + std::string(t.substr(2)) + "]";
  } else if (c == '[' || c == '"' || c == '\'') {
    out.kind = 'M';
    out.text = std::string(t);
  } else {
    out.kind = 'B';
    out.text = "[" + std::string(t) + (needs_closing_slash(t) ? "/" : "") + "]";
  }
  return out;
}

int text_in_command_copy(const char* text, int length) {
  if (!text || length < 0) return 0;
  for (const std::string* copy : executing_copies) {
    const char* begin = copy->data();
    const char* end = begin + copy->size();
    if (text >= begin && text + length <= end) return 1;
  }
  return 0;
}

int cmd_execute(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  // The typed text runs and leaves the command line: its editing is over,
  // and an [undo] it runs takes back the text, not the command line.
  forget_command_line_steps(doc);
  const RunningCommandLine running_line;
  const std::string& line = doc->command_line;
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return 0;
  const std::size_t last = line.find_last_not_of(' ');
  const std::string typed = line.substr(first, last - first + 1);
  const TypedCommand command = rewrite_typed_command(typed);
  const ExecutingCopy running(command.text);

  const bool from_keyboard = current_key == KEY_ENTER || current_key == KEY_CTRL_ENTER;
  // Errors of a command the user typed are reported, also those of the
  // commands that run at once.
  if (from_keyboard) command_from_keyboard = true;
  if (command.kind == 'R') {
    // The line, cal, cd and message commands run before the line clears.
    run_macro(command.text.c_str());
  }
  clear_command_line();
  if (cursor_in_command_line()) {
    place_command_caret();
  } else {
    redraw_command_line();
    editor_host().redraw_command_line();
  }
  if (from_keyboard) add_command_history(typed.data(), static_cast<int>(typed.size()));
  int result = 0;
  if (command.kind != 'R') {
    interpreter_flags.typed_command = command.kind == 'B';
    const std::string_view outer = keyboard_command_text;
    if (from_keyboard) keyboard_command_text = command.text;
    result = execute_macro_text(command.text.data(), static_cast<int>(command.text.size()));
    keyboard_command_text = outer;
    interpreter_flags.typed_command = false;
  }
  if (result == -1 && current_document) {
    // The failed text comes back for correction: from the history when
    // Enter put it there, else as it was typed.
    if (from_keyboard && !command_history().empty() && command_history().back() == typed) {
      restore_command_history_position();
      cmd_previous_command(nullptr, -1);
    } else {
      recall_command_text(typed);
    }
  } else {
    restore_command_history_position();
  }
  return result;
}
