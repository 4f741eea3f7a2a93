#pragma once
// The plainest and commonest bracket commands compiled once, so that a
// loop runs them without reading their text again: a number expression
// assigned to a user variable, [if] over numbers, [else] and [end]. Only a
// text whose meaning cannot change from one run to the next is compiled:
// numbers, user variables without indexes, + - * / and parentheses, the
// comparisons and && ||. A run that meets anything else (a variable missing
// or holding text, a division by zero) gives up, and the command runs the
// ordinary way, which gives its exact result and error.
#include <cstdint>
#include <memory>
#include <vector>

// An integer expression in postfix order.
struct CompiledExpression {
  enum class Op : std::uint8_t { Number, Variable, Add, Subtract, Multiply, Divide };
  struct Item {
    Op op;
    std::int32_t value;  // a number, or a variable's slot
  };
  std::vector<Item> items;
};

// A condition: parts joined by ||, each of pieces joined by &&; a piece is a
// comparison (or a single expression, true when not 0) or a condition in
// parentheses.
struct CompiledCondition {
  enum class Compare : std::uint8_t { None, Equal, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual };
  struct Piece {
    Compare compare = Compare::None;
    CompiledExpression left, right;
    std::unique_ptr<CompiledCondition> inner;
  };
  std::vector<std::vector<Piece>> parts;
};

struct CompiledCommand {
  enum class Kind : std::uint8_t { Assign, If, Else, End };
  Kind kind = Kind::End;
  int text_length = 0;   // the command without the blanks after it
  int word_count = 1;    // the words an argument frame of it would have
  int target_slot = -1;  // Assign: the variable's slot
  CompiledExpression value;  // Assign
  CompiledCondition condition;  // If
};

// The compiled form of a bracket command (the text between its brackets)
// that the interpreter takes for an assignment, [if], [else] or [end]; null
// when its text is not plain enough.
std::unique_ptr<CompiledCommand> compile_command(CompiledCommand::Kind kind, const char* text, int length);

// The value of an expression; false when it cannot be had here.
bool evaluate_compiled(const CompiledExpression& expression, std::int32_t& value);
// 1 true, 0 false, -1 when it cannot be decided here.
int evaluate_compiled(const CompiledCondition& condition);

// The compiled form of a bracket command (the text between its brackets)
// when it is an assignment, [if], [else] or [end] plain enough, or null.
std::unique_ptr<CompiledCommand> compile_bracket_command(const char* text, int length);
// Bracket commands get compiled forms (tests turn it off to compare them
// with the ordinary run).
extern bool compile_bracket_commands;
