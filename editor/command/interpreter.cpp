#include "editor/document/marks.h"
#include "editor/command/interpreter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/big5.h"
#include "editor/command/arguments.h"
#include "editor/command/command_handlers.h"
#include "editor/command/command_table.h"
#include "editor/command/compiled_commands.h"
#include "editor/command/macro_steps.h"
#include "editor/core/errors.h"
#include "editor/core/host.h"
#include "editor/command/message_commands.h"
#include "editor/core/messages.h"
#include "editor/command/expression_evaluator.h"
#include "editor/command/keystroke_state.h"
#include "editor/command/variable_assignment.h"
#include "editor/command/variables.h"
#include "editor/document/typing_basics.h"
#include "editor/command/screen_hooks.h"

namespace {
// A command only notes where its text is; the text is copied when asked
// for, or before the macro text it lies in may go (a walk's end), and a
// command's own copy moves into command_text when the command ends.
std::string command_text;
const char* noted_text = nullptr;
std::size_t noted_length = 0;

void settle_command_text() {
  if (!noted_text) return;
  command_text.assign(noted_text, noted_length);
  noted_text = nullptr;
}
}  // namespace

const std::string& current_command_text() {
  settle_command_text();
  return command_text;
}

void set_current_command_text(std::string text) {
  command_text = std::move(text);
  noted_text = nullptr;
}
std::string_view unexpanded_command_text;
InterpreterFlags interpreter_flags;
const char* command_restart_position = nullptr;
void (*debug_step_hook)(const char* command_text) = nullptr;
void (*close_message_window_hook)() = nullptr;
std::uint64_t bracket_commands_run = 0;
int (*xdef_alias_hook)(const char* word, int word_length) = nullptr;

namespace {

// Typed text goes into a pop-up window while one is open.
bool popup_open() { return screen_hooks.is_popup_open && screen_hooks.is_popup_open() != 0; }

bool branch_skipped() { return block_level > 0 && !block_stack[block_level].run; }

// The handler of a built-in keyword by its exact text, for the block
// keywords whose Parts own them elsewhere (def, xdef, xml.repeat).
int run_named_builtin(const char* keyword, const char* text, int length) {
  const int row = find_builtin_command(command_hash(keyword), keyword);
  if (row < 0) return -1;
  return command_table[row].handler(text, length);
}

void close_frame() {
  if (block_level > 0) {
    block_stack[block_level] = BlockFrame{};
    --block_level;
  }
}

bool open_frame(const BlockFrame& frame) {
  if (check_block_depth() != 0) return false;
  block_stack[++block_level] = frame;
  return true;
}

bool enclosing_block_runs() { return block_level <= 1 || block_stack[block_level - 1].run; }

// Tracks a block keyword met inside a skipped branch.
void track_skipped_keyword(BlockKeyword kw, const char* text, int length) {
  switch (kw) {
    case BlockKeyword::End:
      close_frame();
      break;
    case BlockKeyword::If:
    case BlockKeyword::Do:
    case BlockKeyword::Repeat:
    case BlockKeyword::XmlRepeat:
      open_frame(BlockFrame{});
      break;
    case BlockKeyword::Elseif:
      cmd_elseif(text, length);
      break;
    case BlockKeyword::Def:
      run_named_builtin("def", text, length);
      break;
    case BlockKeyword::Xdef:
      run_named_builtin("xdef", text, length);
      break;
    case BlockKeyword::Else: {
      BlockFrame& f = block_stack[block_level];
      if (f.kind == 'I' && f.slot2 == 0 && enclosing_block_runs()) {
        f.run = true;
        f.slot2 = 1;
      }
      break;
    }
    case BlockKeyword::None:
      break;
  }
}

void run_block_keyword(BlockKeyword kw, const char* text, int length) {
  switch (kw) {
    case BlockKeyword::If:
    case BlockKeyword::Else:
      cmd_if(text, length);
      break;
    case BlockKeyword::Elseif:
      cmd_elseif(text, length);
      break;
    case BlockKeyword::End:
      cmd_end(text, length);
      break;
    case BlockKeyword::Do:
      cmd_do(text, length);
      break;
    case BlockKeyword::Repeat:
      cmd_repeat(text, length);
      break;
    case BlockKeyword::Def:
      run_named_builtin("def", text, length);
      break;
    case BlockKeyword::Xdef:
      run_named_builtin("xdef", text, length);
      break;
    case BlockKeyword::XmlRepeat:
      run_named_builtin("xml.repeat", text, length);
      break;
    case BlockKeyword::None:
      break;
  }
}

void debug_step(const char* text) {
  if (debug_step_hook) debug_step_hook(text);
}

// The end of a loop frame: the next pass, or the frame closed. With
// keep_frame (a [continue]) a finished loop stays open with its run flag
// down, so that the rest of its body is skipped up to its [end].
int end_loop(bool keep_frame) {
  BlockFrame& f = block_stack[block_level];
  bool again = false;
  if (f.kind == 'R') {
    if (f.slot1 > 0) --f.slot1;
    again = f.slot1 != 0;
  } else if (f.kind == 'D') {
    const char* step = reinterpret_cast<const char*>(f.slot3);
    const int step_length = static_cast<int>(f.slot4);
    const char* cond = reinterpret_cast<const char*>(f.slot1);
    const int cond_length = static_cast<int>(f.slot2);
    if (step_length <= 0 || step[0] != '%' ||
        !std::memchr(step, '=', static_cast<std::size_t>(step_length)) ||
        assign_variable(step, step_length) != 0) {
      close_frame();
      set_error_detail("[do]");
      error_number = ERR_BAD_COMMAND;
      return -1;
    }
    const int c = evaluate_condition(cond, cond_length);
    if (c < 0) {
      close_frame();
      set_error_detail("[do]");
      error_number = ERR_BAD_COMMAND;
      return -1;
    }
    again = c == 1;
  } else if (f.kind == 'X') {
    return run_named_builtin("xml.repeat", "end", 3);
  }
  if (again) {
    f.run = true;
    interpreter_flags.loop_back = true;
  } else if (keep_frame) {
    f.run = false;
  } else {
    close_frame();
  }
  return 0;
}

}  // namespace

