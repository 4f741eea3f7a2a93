#pragma once
// The plainest and commonest bracket commands compiled once, so that a
// loop runs them without reading their text again: a number expression
// assigned to a user variable, [if] over numbers, [else] and [end], and a
// user variable given a quoted text or the value of one variable. Only a
// text whose meaning cannot change from one run to the next is compiled:
// numbers, user variables without indexes, system variables of numbers
// (read each time), + - * / and parentheses, the comparisons and && ||. A
// run that meets anything else (a variable missing or holding text, a
// division by zero) gives up, and the command runs the ordinary way, which
// gives its exact result and error.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/command/argument_frame.h"
#include "editor/command/variables.h"
#include "editor/core/system_variables.h"

// An integer expression in postfix order.
struct CompiledExpression {
  // The operands come first.
  enum class Op : std::uint8_t { Number, Variable, System, Add, Subtract, Multiply, Divide };
  struct Item {
    Op op;
    std::int32_t value;  // a number, a variable's slot, or a system variable's row
  };
  static bool operand(Op op) { return op <= Op::System; }
  // How a run takes it, fixed when compiled: a single operand (first), two
  // operands and an operator (first op second), or the items in turn.
  enum class Shape : std::uint8_t { One, Two, Items };
  Shape shape = Shape::Items;
  Op op = Op::Number;
  Item first{}, second{};
  std::vector<Item> items;
};

// A condition: parts joined by ||, each of pieces joined by &&; a piece is a
// comparison (or a single expression, true when not 0) or a condition in
// parentheses. The pieces stand in one row, the last of each part marked.
struct CompiledCondition {
  enum class Compare : std::uint8_t { None, Equal, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual };
  struct Piece {
    Compare compare = Compare::None;
    bool ends_part = false;
    CompiledExpression left, right;
    std::unique_ptr<CompiledCondition> inner;
  };
  std::vector<Piece> pieces;
};

// The text of a built-in command as its argument frame expands it, taken
// apart once: stretches of the text as they stand, and references read
// when it runs (a user variable that does not exist then stays as it is
// written).
struct CompiledText {
  struct Piece {
    std::int32_t from = 0, length = 0;  // in the command's text: a stretch, or the reference as written
    bool reference = false;
    bool bang = false;                  // "!%": a flag read as 1 - value
    CompiledExpression::Item item{};    // a reference: Variable or System
  };
  std::int32_t from = 0, length = 0;    // the text without the blanks around it
  std::vector<Piece> pieces;
};

struct CompiledCommand {
  enum class Kind : std::uint8_t { Assign, AssignQuoted, AssignJoined, If, Else, End, Call };
  Kind kind = Kind::End;
  int text_length = 0;   // the command without the blanks after it
  int word_count = 1;    // the words an argument frame of it would have
  int target_slot = -1;  // Assign, AssignQuoted: the variable's slot
  // Assign: an expression; a single variable in it may hold a text, which
  // the target then takes.
  CompiledExpression value;
  std::string quoted;    // AssignQuoted: the text between the quotes
  // AssignJoined: where its quote opens, the blanks written between the
  // quotes (the pieces between them are in `text`), and the text its last
  // run joined.
  int quote_at = 0;
  int written_blanks = 0;
  bool reads_system = false;  // a system variable among the references
  mutable std::string joined;
  CompiledCondition condition;  // If
  // Call: a built-in command found once by its keyword (the row, and the
  // keyword to check the table still holds it there), its hash and text.
  int row = -1;
  const char* keyword = nullptr;
  std::int32_t hash = 0;
  CompiledText text;
  // Its own argument frame (made when it first runs), and whether it is
  // in use: a built-in that runs the command again takes another.
  mutable std::unique_ptr<ArgumentFrame> frame;
  mutable bool frame_in_use = false;
};

// The text of a Call with its references read, as the argument frame's
// expansion writes it, into `expanded` (EXPANDED_TEXT_LIMIT bytes): its
// length, and whether a reference was read. -1 once it reaches the
// expanded text's limit (what was read up to there stays read).
int expand_compiled_text(const CompiledText& text, const char* command, char* expanded, bool& changed);
// Whether an expanded text is the one a frame kept (compared without a
// call: a command's text is short).
bool same_expanded_text(const std::string& kept, std::string_view now);
// The compiled form of a bracket command (the text between its brackets)
// that the interpreter takes for an assignment, [if], [else] or [end]; null
// when its text is not plain enough.
std::unique_ptr<CompiledCommand> compile_command(CompiledCommand::Kind kind, const char* text, int length);

// Evaluated inline, as a loop meets them on every pass.

// read_system_variable out of line, for the rows not bound to a number.
void read_system_row(SystemVariable& row);

// A system variable's number as a reference to it reads it. The rows a
// loop reads most (%Len, %Found) are bound to their numbers: read inline,
// without a call that a getter would need.
inline std::int32_t system_variable_number(SystemVariable& row) {
  if (!row.getter && !row.bound_text && row.bound_number) row.number = *row.bound_number;
  else read_system_row(row);
  std::int32_t value = row.number;
  if (row.type == 'D') value = static_cast<std::int16_t>(value);
  if (row.shown_one_higher) value += 1;
  return value;
}

