#pragma once
// The interpreter of the bracketed command language: walks macro texts,
// runs bracket commands, types quoted texts, and steers loops and branches
// through a stack of at most 20 open blocks.
#include "editor/command/macro_place.h"
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "editor/command/block_stack.h"
#include "editor/command/bracket_scan.h"
#include "editor/command/command_table.h"
#include "editor/command/compiled_commands.h"
#include "editor/command/locate_shorthand.h"

// The text of the command run last (references expanded).
const std::string& current_command_text();
void set_current_command_text(std::string text);
// The command a built-in handler runs for, as it stands in the macro text
// (before its references were expanded); empty outside a handler.
extern std::string_view unexpanded_command_text;

struct InterpreterFlags {
  bool abort_macros = false;
  bool exiting = false;
  bool loop_back = false;
  bool popup_failure = false;
  bool enddef = false;
  bool definition_command = false;
  bool typed_command = false;
  bool quoted_typing = false;
};
extern InterpreterFlags interpreter_flags;

// Where the command being run ends (just after its "]"); block openers
// take their restart position from it.
extern const char* command_restart_position;

class MacroSteps;
struct CompiledCommand;

int execute_macro_text(const char* text, int length);
// The same for a copy of a definition's text, which stands at place in its
// macro file.
int execute_macro_text_at(const char* text, int length, const MacroPlace& place);
// The innermost macro text being run that holds at (a place in it); empty
// when none does. Where that text stands, when it came from a definition
// that kept its place, goes to place (null otherwise).
std::string_view running_macro_text_at(const char* at, const MacroPlace** place = nullptr);
// Runs a macro text kept with its steps (a user macro's), holding them while
// it runs.
int execute_macro_steps(const std::shared_ptr<MacroSteps>& steps);
int run_macro(const char* text);
// Finds the user macro text names; with run != 0 runs it and returns the
// result, with run == 0 makes it the current definition and returns 0.
// -1 when not found (error_number untouched).
int find_user_macro(std::int32_t hash, const char* text, int run);
// Runs text without questions or prompts; an unknown command is no error
// (a hook that is not defined).
int run_macro_quietly(const char* text);
// The same, but an unknown command inside a macro that text ran (a defined
// hook's fault) stays an error.
int run_macro_if_defined(const char* text);
// Error 50 for the command shown, noting which macro text held it.
void raise_unknown_command(std::string_view shown);
// Runs the bracket command text (without its brackets); its compiled form,
// when it has one, runs it faster where it can.
int execute_bracket_command(const char* text, int length, const CompiledCommand* compiled = nullptr);
void type_quoted_text(const char* text, int length);
void reset_interpreter_state();
int check_block_depth();

// Bracket commands handed to execute_bracket_command since start (a
// measure for benchmarks and batch reports).
extern std::uint64_t bracket_commands_run;

// Closes the pop-up message window after a failed macro; installed by the
// message window.
extern void (*close_message_window_hook)();

// Called before every command that runs while a stepping mode is on (the
// mode installs it, and takes it away when it ends).
extern void (*debug_step_hook)(const char* command_text);

// The aliases of the xdef table, consulted before every built-in: the
// result of the alias run for the command word, or -2 when no alias
// matches. Unset until the definition reader installs it.
extern int (*xdef_alias_hook)(const char* word, int word_length);

// Back to the start state (tests and batch runs).
void reset_interpreter();
