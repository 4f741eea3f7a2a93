#pragma once
// The interpreter of the bracketed command language: walks macro texts,
// runs bracket commands, types quoted texts, and steers loops and branches
// through a stack of at most 20 open blocks.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

constexpr int MAX_OPEN_BLOCKS = 20;
constexpr int COMMAND_TEXT_LIMIT = 4095;

struct BlockFrame {
  char kind = 0;            // 'I' if, 'R' repeat, 'D' do, 'X' xml.repeat; 0 inside a skipped branch
  bool run = false;         // commands of the current branch are carried out
  const char* restart = nullptr;   // loops: just after the "]" of the opening command
  std::intptr_t slot1 = 0;  // repeat: remaining count; do: condition text
  std::intptr_t slot2 = 0;  // if: a branch was taken; do: condition length
  std::intptr_t slot3 = 0;  // do: step text
  std::intptr_t slot4 = 0;  // do: step length
};

extern BlockFrame block_stack[MAX_OPEN_BLOCKS + 1];
extern int block_level;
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
// Runs a macro text kept with its steps (a user macro's), holding them while
// it runs.
int execute_macro_steps(const std::shared_ptr<MacroSteps>& steps);
int run_macro(const char* text);
int run_macro_quietly(const char* text);
// Runs the bracket command text (without its brackets); its compiled form,
// when it has one, runs it faster where it can.
int execute_bracket_command(const char* text, int length, const CompiledCommand* compiled = nullptr);
// The compiled form of a bracket command (compiled_commands.h), or null.
std::unique_ptr<CompiledCommand> compile_bracket_command(const char* text, int length);
// Bracket commands get compiled forms (tests turn it off to compare them
// with the ordinary run).
extern bool compile_bracket_commands;
// Offset of the matching close character from text, or -1.
int match_bracket(const char* text, const char* end, char open, char close);
// Offset of the first byte equal to c (or NUL); -1 at a LF not followed by
// a blank or TAB, or at the end.
int scan_to_delimiter(const char* text, const char* end, char c);
void type_quoted_text(const char* text, int length);
void reset_interpreter_state();
int check_block_depth();

// Locate and change shorthands ([/text/], [l/text/], [c/old/new/]): 0 when
// text (just after "[") is none, else the offset of the closing "]"; with
// run they are carried out.
int run_locate_shorthand(const char* text, const char* end, int run);
// Carries out the text of a locate command ("l/text/options"); installed
// by the search commands, null does nothing.
extern void (*locate_command_hook)(const char* text, int length);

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
