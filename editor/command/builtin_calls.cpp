#include "editor/command/builtin_calls.h"

#include <string>

#include "editor/command/arguments.h"
#include "editor/command/interpreter.h"
#include "editor/core/errors.h"
#include "editor/core/host.h"
#include "editor/core/messages.h"

namespace {

// The handler run as the interpreter runs a macro text of this one
// command: 0, or -1 when it failed.
int run_as_macro_command(CommandHandler handler, std::string_view words) {
  if ((++bracket_commands_run & 0xFF) == 0 && error_number != ERR_USER_BREAK) {
    editor_host().keep_alive(false);
    if (error_number == ERR_USER_BREAK) return -1;
  }
  // In a branch a running macro does not take, the command does nothing,
  // as its text would there.
  if (block_level > 0 && !block_stack[block_level].run) return 0;
  if (!push_argument_frame(words.data(), static_cast<int>(words.size()), EXPAND)) return -1;
  // The command with its references expanded and a NUL after it, as
  // handlers read it.
  const std::string text(current_arguments->text, static_cast<std::size_t>(current_arguments->text_length));
  set_current_command_text(text);
  if (debug_step_hook) debug_step_hook(text.c_str());
  const std::string_view outer = unexpanded_command_text;
  unexpanded_command_text = words;
  handler(text.c_str(), static_cast<int>(text.size()));
  unexpanded_command_text = outer;
  pop_argument_frame();
  if (error_number != 0) return -1;
  if (interpreter_flags.abort_macros) {
    block_level = 0;
    return 0;
  }
  if (interpreter_flags.popup_failure && !interpreter_flags.exiting) {
    interpreter_flags.popup_failure = false;
    return -1;
  }
  return 0;
}

}  // namespace

int call_builtin(CommandHandler handler, std::string_view words) {
  const int r = run_as_macro_command(handler, words);
  if (r == -1) reset_interpreter_state();
  return r;
}

int call_builtin_quietly(CommandHandler handler, std::string_view words) {
  const bool was = message_line.quiet_run;
  set_quiet_run(true);
  const int r = call_builtin(handler, words);
  set_quiet_run(was);
  if (error_number == ERR_UNKNOWN_COMMAND) error_number = 0;
  return r;
}
