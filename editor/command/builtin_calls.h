#pragma once
// The program's own use of a built-in command: its handler called as a
// function, not its text handed back to the interpreter. No lookup is made,
// so an [xdef] alias of the same word never stands in for it (a user macro
// never does); everything else is as when a macro runs the command alone:
// - the handler reads its words from an argument frame of its own (words is
//   the command without its brackets, "position tmp"), and %ArgvNo is left
//   as that frame leaves it;
// - a [debug] step shows it, a Break typed meanwhile stops it, and inside a
//   branch a running macro does not take it does nothing;
// - the result is -1 when error_number is set after it (or a pop-up failed),
//   and then the interpreter state is reset as after a failed macro.
#include <string_view>

#include "editor/command/command_table.h"

int call_builtin(CommandHandler handler, std::string_view words);
// As call_builtin, with the message line quiet meanwhile and an unknown
// command (error 50) left behind cleared.
int call_builtin_quietly(CommandHandler handler, std::string_view words);
