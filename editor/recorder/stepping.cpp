/*
 * Pauses the interpreter before commands, through a hook that is set while debug stepping or a
 * demo speed is on. The commands change these two states and then call update_step_hook, which any
 * new code changing them must do as well. If both are on, step asks the debug question and skips
 * the demo pause.
 */
#include "editor/recorder/stepping.h"

#include <string_view>

#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/command/message_commands.h"
#include "editor/core/messages.h"
#include "editor/command/timer_macros.h"
#include "editor/shell/caret_modes.h"

namespace {

bool debug_stepping = false;
int speed = 0;

void step(const char* command);

// The interpreter calls the hook only while a mode steps, so that commands
// run at full speed otherwise.
void update_step_hook() { debug_step_hook = debug_stepping || speed > 0 ? step : nullptr; }

void step(const char* command) {
  if (in_timer || !command) return;
  if (debug_stepping) {
    report_pending_error();
    // The question comes first, so it is also asked for "enddebug" itself. The hook stays set
    // afterwards if a demo speed is still on.
    if (show_debug_prompt(command) < 0 || std::string_view(command).substr(0, 8) == "enddebug") {
      debug_stepping = false;
      update_step_hook();
    }
  } else if (speed > 0) {
    clear_message_line();
    show_progress_text(0, command);
    report_pending_error();
    wait_ticks_or_key(-10 * speed);
  }
}

std::string_view keyword_of(const char* text, int length) {
  return length < 0 || !text ? std::string_view() : std::string_view(text, static_cast<std::size_t>(length));
}

}  // namespace

int cmd_debug(const char* text, int length) {
  const std::string_view k = keyword_of(text, length);
  // The first letter decides: "debug" switches on; "enddebug" or a missing text switches off.
  debug_stepping = !k.empty() && k[0] == 'd';
  update_step_hook();
  return 0;
}

int cmd_demo_slow(const char* text, int length) {
  // [demo fast] (its word's second letter "a") steps fast; slow and step alike.
  std::string_view k = keyword_of(text, length);
  const auto blank = k.find(' ');
  const std::string_view word = blank == std::string_view::npos ? std::string_view() : k.substr(blank + 1);
  // "fast" gives 1; "slow", "step" or no word gives 3. step multiplies this by -10 for its wait.
  speed = word.size() >= 2 && word[1] == 'a' ? 1 : 3;
  update_step_hook();
  set_caret_mode(1);
  return 0;
}

int cmd_demo_end(const char*, int) {
  speed = 0;
  update_step_hook();
  restore_message_line();
  return 0;
}

bool is_debug_stepping() { return debug_stepping; }
int demo_speed() { return speed; }

void init_stepping() {
  debug_stepping = false;
  speed = 0;
  update_step_hook();
}
