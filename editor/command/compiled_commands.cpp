#include "editor/command/compiled_commands.h"

#include <cstring>
#include <string>
#include <string_view>

#include "editor/command/arguments.h"
#include "editor/command/command_table.h"
#include "editor/command/variables.h"

// The compilers below follow the expression and condition evaluator step by
// step and refuse whatever it would read otherwise than they do.

namespace {

using Op = CompiledExpression::Op;
using Compare = CompiledCondition::Compare;

constexpr int STACK_LIMIT = 32;
constexpr std::size_t NAME_LIMIT = 279;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter_or_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

const char* skip_blanks(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
  return p;
}

int precedence(Op op) { return op == Op::Add || op == Op::Subtract ? 3 : 4; }

// The ")" matching the "(" at p, or null (no Big5 text reaches here).
const char* matching_paren(const char* p, const char* end) {
  int depth = 0;
  for (; p < end; ++p) {
    if (*p == '(') ++depth;
    else if (*p == ')' && --depth == 0) return p;
  }
  return nullptr;
}

// Plain text: no NUL, no quote, no Big5 byte, no "!" before a reference.
bool plain(const char* p, const char* end) {
  for (; p < end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == 0 || c >= 0x80 || c == '"' || c == '\'' || (c == '!' && p + 1 < end && p[1] == '%')) return false;
  }
  return true;
}

class ExpressionCompiler {
 public:
  explicit ExpressionCompiler(CompiledExpression& out) : out_(out) {}

  bool compile(const char* p, const char* end, bool whole) {
    const char* const first = skip_blanks(p, end);
    Op ops[STACK_LIMIT];
    int op_count = 0;
    bool expect_operand = true;
    bool any = false;
    while (true) {
      p = skip_blanks(p, end);
      if (p >= end) break;
      if (expect_operand) {
        bool negative = false;
        if (*p == '-' && whole && p == first && p + 1 < end && (is_digit(p[1]) || p[1] == '.')) {
          negative = true;
          ++p;
        }
        if (is_digit(*p) || *p == '.') {
          std::uint64_t value = 0;
          bool fraction = false;
          int taken = 0;
          while (p < end && taken < 30 && (is_digit(*p) || *p == '.')) {
            if (*p == '.') fraction = true;
            else if (!fraction && value <= 0x80000000u) value = value * 10u + static_cast<std::uint64_t>(*p - '0');
            ++p;
            ++taken;
          }
          if (value > (negative ? 0x80000000u : 0x7FFFFFFFu)) return false;
          const std::uint64_t bits = negative ? 0 - value : value;
          emit(Op::Number, static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
        } else if (*p == '%') {
          // A user variable without indexes.
          const char* q = p + 1;
          if (q >= end || !((*q >= 'a' && *q <= 'z') || *q == '@')) return false;
          std::string name;
          if (*q == '@') name += *q++;
          while (q < end && (is_letter_or_digit(*q) || *q == '_')) name += *q++;
          if (name.empty() || name == "@" || name.size() > NAME_LIMIT || (q < end && *q == '[')) return false;
          emit(Op::Variable, user_variable_slot(name, true));
          p = q;
        } else if (*p == '(') {
          const char* close = matching_paren(p, end);
          if (!close || !compile(p + 1, close, false)) return false;
          p = close + 1;
        } else {
          return false;
        }
        expect_operand = false;
        any = true;
      } else {
        Op op;
        switch (*p) {
          case '+': op = Op::Add; break;
          case '-': op = Op::Subtract; break;
          case '*': op = Op::Multiply; break;
          case '/': op = Op::Divide; break;
          default: return false;
        }
        while (op_count > 0 && precedence(ops[op_count - 1]) >= precedence(op)) emit(ops[--op_count], 0);
        if (op_count == STACK_LIMIT) return false;
        ops[op_count++] = op;
        ++p;
        expect_operand = true;
      }
    }
    if (!any || expect_operand) return false;
    while (op_count > 0) emit(ops[--op_count], 0);
    return depth_ <= STACK_LIMIT;
  }

 private:
  void emit(Op op, std::int32_t value) {
    out_.items.push_back({op, value});
    stack_ += op == Op::Number || op == Op::Variable ? 1 : -1;
    if (stack_ > depth_) depth_ = stack_;
  }

  CompiledExpression& out_;
  int stack_ = 0;
  int depth_ = 0;
};

bool compile_expression(const char* p, const char* end, CompiledExpression& out) {
  if (p >= end || !ExpressionCompiler(out).compile(p, end, true)) return false;
  const std::vector<CompiledExpression::Item>& items = out.items;
  if (items.size() == 1) {
    out.shape = CompiledExpression::Shape::One;
    out.first = items[0];
  } else if (items.size() == 3 && items[0].op <= Op::Variable && items[1].op <= Op::Variable) {
    out.shape = CompiledExpression::Shape::Two;
    out.first = items[0];
    out.second = items[1];
    out.op = items[2].op;
  }
  return true;
}

bool compile_condition(const char* p, const char* end, CompiledCondition& out);

// One piece between && and ||.
bool compile_piece(const char* p, const char* end, CompiledCondition::Piece& out) {
  p = skip_blanks(p, end);
  const char* last = end;
  while (last > p && (last[-1] == ' ' || last[-1] == '\t')) --last;
  if (p < last && *p == '(') {
    const char* close = matching_paren(p, last);
    if (close && close + 1 == last) {
      out.inner = std::make_unique<CompiledCondition>();
      return compile_condition(p + 1, close, *out.inner);
    }
  }
  static const std::pair<std::string_view, Compare> operators[] = {
      {"===", Compare::Equal},       {"==", Compare::Equal},        {">=", Compare::GreaterOrEqual},
      {"<=", Compare::LessOrEqual}, {"!=", Compare::NotEqual},     {">", Compare::Greater},
      {"<", Compare::Less}};
  const char* op_at = nullptr;
  std::size_t op_length = 0;
  for (const char* q = p; q < last && !op_at; ++q) {
    if (!std::strchr("=<>!", *q)) continue;
    for (const auto& [text, compare] : operators) {
      if (static_cast<std::size_t>(last - q) >= text.size() && std::string_view(q, text.size()) == text) {
        op_at = q;
        op_length = text.size();
        out.compare = compare;
        break;
      }
    }
  }
  if (!compile_expression(p, op_at ? op_at : last, out.left)) return false;
  return !op_at || compile_expression(op_at + op_length, last, out.right);
}

bool compile_condition(const char* p, const char* end, CompiledCondition& out) {
  int depth = 0;
  std::vector<std::pair<const char*, const char*>> ors;
  const char* part = p;
  for (const char* q = p; q < end; ++q) {
    if (*q == '(') ++depth;
    else if (*q == ')') --depth;
    else if (depth == 0 && q + 1 < end && q[0] == '|' && q[1] == '|') {
      ors.emplace_back(part, q);
      part = q + 2;
      ++q;
    }
  }
  ors.emplace_back(part, end);
  for (auto [a, b] : ors) {
    std::vector<CompiledCondition::Piece>& pieces = out.pieces;
    depth = 0;
    const char* piece = a;
    for (const char* q = a; q <= b; ++q) {
      const bool at_end = q == b;
      if (!at_end && *q == '(') { ++depth; continue; }
      if (!at_end && *q == ')') { --depth; continue; }
      if (at_end || (depth == 0 && q + 1 < b && q[0] == '&' && q[1] == '&')) {
        if (!compile_piece(piece, q, pieces.emplace_back())) return false;
        piece = q + 2;
        if (at_end) {
          pieces.back().ends_part = true;
          break;
        }
        ++q;
      }
    }
  }
  return true;
}

// The name of an assignment `%name=value` and where its value begins, as
// the assignment reads them; false for anything but a plain name and a
// number expression.
bool compile_assignment(const char* text, const char* end, CompiledCommand& out) {
  const char* p = text + 1;
  if (p < end && *p >= 'A' && *p <= 'Z') return false;
  const char* equals = static_cast<const char*>(std::memchr(text, '=', static_cast<std::size_t>(end - text)));
  if (!equals) return false;
  const char* value = equals + 1;
  while (value < end && (*value == ' ' || *value == '\t' || *value == '=')) ++value;
  if (value >= end) return false;
  const char* name_end = equals;
  while (name_end > text && (name_end[-1] == ' ' || name_end[-1] == '\t')) --name_end;
  if (p < name_end && (is_digit(*p) || *p == '*')) return false;
  std::string name;
  const char* q = p;
  if (q < name_end && *q == '@') name += *q++;
  while (q < name_end && (is_letter_or_digit(*q) || *q == '_')) name += *q++;
  if (name.empty() || name == "@" || q != name_end || name.size() > NAME_LIMIT) return false;
  if (!compile_expression(value, end, out.value)) return false;
  out.target_slot = user_variable_slot(name, true);
  return true;
}

}  // namespace