int check_block_depth() {
  if (block_level >= MAX_OPEN_BLOCKS) {
    error_number = ERR_TOO_MANY_BLOCKS;
    return -1;
  }
  return 0;
}

int find_user_macro(std::int32_t hash, const char* text, int run) {
  UserMacro* m = find_user_macro_row(hash, text);
  if (!m) return -1;
  error_number = 0;
  if (run) {
    if (!m->steps) {
      m->steps = std::make_shared<MacroSteps>(std::string(m->text, static_cast<std::size_t>(std::abs(m->text_length))));
      m->steps->place = m->place;
    }
    return execute_macro_steps(m->steps);
  }
  current_definition = m;
  return 0;
}

namespace {
// Macro texts running inside each other (a macro calling a macro). A macro
// that calls itself without end would otherwise exhaust the stack.
int macro_nesting = 0;
constexpr int MAX_MACRO_NESTING = 200;
int walk_macro_text(const char* text, int length, MacroSteps* steps);
int run_bracket_command(const char* text, int length, const CompiledCommand* compiled);
bool may_run_kept_steps();
// How a run of kept steps ended: before a step the walk must run, after the
// last step read so far, or after a built-in whose aftermath (an error, a
// flag it raised, a language switched) the walk must see to.
enum class KeptRun { RunStep, StepsEnd, CallRan };
KeptRun run_kept_steps(const MacroStep*& step, MacroSteps& steps, int& call_result);
[[gnu::noinline]] int run_compiled_call(const CompiledCommand& c, const char* text, int length);

// The macro texts being run, outermost first, with where each stands in
// its macro file when known: an error prompt finds where the failing
// command stands.
struct RunningText {
  std::string_view text;
  const MacroPlace* place;
};
std::vector<RunningText> running_texts;

int walk_nested(const char* text, int length, MacroSteps* steps, const MacroPlace* place = nullptr) {
  if (macro_nesting >= MAX_MACRO_NESTING) {
    set_error_detail("[macros nested more than 200 deep]");
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  ++macro_nesting;
  running_texts.push_back({std::string_view(text, static_cast<std::size_t>(length < 0 ? -length : length)), place});
  const int r = walk_macro_text(text, length, steps);
  running_texts.pop_back();
  settle_command_text();
  --macro_nesting;
  return r;
}
}  // namespace

int execute_macro_text(const char* text, int length) { return walk_nested(text, length, nullptr); }

int execute_macro_text_at(const char* text, int length, const MacroPlace& place) {
  return walk_nested(text, length, nullptr, &place);
}

std::string_view running_macro_text_at(const char* at, const MacroPlace** place) {
  const std::less_equal<const char*> not_after;
  if (place) *place = nullptr;
  for (auto it = running_texts.rbegin(); it != running_texts.rend(); ++it) {
    if (not_after(it->text.data(), at) && not_after(at, it->text.data() + it->text.size())) {
      if (place) *place = it->place;
      return it->text;
    }
  }
  return {};
}

int execute_macro_steps(const std::shared_ptr<MacroSteps>& steps) {
  // Held while they run: a definition may replace them meanwhile.
  const std::shared_ptr<MacroSteps> running = steps;
  return walk_nested(running->text(), running->length(), running.get(), &running->place);
}

namespace {

// Walks the text a step at a time. A text run with steps of its own (a user
// macro's) reads each step once; any other text gets its steps when a loop
// first goes back in it.
int walk_macro_text(const char* text, int length, MacroSteps* steps) {
  if (length < 0) length = -length;
  const int entry_level = block_level;
  const char* p = text;
  const char* const end = text + length;
  bool stopped = false;
  // Steps made here go with the walk; the command text noted from one of
  // them (a joined assignment's) is taken first.
  struct SettleFirst {
    void operator()(MacroSteps* made) const {
      settle_command_text();
      delete made;
    }
  };
  std::unique_ptr<MacroSteps, SettleFirst> made;
  const MacroStep* last = nullptr;  // the step before, when it was a kept one
  MacroStep scratch;
  while (p < end && *p != '\0') {
    const MacroStep* step = steps ? steps->step_at(static_cast<std::int32_t>(p - text), last) : nullptr;
    bool call_ran = false;
    int call_result = 0;
    if (step && step->compiled && may_run_kept_steps()) {
      // A run of compiled commands goes by the quick way; it stops before
      // a step that needs this walk, after the last step read so far, or
      // after a built-in that needs what follows here.
      const KeptRun how = run_kept_steps(step, *steps, call_result);
      if (how == KeptRun::StepsEnd) {
        last = step;
        p = text + step->at + step->length;
        continue;
      }
      p = text + step->at;
      call_ran = how == KeptRun::CallRan;
    }
    last = step;
    if (!step) {
      read_macro_step(p, end, false, scratch);
      step = &scratch;
    }
    if (step->kind == MacroStep::Kind::NoClosingQuote || step->kind == MacroStep::Kind::NoMatchingBracket) {
      error_number = step->kind == MacroStep::Kind::NoClosingQuote ? ERR_NO_CLOSING_QUOTE : ERR_NO_MATCHING_BRACKET;
      stopped = true;
      break;
    }
    if (step->kind == MacroStep::Kind::Pass) {
      p += step->length;
      continue;
    }
    if (step->kind == MacroStep::Kind::Quoted) {
      if (!branch_skipped()) type_quoted_text(p + 1, step->inner);
      p += step->length;
      if (error_number != 0) return -1;
      continue;
    }
    if (step->kind == MacroStep::Kind::Shorthand) {
      run_locate_shorthand(p + 1, end, 1);
      p += step->length;
      if (error_number != 0) return -1;
      continue;
    }
    {
      const int close = step->inner;
      if (!call_ran) {
        command_restart_position = p + close + 2;
        call_result = run_bracket_command(p + 1, close, step->compiled.get());
      }
      if (call_result != 0) return -1;
      // A failed assignment or block keyword ends the macro here, before
      // any further command can run.
      if (error_number != 0) return -1;
      if (interpreter_flags.abort_macros) {
        block_level = 0;
        return 0;
      }
      if (interpreter_flags.exiting) return 0;
      if (interpreter_flags.loop_back) {
        interpreter_flags.loop_back = false;
        const char* restart = block_stack[block_level].restart;
        // A loop closed by an [end] of another macro text cannot go back
        // into this one.
        if (!restart || restart < text || restart > end) {
          error_number = ERR_BLOCKS_NOT_CLOSED;
          block_level = 0;
          return -1;
        }
        p = restart;
        if (!steps) {
          made.reset(new MacroSteps(text, length));
          steps = made.get();
          steps->read_up_to(static_cast<std::int32_t>(restart - text));
        }
        last = nullptr;
        continue;
      }
      if (interpreter_flags.popup_failure) {
        interpreter_flags.popup_failure = false;
        return -1;
      }
      if (interpreter_flags.enddef) {
        interpreter_flags.enddef = false;
        block_level = entry_level;
        return 0;
      }
      p += close + 2;
    }
  }
  if (stopped && error_number == 0) error_number = ERR_BAD_COMMAND;
  if (block_level != entry_level && !interpreter_flags.definition_command) {
    if (error_number == 0) error_number = ERR_BLOCKS_NOT_CLOSED;
    block_level = 0;
  }
  return error_number != 0 ? -1 : 0;
}

}  // namespace

int run_macro(const char* text) {
  const int r = execute_macro_text(text, static_cast<int>(std::strlen(text)));
  if (r == -1) reset_interpreter_state();
  return r;
}

namespace {
// The nesting of the macro text that held the last unknown command.
int unknown_command_nesting = 0;

// Runs text without questions; an unknown command is dropped when it stood
// in text itself, or when keep_inner is false anywhere below it too.
int run_quietly(const char* text, bool keep_inner) {
  const bool was = message_line.quiet_run;
  set_quiet_run(true);
  const int own_nesting = macro_nesting + 1;
  unknown_command_nesting = 0;
  const int r = execute_macro_text(text, static_cast<int>(std::strlen(text)));
  if (r == -1) reset_interpreter_state();
  set_quiet_run(was);
  if (error_number == ERR_UNKNOWN_COMMAND && (!keep_inner || unknown_command_nesting <= own_nesting))
    error_number = 0;
  return r;
}
}  // namespace

void raise_unknown_command(std::string_view shown) {
  error_number = ERR_UNKNOWN_COMMAND;
  set_error_detail(shown);
  unknown_command_nesting = macro_nesting;
}

int run_macro_quietly(const char* text) { return run_quietly(text, false); }

int run_macro_if_defined(const char* text) { return run_quietly(text, true); }

namespace {

// What a compiled command leaves behind as the ordinary run of it does: the
// command's text, and %ArgvNo as its argument frame leaves it.
void note_compiled_command(const CompiledCommand& c, const char* text) {
  if (c.kind == CompiledCommand::Kind::AssignJoined) {
    // Its text as the argument frame expands it, which its run left whole.
    noted_text = c.joined.data();
    noted_length = c.joined.size();
  } else {
    noted_text = text;
    noted_length = static_cast<std::size_t>(c.text_length);
  }
  pass_argument_frame(c.word_count);
}

// Runs a compiled command as execute_bracket_command runs its text; GO_ON
// when it must run the ordinary way after all (nothing was changed then).
constexpr int GO_ON = 1;

// What a compiled assignment did, as assign_variable would: nothing (it
// must run the ordinary way), a number given (the expression's result is
// to be cleared), a variable's text given (the result is that text), or a
// quoted text given (the result stays).
enum class Assigned { Nothing, Number, Text, Quoted };
// A quoted text joined from its stretches and variables, as the ordinary
// run expands the command and assigns what lies between its quotes; false
// (nothing assigned) where that run would read it otherwise: a quote, a
// line feed or a NUL in a value ends the text early, a blank splits the
// command into other words, and a long command is cut.
// The bytes a joined value may hold only as the ordinary run would read
// them otherwise: a blank, and what ends the text early.
enum JoinedByte : std::uint8_t { Blank = 1, EndsText = 2, DoubleQuote = 4, SingleQuote = 8 };
constexpr auto joined_bytes = [] {
  std::array<std::uint8_t, 256> kinds{};
  kinds[' '] = Blank;
  kinds['\0'] = kinds['\n'] = EndsText;
  kinds['"'] = DoubleQuote;
  kinds['\''] = SingleQuote;
  return kinds;
}();

bool assign_joined(const CompiledCommand& c, const char* command, UserVariable& target) {
  if (c.reads_system) {
    // A system variable read through a getter might give another value
    // when the ordinary run reads it again: that run reads them all.
    for (const CompiledText::Piece& piece : c.text.pieces)
      if (piece.reference && piece.item.op == CompiledExpression::Op::System &&
          system_variables[piece.item.value].getter)
        return false;
  }
  // The whole command as the argument frame expands it: what stands before
  // the quote, the value, the closing quote. The text noted from its last
  // run is taken before it changes.
  std::string& joined = c.joined;
  if (noted_text == joined.data()) settle_command_text();
  const auto head = static_cast<std::size_t>(c.quote_at) + 1;
  if (joined.size() < head) joined.assign(command, head);
  else joined.resize(head);
  NumberText digits;
  for (const CompiledText::Piece& piece : c.text.pieces) {
    bool read;
    if (!piece.reference) joined.append(command + piece.from, static_cast<std::size_t>(piece.length));
    else joined += compiled_reference_text(piece, command, digits, read);
  }
  // As long as a command's text may be (a longer one is cut, and is
  // refused past the expansion's limit).
  if (joined.size() + 1 > static_cast<std::size_t>(COMMAND_TEXT_LIMIT)) return false;
  const char quote = command[c.quote_at];
  const std::uint8_t stops = EndsText | (quote == '"' ? DoubleQuote : SingleQuote);
  int blanks = 0;
  for (std::size_t i = head; i < joined.size(); ++i) {
    const std::uint8_t kind = joined_bytes[static_cast<unsigned char>(joined[i])];
    if (kind & stops) return false;
    blanks += kind & Blank;
  }
  if (blanks != c.written_blanks) return false;
  joined += quote;
  set_variable_text(target, std::string_view(joined).substr(head, joined.size() - head - 1));
  return true;
}

Assigned assign_compiled(const CompiledCommand& c, const char* command) {
  UserVariable* target = slot_variable(c.target_slot);
  if (!target) return Assigned::Nothing;
  if (c.kind == CompiledCommand::Kind::AssignQuoted) {
    set_variable_text(*target, c.quoted);
    return Assigned::Quoted;
  }
  if (c.kind == CompiledCommand::Kind::AssignJoined)
    return assign_joined(c, command, *target) ? Assigned::Quoted : Assigned::Nothing;
  std::int32_t number;
  const std::string* text;
  if (!evaluate_compiled_value(c.value, number, text)) return Assigned::Nothing;
  if (!text) {
    set_variable_number(*target, number);
    return Assigned::Number;
  }
  expression_result_type = 2;
  expression_result_text = *text;
  // A number variable takes the text's leading number.
  if (target->type == 'l') set_variable_number(*target, leading_number_of_text(expression_result_text));
  else set_variable_text(*target, expression_result_text);
  return Assigned::Text;
}

int run_compiled_command(const CompiledCommand& c, const char* text) {
  using Kind = CompiledCommand::Kind;
  const bool skipped = branch_skipped();
  if (c.kind == Kind::Assign || c.kind == Kind::AssignQuoted || c.kind == Kind::AssignJoined) {
    if (skipped) return 0;
    if (debug_step_hook) return GO_ON;
    const Assigned done = assign_compiled(c, text);
    if (done == Assigned::Nothing) return GO_ON;
    note_compiled_command(c, text);
    if (done == Assigned::Number) {
      expression_result_type = 0;
      expression_result_text.clear();
    }
    return 0;
  }
  if (!skipped && debug_step_hook) return GO_ON;
  switch (c.kind) {
    case Kind::If: {
      if (skipped) {
        note_compiled_command(c, text);
        open_frame(BlockFrame{});
        return 0;
      }
      if (block_level >= MAX_OPEN_BLOCKS || xml_attribute_flag || xml_condition_active) return GO_ON;
      const int r = evaluate_compiled(c.condition);
      if (r < 0) return GO_ON;
      note_compiled_command(c, text);
      expression_result_type = 0;
      expression_result_text.clear();
      BlockFrame f;
      f.kind = 'I';
      f.run = r == 1;
      open_frame(f);
      return 0;
    }
    case Kind::Else:
      if (skipped) {
        note_compiled_command(c, text);
        track_skipped_keyword(BlockKeyword::Else, text, c.text_length);
        return 0;
      }
      if (block_level == 0 || block_stack[block_level].kind != 'I') return GO_ON;
      note_compiled_command(c, text);
      block_stack[block_level].run = false;
      block_stack[block_level].slot2 = 1;
      return 0;
    case Kind::End: {
      if (skipped) {
        note_compiled_command(c, text);
        close_frame();
        return 0;
      }
      if (block_level == 0) return GO_ON;
      const char kind = block_stack[block_level].kind;
      if (kind == 'D' || kind == 'X') return GO_ON;
      note_compiled_command(c, text);
      if (kind == 'R') end_loop(false);
      else close_frame();
      return 0;
    }
    case Kind::Assign:
    case Kind::AssignQuoted:
    case Kind::AssignJoined:
    case Kind::Call:
      break;
  }
  return GO_ON;
}

bool may_run_kept_steps() {
  const InterpreterFlags& f = interpreter_flags;
  return error_number == 0 && !debug_step_hook && !f.abort_macros && !f.exiting && !f.loop_back &&
         !f.popup_failure && !f.enddef;
}

// The step a loop closed by the [end] at `end_step` goes back to, or null
// when the walk must find it.
const MacroStep* loop_back_step(const MacroStep& end_step, const char* restart, MacroSteps& steps) {
  if (end_step.back_restart == restart) return end_step.back_step;
  if (!restart || restart < steps.text() || restart > steps.text() + steps.length()) return nullptr;
  const MacroStep* back = steps.step_at(static_cast<std::int32_t>(restart - steps.text()), nullptr);
  if (back) {
    end_step.back_restart = restart;
    end_step.back_step = back;
  }
  return back;
}

// Runs kept steps from `step` one after another while each is a compiled
// command, or bytes passed over, following each step's next and a loop's
// way back. It leaves what the walk and run_compiled_command would leave,
// but settles the command's text, %ArgvNo, the expression result, the
// restart position and the command count only when it stops or runs a
// built-in. It stops short of the next keep-alive tick, so the walk gives
// it. Returns RunStep with `step` not yet run when the walk must run it;
// StepsEnd with `step` the last one run when the steps read so far end
// there; CallRan with `step` a built-in just run (its result in
// call_result) when the walk must see to what it left.
KeptRun run_kept_steps(const MacroStep*& step, MacroSteps& steps, int& call_result) {
  std::uint64_t budget = 0xFF - (bracket_commands_run & 0xFF);
  std::uint64_t ran = 0;
  const MacroStep* s = step;
  const MacroStep* last_command = nullptr;
  const MacroStep* noted = nullptr;  // the last command that notes its text
  bool result_cleared = false;
  KeptRun how = KeptRun::RunStep;
  // The open blocks as the loop steers them: the level and whether its
  // branch runs stay at hand; the frames themselves are kept in place.
  int level = block_level;
  BlockFrame* top = &block_stack[level];
  bool runs = level == 0 || top->run;
  // What the commands run so far leave, made true for all to see.
  const auto settle = [&] {
    block_level = level;
    if (ran > 0) {
      bracket_commands_run += ran;
      command_restart_position = steps.text() + last_command->at + last_command->length;
    }
    if (noted) note_compiled_command(*noted->compiled, steps.text() + noted->at + 1);
    if (result_cleared) {
      expression_result_type = 0;
      expression_result_text.clear();
    }
    ran = 0;
    noted = nullptr;
    result_cleared = false;
  };
  while (true) {
    const MacroStep* next = s->next;
    if (s->kind == MacroStep::Kind::Pass) {
      if (!next) {
        how = KeptRun::StepsEnd;
        break;
      }
      s = next;
      continue;
    }
    if (!s->compiled || ran == budget) break;
    const CompiledCommand& c = *s->compiled;
    switch (c.kind) {
      case CompiledCommand::Kind::Call: {
        if (!runs) break;  // a built-in in a skipped branch does nothing
        // Only the table it was found in, made again since, sends it the
        // walk's way.
        if (c.row >= command_count || command_table[c.row].keyword != c.keyword) goto stop;
        settle();
        ++bracket_commands_run;  // as the keep-alive tick counts it
        command_restart_position = steps.text() + s->at + s->length;
        call_result = run_compiled_call(c, steps.text() + s->at + 1, s->inner);
        if (call_result != 0 || !may_run_kept_steps() || !steps.language_holds()) {
          step = s;
          return KeptRun::CallRan;
        }
        // The built-in may have changed the blocks, and run commands of
        // its own.
        budget = 0xFF - (bracket_commands_run & 0xFF);
        level = block_level;
        top = &block_stack[level];
        runs = level == 0 || top->run;
        last_command = s;
        if (!next) {
          step = s;
          return KeptRun::StepsEnd;
        }
        s = next;
        continue;
      }
      case CompiledCommand::Kind::Assign:
      case CompiledCommand::Kind::AssignQuoted:
      case CompiledCommand::Kind::AssignJoined: {
        if (!runs) break;
        const Assigned done = assign_compiled(c, steps.text() + s->at + 1);
        if (done == Assigned::Nothing) goto stop;
        noted = s;
        // The last evaluation's result is the one left.
        if (done == Assigned::Number) result_cleared = true;
        else if (done == Assigned::Text) result_cleared = false;
        break;
      }
      case CompiledCommand::Kind::If: {
        if (level >= MAX_OPEN_BLOCKS) goto stop;
        BlockFrame f;
        if (runs) {
          if (xml_attribute_flag || xml_condition_active) goto stop;
          const int r = evaluate_compiled(c.condition);
          if (r < 0) goto stop;
          f.kind = 'I';
          f.run = r == 1;
          result_cleared = true;
        }
        top = &block_stack[++level];
        *top = f;
        runs = f.run;
        noted = s;
        break;
      }
      case CompiledCommand::Kind::Else:
        if (!runs) {
          if (top->kind == 'I' && top->slot2 == 0 && (level <= 1 || top[-1].run)) {
            top->run = true;
            top->slot2 = 1;
            runs = true;
          }
        } else {
          if (level == 0 || top->kind != 'I') goto stop;
          top->run = false;
          top->slot2 = 1;
          runs = false;
        }
        noted = s;
        break;
      case CompiledCommand::Kind::End:
        if (runs && (level == 0 || top->kind == 'D' || top->kind == 'X')) goto stop;
        if (runs && top->kind == 'R' && top->slot1 != 0 && top->slot1 != 1) {
          // Another pass (a count of -1 goes round for ever).
          const MacroStep* back = loop_back_step(*s, top->restart, steps);
          if (!back) goto stop;
          if (top->slot1 > 0) --top->slot1;
          next = back;
        } else {
          *top = BlockFrame{};
          --top;
          --level;
          runs = level == 0 || top->run;
        }
        noted = s;
        break;
    }
    ++ran;
    last_command = s;
    if (!next) {
      how = KeptRun::StepsEnd;
      break;
    }
    s = next;
  }
stop:
  settle();
  step = s;
  return how;
}

}  // namespace

namespace {

// The ordinary run of a bracket command from its text. Kept out of line so
// that the compiled path in front of it stays small.
[[gnu::noinline]] int run_bracket_text(const char* text, int length);

// Now and then a long macro lets the window repaint and take keys: a Break
// typed meanwhile ends the macro before its next command. False then.
inline bool keep_alive_tick() {
  if ((++bracket_commands_run & 0xFF) == 0 && error_number != ERR_USER_BREAK) {
    editor_host().keep_alive(true);
    if (error_number == ERR_USER_BREAK) return false;
  }
  return true;
}

int run_bracket_command(const char* text, int length, const CompiledCommand* compiled) {
  if (!keep_alive_tick()) return -1;
  if (compiled) {
    // A call runs as its text would; only the table it was found in, made
    // again since, sends it the ordinary way.
    if (compiled->kind == CompiledCommand::Kind::Call) {
      if (compiled->row < command_count && command_table[compiled->row].keyword == compiled->keyword)
        return run_compiled_call(*compiled, text, length);
      return run_bracket_text(text, length);
    }
    const int r = run_compiled_command(*compiled, text);
    if (r != GO_ON) return r;
  }
  return run_bracket_text(text, length);
}

}  // namespace

int execute_bracket_command(const char* text, int length, const CompiledCommand* compiled) {
  return run_bracket_command(text, length, compiled);
}

namespace {

// The buffers of the commands running inside each other, one a depth, so
// that running a command makes no copy of its text in fresh memory.
class CommandBuffer {
 public:
  CommandBuffer() {
    if (buffers().size() <= depth()) buffers().emplace_back();
    ++depth();
  }
  ~CommandBuffer() { --depth(); }
  CommandBuffer(const CommandBuffer&) = delete;
  CommandBuffer& operator=(const CommandBuffer&) = delete;
  std::string& text() const { return buffers()[depth() - 1]; }

