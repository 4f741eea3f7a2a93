#include "editor/command/timer_macros.h"

#include <utility>
#include <vector>

#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/command/editor_clock.h"
#include "editor/command/interpreter.h"
#include "editor/command/variables.h"

bool in_timer = false;
int pending_timer_error = 0;

namespace {

struct TimerMacro {
  int seconds = 0;
  std::uint64_t due = 0;  // editor milliseconds
  std::string text;
};
std::vector<TimerMacro> timer_list;  // in definition order

std::uint64_t due_after(int seconds) {
  return editor_milliseconds() + static_cast<std::uint64_t>(seconds < 0 ? 0 : seconds) * 1000;
}

}  // namespace

void register_timer_macro(int seconds, std::string_view macro_text) {
  for (auto it = timer_list.begin(); it != timer_list.end(); ++it) {
    if (it->seconds != seconds) continue;
    if (macro_text.empty()) {
      timer_list.erase(it);
      return;
    }
    it->text.assign(macro_text);
    it->due = due_after(seconds);
    return;
  }
  if (!macro_text.empty()) timer_list.push_back({seconds, due_after(seconds), std::string(macro_text)});
}

int timer_macro_count() { return static_cast<int>(timer_list.size()); }
void clear_timer_macros() { timer_list.clear(); }

void run_timer_macros() {
  if (timer_list.empty() || in_timer) return;
  // A timer macro runs inside whatever macro is waiting: it must leave that
  // macro's blocks, variable reference, command text and error untouched.
  const VariableRef saved_ref = variable_ref;
  BlockFrame saved_blocks[MAX_OPEN_BLOCKS + 1];
  for (int i = 0; i <= MAX_OPEN_BLOCKS; ++i) saved_blocks[i] = block_stack[i];
  const int saved_level = block_level;
  std::string saved_command = current_command_text();
  const char* saved_restart = command_restart_position;
  const InterpreterFlags saved_flags = interpreter_flags;
  const int saved_error = error_number;
  // A failing timer macro asks nothing while it runs: its error waits for
  // the next key, and the pass goes on with the other timer macros.
  const bool saved_quiet = message_line.quiet_run;
  set_quiet_run(true);
  in_timer = true;
  const std::uint64_t now = editor_milliseconds();
  // A timer macro may define or remove timers: walk by period, finding each
  // record again, and run a copy of its text.
  std::vector<int> periods;
  for (const TimerMacro& t : timer_list) periods.push_back(t.seconds);
  for (int seconds : periods) {
    TimerMacro* record = nullptr;
    for (TimerMacro& t : timer_list)
      if (t.seconds == seconds) record = &t;
    if (!record || now < record->due) continue;
    record->due = now + static_cast<std::uint64_t>(seconds < 0 ? 0 : seconds) * 1000;
    const std::string text = record->text;
    error_number = 0;
    block_level = 0;
    execute_macro_text(text.data(), static_cast<int>(text.size()));
    if (error_number != 0 && pending_timer_error == 0) pending_timer_error = error_number;
    for (int i = 1; i <= MAX_OPEN_BLOCKS; ++i) block_stack[i] = BlockFrame{};
  }
  in_timer = false;
  set_quiet_run(saved_quiet);
  for (int i = 0; i <= MAX_OPEN_BLOCKS; ++i) block_stack[i] = saved_blocks[i];
  block_level = saved_level;
  set_current_command_text(std::move(saved_command));
  command_restart_position = saved_restart;
  interpreter_flags = saved_flags;
  variable_ref = saved_ref;
  error_number = saved_error;
}