std::unique_ptr<CompiledCommand> compile_command(CompiledCommand::Kind kind, const char* text, int length) {
  const char* end = text + length;
  while (end > text && (end[-1] == ' ' || end[-1] == '\t')) --end;
  if (!plain(text, end)) return nullptr;
  auto out = std::make_unique<CompiledCommand>();
  out->kind = kind;
  out->text_length = static_cast<int>(end - text);
  out->word_count = argument_word_count(text, length);
  const std::string_view command(text, static_cast<std::size_t>(end - text));
  switch (kind) {
    case CompiledCommand::Kind::Assign:
      if (command.empty() || command[0] != '%' || !compile_assignment(text, end, *out)) return nullptr;
      break;
    case CompiledCommand::Kind::If:
      if (command.size() <= 3 || command.substr(0, 3) != "if " || !compile_condition(text + 3, end, out->condition))
        return nullptr;
      break;
    case CompiledCommand::Kind::Else:
      if (command != "else") return nullptr;
      break;
    case CompiledCommand::Kind::End:
      if (command != "end") return nullptr;
      break;
  }
  return out;
}

int evaluate_compiled_inner(const CompiledCondition& condition) { return evaluate_compiled(condition); }

bool evaluate_compiled_items(const CompiledExpression& expression, std::int32_t& value) {
  std::int32_t stack[STACK_LIMIT];
  int top = 0;
  for (const CompiledExpression::Item& item : expression.items) {
    if (item.op <= Op::Variable) {
      if (!compiled_operand(item, stack[top++])) return false;
      continue;
    }
    --top;
    if (!apply_compiled(item.op, stack[top - 1], stack[top], stack[top - 1])) return false;
  }
  value = stack[0];
  return true;
}

bool compile_bracket_commands = true;

std::unique_ptr<CompiledCommand> compile_bracket_command(const char* text, int length) {
  if (!compile_bracket_commands || length <= 0 || length > COMMAND_TEXT_LIMIT) return nullptr;
  const std::int32_t h = command_hash(std::string_view(text, static_cast<std::size_t>(length)));
  switch (block_keyword_of(h, text, length)) {
    case BlockKeyword::None:
      return text[0] == '%' ? compile_command(CompiledCommand::Kind::Assign, text, length) : nullptr;
    case BlockKeyword::If: return compile_command(CompiledCommand::Kind::If, text, length);
    case BlockKeyword::Else: return compile_command(CompiledCommand::Kind::Else, text, length);
    case BlockKeyword::End: return compile_command(CompiledCommand::Kind::End, text, length);
    default: return nullptr;
  }
}