 private:
  static std::deque<std::string>& buffers() {
    static std::deque<std::string> all;  // grows without moving the others
    return all;
  }
  static std::size_t& depth() {
    static std::size_t n = 0;
    return n;
  }
};

int run_framed_command(const char* text, int length, ArgumentFrame* frame, std::int32_t h, BlockKeyword kw,
                       int known_row);

int run_bracket_text(const char* text, int length) {
  if (text[0] == '%' && branch_skipped()) return 0;
  const std::int32_t h = command_hash(std::string_view(text, static_cast<std::size_t>(length)));
  const BlockKeyword kw = block_keyword_of(h, text, length);
  if (kw == BlockKeyword::None && branch_skipped()) return 0;
  if (length > COMMAND_TEXT_LIMIT) {
    set_error_detail("[command longer than 4095 bytes]");
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  ArgumentFrame* frame = push_argument_frame(text, length, kw != BlockKeyword::None ? NO_EXPANSION : EXPAND);
  if (!frame) return -1;
  return run_framed_command(text, length, frame, h, kw, -1);
}

// A built-in command compiled once: run as run_bracket_text runs its text,
// its references read by their slots and rows and its row known. It runs
// in a frame of its own, which keeps its expanded text and words from one
// pass to the next (a built-in that runs the command again meanwhile takes
// another frame); while the text comes out the same, its words stand.
int run_compiled_call(const CompiledCommand& c, const char* text, int length) {
  if (branch_skipped()) return 0;
  ArgumentFrame* frame = nullptr;
  if (!c.frame_in_use) {
    if (!c.frame) {
      c.frame.reset(new (std::nothrow) ArgumentFrame);
      if (c.frame) c.frame->kept_by_command = true;
    }
    frame = c.frame.get();
  }
  if (!frame) frame = take_argument_frame();
  if (!frame) return -1;
  char expanded[EXPANDED_TEXT_LIMIT];
  bool changed = false;
  const int n = expand_compiled_text(c.text, text, expanded, changed);
  if (n < 0) {
    refuse_argument_frame(frame);
    return -1;
  }
  const std::string_view now(expanded, static_cast<std::size_t>(n));
  if (frame->count > 0 && (changed ? frame->owns_copy && same_expanded_text(frame->copy, now) : !frame->owns_copy)) {
    push_argument_frame_again(frame);
  } else {
    if (changed) {
      // The text noted from the last pass is taken before it changes.
      if (noted_text == frame->copy.data()) settle_command_text();
      frame->copy.assign(now);
    }
    push_taken_argument_frame(frame, text + c.text.from, c.text.length, changed);
  }
  if (!frame->kept_by_command) return run_framed_command(text, length, frame, c.hash, BlockKeyword::None, c.row);
  c.frame_in_use = true;
  const int r = run_framed_command(text, length, frame, c.hash, BlockKeyword::None, c.row);
  c.frame_in_use = false;
  return r;
}

// The rest of a command's run once its frame is pushed (known_row, when not
// -1, is the row of its built-in); pops the frame.
int run_framed_command(const char* text, int length, ArgumentFrame* frame, std::int32_t h, BlockKeyword kw,
                       int known_row) {
  // The command with a NUL after it, as handlers and lookups read it, in a
  // copy of its own (a handler may run other commands): the frame's
  // expanded copy, or a buffer kept for each depth of commands running
  // inside each other.
  const bool own_copy = frame->owns_copy && frame->copy.size() <= static_cast<std::size_t>(COMMAND_TEXT_LIMIT);
  std::optional<CommandBuffer> buffer;
  if (!own_copy) {
    buffer.emplace();
    buffer->text().assign(frame->text, static_cast<std::size_t>(std::min(frame->text_length, COMMAND_TEXT_LIMIT)));
  }
  std::string& command = own_copy ? frame->copy : buffer->text();
  // Noted, not copied: the text moves into command_text when the command
  // ends, unless another command's text replaced it meanwhile.
  noted_text = command.data();
  noted_length = command.size();
  const char* restart = command_restart_position;
  int result = 0;
  if (!command.empty() && command[0] == '%' && kw == BlockKeyword::None) {
    debug_step(command.c_str());
    assign_variable(command.c_str(), static_cast<int>(command.size()));
  } else if (kw != BlockKeyword::None && branch_skipped()) {
    track_skipped_keyword(kw, frame->text, frame->text_length);
  } else {
    debug_step(command.c_str());
    if (kw != BlockKeyword::None) {
      command_restart_position = restart;
      run_block_keyword(kw, frame->text, frame->text_length);
    } else {
      result = -2;  // not found yet
      if (xdef_alias_hook) {
        const int word = static_cast<int>(command.find(' '));
        const int r = xdef_alias_hook(command.c_str(), word < 0 ? static_cast<int>(command.size()) : word);
        if (r != -2) result = r;
      }
      if (result == -2 && interpreter_flags.typed_command) {
        interpreter_flags.typed_command = false;
        std::string underscored = "_" + command;
        if (find_user_macro(command_hash(underscored.c_str()), underscored.c_str(), 1) == 0) result = 0;
      }
      if (result == -2) {
        const int row = known_row >= 0 ? known_row : find_builtin_command(h, command.c_str());
        if (row >= 0) {
          const std::string_view outer = unexpanded_command_text;
          unexpanded_command_text = std::string_view(text, static_cast<std::size_t>(length));
          command_table[row].handler(command.c_str(), static_cast<int>(command.size()));
          unexpanded_command_text = outer;
          result = error_number != 0 ? -1 : 0;
        } else {
          result = find_user_macro(h, command.c_str(), 1);
        }
      }
    }
  }
  if (result != 0 && error_number == 0) {
    // The command as it stands in the macro text, from its "[".
    std::string shown(1, '[');
    shown.append(text, static_cast<std::size_t>(length));
    shown.push_back(']');
    raise_unknown_command(shown);
    // A command the user typed is reported on the message line instead.
    if (!is_typed_by_user(text) && show_error_prompt(shown.c_str(), text) == 0 && error_number == 0) result = 0;
  }
  // A compiled command's own frame keeps its text for the next pass: the
  // text stays noted there until it is asked for or changes.
  if (noted_text == command.data() && !(own_copy && frame->kept_by_command)) {
    command_text.swap(command);
    noted_text = nullptr;
  }
  pop_argument_frame();
  return result;
}

}  // namespace

void type_quoted_text(const char* text, int length) {
  debug_step(text);
  if (!push_argument_frame(text, length, NO_EXPANSION)) return;
  const bool was_quoted = interpreter_flags.quoted_typing;
  interpreter_flags.quoted_typing = true;
  const char* p = text;
  const char* end = text + length;
  const bool in_command_line = typing_in_command_line();
  while (p < end && *p != '\0' && error_number == 0) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (length > 1 && begins_variable_reference(p, end) && resolve_variable_reference(p, end)) {
      const int used = variable_ref.ref_length;
      if (variable_ref.is_text()) {
        const std::string value(variable_ref.value ? variable_ref.value : "",
                                static_cast<std::size_t>(variable_ref.value_length));
        type_quoted_text(value.c_str(), static_cast<int>(value.size()));
      } else {
        const NumberText digits = number_text(variable_ref.number);
        for (char d : digits.view()) type_character(static_cast<unsigned char>(d), 0);
      }
      p += used;
      continue;
    }
    if (popup_open() && c != '\r') {
      // Typed text goes into an open pop-up window, "\n" to its next row.
      if (c == '\\' && p + 1 < end && p[1] == 'n') { screen_hooks.popup_new_line(); p += 2; continue; }
      if (c != '\\' || p + 1 >= end) { screen_hooks.popup_put_char(c); ++p; continue; }
    }
    if (big5::pair_length(p, end) == 2) {
      type_big5_pair(c, static_cast<unsigned char>(p[1]));
      p += 2;
      continue;
    }
    if (big5::is_lead(c) && p + 1 < end) {
      type_stray_byte(c);  // the byte after it is typed as itself
      ++p;
      continue;
    }
    if (c == '\\' && p + 1 < end) {
      const char e = p[1];
      p += 2;
      if (in_command_line) {
        if (e == '\\') {
          type_character('\\', 0);
        } else {
          type_character('\\', 0);
          --p;
        }
        continue;
      }
      switch (e) {
        case '2': cmd_down(nullptr, -1); break;
        case '4': cmd_left(nullptr, -1); break;
        case '6': cmd_right(nullptr, -1); break;
        case '8': cmd_up(nullptr, -1); break;
        case 'I': set_replace_mode(false); break;
        case 'R': set_replace_mode(true); break;
        case 'e': type_character(27, 0); break;
        case 'f': type_character(12, 0); break;
        case 'n': cmd_split(nullptr, -1); break;
        case 'r': cmd_begin_line(nullptr, -1); break;
        case 't': type_tab(); break;
        default: type_character(static_cast<unsigned char>(e), 0); break;
      }
      continue;
    }
    if (c == '\r' && p + 1 < end && p[1] == '\n') {
      if (popup_open()) screen_hooks.popup_new_line();
      else cmd_split(nullptr, -1);
      p += 2;
      continue;
    }
    type_character(c, 0);
    ++p;
  }
  interpreter_flags.quoted_typing = was_quoted;
  pop_argument_frame();
}

void reset_interpreter_state() {
  for (int i = 1; i <= MAX_OPEN_BLOCKS; ++i) block_stack[i] = BlockFrame{};
  block_level = 0;
  interpreter_flags.loop_back = false;
  interpreter_flags.enddef = false;
  interpreter_flags.popup_failure = false;
  if (screen_hooks.close_all_popup_windows) screen_hooks.close_all_popup_windows();
  if (screen_hooks.reset_input_stack) screen_hooks.reset_input_stack();
  // A failed macro leaves no pushed Mark behind.
  while (current_mark && current_mark->older) cmd_pop_mark(nullptr, -1);
  if (close_message_window_hook) close_message_window_hook();
  stop_playback_and_repeat();
}

void reset_interpreter() {
  reset_interpreter_state();
  interpreter_flags = InterpreterFlags{};
  while (current_arguments) pop_argument_frame();
  set_current_command_text({});
  command_restart_position = nullptr;
}

// Block handlers.

int cmd_if(const char* text, int length) {
  if (length >= 2 && text[1] == 'l') {
    // [else]: the running branch ends.
    if (block_level == 0 || block_stack[block_level].kind != 'I') {
      error_number = ERR_BLOCKS_NOT_CLOSED;
      return -1;
    }
    block_stack[block_level].run = false;
    block_stack[block_level].slot2 = 1;
    return 0;
  }
  if (length >= 3 && std::memcmp(text, "end", 3) == 0) {
    close_frame();
    return 0;
  }
  if (check_block_depth() != 0) return -1;
  const int c = length > 3 ? evaluate_condition(text + 3, length - 3) : (error_number = ERR_EXPRESSION_SYNTAX, -1);
  if (c < 0) {
    error_number = ERR_BAD_IF_CONDITION;
    return -1;
  }
  BlockFrame f;
  f.kind = 'I';
  f.run = c == 1;
  open_frame(f);
  return 0;
}

int cmd_elseif(const char* text, int length) {
  if (block_level == 0) {
    error_number = ERR_BLOCKS_NOT_CLOSED;
    return -1;
  }
  BlockFrame& f = block_stack[block_level];
  if (f.kind != 'I' || f.slot2 != 0) return 0;
  if (f.run) {
    f.run = false;
    f.slot2 = 1;
    return 0;
  }
  if (!enclosing_block_runs()) return 0;
  const int c = length > 7 ? evaluate_condition(text + 7, length - 7) : -1;
  if (c < 0) {
    if (error_number == 0) error_number = ERR_EXPRESSION_SYNTAX;
    return -1;
  }
  f.run = c == 1;
  return 0;
}

int cmd_repeat(const char* text, int length) {
  if (check_block_depth() != 0) return -1;
  const ArgumentFrame* a = current_arguments;
  std::int32_t count = 0;
  if (a && a->count >= 2 && a->lengths[1] == 1 && a->words[1][0] == '*') {
    count = -1;
  } else {
    const char* rest = a && a->count >= 2 ? a->words[ARGUMENT_REST] : text + length;
    const int rest_length = a && a->count >= 2 ? a->lengths[ARGUMENT_REST] : 0;
    const int saved = error_number;
    if (!evaluate_expression_checked(rest, rest_length, count) || expression_result_type != 0 || count < 0) {
      error_number = ERR_BAD_REPEAT_COUNT;
      return -1;
    }
    error_number = saved;
  }
  BlockFrame f;
  f.kind = 'R';
  f.restart = command_restart_position;
  f.slot1 = count;
  f.run = count != 0;
  open_frame(f);
  return 0;
}

int cmd_do(const char* text, int length) {
  if (check_block_depth() != 0) return -1;
  auto fail = [] {
    set_error_detail("[do]");
    error_number = ERR_BAD_COMMAND;
    return -1;
  };
  const ArgumentFrame* a = current_arguments;
  if (!a || a->count < 2) return fail();
  const char* start = a->words[1];
  const char* end = text + length;
  const char* first = static_cast<const char*>(std::memchr(start, ';', static_cast<std::size_t>(end - start)));
  if (!first) return fail();
  const char* second = static_cast<const char*>(std::memchr(first + 1, ';', static_cast<std::size_t>(end - first - 1)));
  if (!second) return fail();
  const char* init_end = first;
  while (init_end > start && (init_end[-1] == ' ' || init_end[-1] == '\t')) --init_end;
  if (start[0] != '%' || assign_variable(start, static_cast<int>(init_end - start)) != 0) return fail();
  const char* step = second + 1;
  while (step < end && (*step == ' ' || *step == '\t')) ++step;
  const int c = evaluate_condition(first + 1, static_cast<int>(second - first - 1));
  if (c < 0) return fail();
  BlockFrame f;
  f.kind = 'D';
  f.run = c == 1;
  f.restart = command_restart_position;
  f.slot1 = reinterpret_cast<std::intptr_t>(first + 1);
  f.slot2 = second - first - 1;
  f.slot3 = reinterpret_cast<std::intptr_t>(step);
  f.slot4 = end - step;
  open_frame(f);
  return 0;
}

int cmd_end(const char* text, int length) {
  if (block_level == 0) {
    error_number = ERR_BLOCKS_NOT_CLOSED;
    return -1;
  }
  switch (block_stack[block_level].kind) {
    case 'I':
      return cmd_if(text, length);
    case 'R':
    case 'D':
    case 'X':
      return end_loop(false);
    default:
      close_frame();
      return 0;
  }
}

int cmd_break(const char*, int) {
  for (int i = block_level; i >= 1; --i) {
    block_stack[i].run = false;
    if (block_stack[i].kind != 'I') break;
  }
  return 0;
}

int cmd_continue(const char*, int) {
  int loop = block_level;
  while (loop >= 1 && block_stack[loop].kind == 'I') --loop;
  if (loop < 1) {
    error_number = block_level == 0 ? ERR_BLOCKS_NOT_CLOSED : ERR_CONTINUE_OUTSIDE_LOOP;
    return -1;
  }
  while (block_level > loop) close_frame();
  return end_loop(true);
}

int cmd_enddef(const char*, int) {
  interpreter_flags.enddef = true;
  return 0;
}

int cmd_put(const char*, int) {
  const ArgumentFrame* a = current_arguments;
  if (!a) return 0;
  for (int i = 0; i < a->lengths[ARGUMENT_REST]; ++i)
    type_character(static_cast<unsigned char>(a->words[ARGUMENT_REST][i]), 0);
  return 0;
}