// The text a reference of a compiled text stands for, as the argument
// frame's expansion writes it: a user variable's value, or the reference
// as written when the variable does not exist (`read` false then); a
// system variable's value, read now. A number's digits go into `digits`.
inline std::string_view compiled_reference_text(const CompiledText::Piece& piece, const char* command,
                                                NumberText& digits, bool& read) {
  read = true;
  if (piece.item.op == CompiledExpression::Op::Variable) {
    const UserVariable* v = slot_variable(piece.item.value);
    if (!v) {
      read = false;
      return {command + piece.from, static_cast<std::size_t>(piece.length)};
    }
    if (v->type == 'S') return v->text;
    digits = number_text(v->number);
    return digits.view();
  }
  SystemVariable& row = system_variables[piece.item.value];
  if (row.type == 'S') {
    read_system_variable(row);
    return row.text;
  }
  std::int32_t value = system_variable_number(row);
  if (row.type == 'B' && piece.bang) value = 1 - value;
  digits = number_text(value);
  return digits.view();
}

// An operand's value; false for a variable missing or holding text.
inline bool compiled_operand(const CompiledExpression::Item& item, std::int32_t& value) {
  switch (item.op) {
    case CompiledExpression::Op::Number:
      value = item.value;
      return true;
    case CompiledExpression::Op::System:
      value = system_variable_number(system_variables[item.value]);
      return true;
    default:
      break;
  }
  const UserVariable* v = slot_variable(item.value);
  if (!v || v->type == 'S') return false;
  value = v->number;
  return true;
}


// a op b in 32 bits, wrapping as the evaluator does; false for a division
// by zero.
inline bool apply_compiled(CompiledExpression::Op op, std::int64_t a, std::int64_t b, std::int32_t& value) {
  std::int64_t r;
  switch (op) {
    case CompiledExpression::Op::Add: r = a + b; break;
    case CompiledExpression::Op::Subtract: r = a - b; break;
    case CompiledExpression::Op::Multiply: r = a * b; break;
    case CompiledExpression::Op::Divide:
      if (b == 0) return false;
      r = a / b;
      break;
    default: return false;
  }
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(r)));
  return true;
}

bool evaluate_compiled_items(const CompiledExpression& expression, std::int32_t& value);

// The value of an expression; false when it cannot be had here.
inline bool evaluate_compiled(const CompiledExpression& expression, std::int32_t& value) {
  switch (expression.shape) {
    case CompiledExpression::Shape::One:
      return compiled_operand(expression.first, value);
    case CompiledExpression::Shape::Two: {
      std::int32_t a, b;
      return compiled_operand(expression.first, a) && compiled_operand(expression.second, b) &&
             apply_compiled(expression.op, a, b, value);
    }
    case CompiledExpression::Shape::Items:
      break;
  }
  return evaluate_compiled_items(expression, value);
}

inline bool compare_compiled(CompiledCondition::Compare how, std::int32_t a, std::int32_t b) {
  switch (how) {
    case CompiledCondition::Compare::Equal: return a == b;
    case CompiledCondition::Compare::NotEqual: return a != b;
    case CompiledCondition::Compare::Less: return a < b;
    case CompiledCondition::Compare::Greater: return a > b;
    case CompiledCondition::Compare::LessOrEqual: return a <= b;
    case CompiledCondition::Compare::GreaterOrEqual: return a >= b;
    case CompiledCondition::Compare::None: break;
  }
  return a != 0;
}

// A condition in parentheses, out of line.
int evaluate_compiled_inner(const CompiledCondition& condition);

// 1 true, 0 false, -1 when it cannot be decided here. Every piece is
// evaluated, as the evaluator reads them all.
inline int evaluate_compiled(const CompiledCondition& condition) {
  int any = 0, all = 1;
  for (const CompiledCondition::Piece& piece : condition.pieces) {
    int r;
    if (piece.inner) {
      r = evaluate_compiled_inner(*piece.inner);
      if (r < 0) return -1;
    } else {
      std::int32_t a = 0, b = 0;
      if (!evaluate_compiled(piece.left, a)) return -1;
      if (piece.compare != CompiledCondition::Compare::None && !evaluate_compiled(piece.right, b)) return -1;
      r = compare_compiled(piece.compare, a, b) ? 1 : 0;
    }
    all &= r;
    if (piece.ends_part) {
      any |= all;
      all = 1;
    }
  }
  return any;
}

// The value an assignment gives: a number, or (a single variable holding
// text) the text; false when it cannot be had here.
inline bool evaluate_compiled_value(const CompiledExpression& expression, std::int32_t& number,
                                    const std::string*& text) {
  text = nullptr;
  if (expression.shape == CompiledExpression::Shape::One) {
    const CompiledExpression::Item& item = expression.first;
    if (item.op == CompiledExpression::Op::Variable) {
      const UserVariable* v = slot_variable(item.value);
      if (!v) return false;
      if (v->type == 'S') text = &v->text;
      else number = v->number;
      return true;
    }
    if (item.op == CompiledExpression::Op::System) {
      SystemVariable& row = system_variables[item.value];
      if (row.type != 'S') {
        number = system_variable_number(row);
        return true;
      }
      read_system_variable(row);
      text = &row.text;
      return true;
    }
  }
  return evaluate_compiled(expression, number);
}

// The compiled form of a bracket command (the text between its brackets)
// when it is an assignment, [if], [else] or [end] plain enough, or a
// built-in command whose keyword no reference can change; else null.
std::unique_ptr<CompiledCommand> compile_bracket_command(const char* text, int length);
// Bracket commands get compiled forms (tests turn it off to compare them
// with the ordinary run).
extern bool compile_bracket_commands;
