#include "editor/command/compiled_commands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "common/big5.h"
#include "editor/command/argument_frame.h"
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

// The reference at p ("%name"), as the resolver reads it: a user variable
// without indexes, or a system variable found by its whole name. One of
// text is taken only where texts may stand (`text`). p is left after it.
bool compile_reference(const char*& p, const char* end, bool text, CompiledExpression::Item& out) {
  const char* q = p + 1;
  if (q >= end) return false;
  std::string name;
  if ((*q >= 'a' && *q <= 'z') || *q == '@') {
    if (*q == '@') name += *q++;
    while (q < end && (is_letter_or_digit_in_name(*q) || *q == '_')) name += *q++;
    if (name.empty() || name == "@" || name.size() > NAME_LIMIT || (q < end && *q == '[')) return false;
    out = {Op::Variable, user_variable_slot(name, true)};
  } else {
    while (q < end && is_letter_or_digit_in_name(*q)) name += *q++;
    if (name.empty() || (q < end && *q == '[')) return false;
    const SystemVariable* row = find_system_variable(name);
    // A row found by its beginning reads the name it was asked by.
    if (!row || row->name != name || (row->type == 'S' && !text)) return false;
    out = {Op::System, static_cast<std::int32_t>(row - system_variables)};
  }
  p = q;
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
          // A user variable without indexes, or a system variable of a
          // number.
          const char* q = p;
          CompiledExpression::Item item;
          if (!compile_reference(q, end, false, item)) return false;
          emit(item.op, item.value);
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
    stack_ += CompiledExpression::operand(op) ? 1 : -1;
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
  } else if (items.size() == 3 && CompiledExpression::operand(items[0].op) &&
             CompiledExpression::operand(items[1].op)) {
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
// number expression, a quoted text without references, or one variable.
bool compile_pieces(const char* text, const char* p, const char* end, CompiledText& t, std::int32_t& first_reference);

// A quoted text with variables in it that closes the command
// ("%c="%t%w"", "%u='%String'"): the text joined from its stretches and
// the variables' values. What comes before the quote stands as written, as
// the argument frame's expansion leaves it, and a reference ends at the
// closing quote as it would before it. A system variable is read only
// where reading it twice gives the same and changes nothing (a run that
// gives up goes the ordinary way, which reads it again): the run checks
// that before it reads any.
bool compile_joined(const char* text, const char* value, const char* end, CompiledCommand& out) {
  const char* const content = value + 1;
  const char* const last = end - 1;  // the closing quote
  if (last < content || *last != *value || std::memchr(content, *value, static_cast<std::size_t>(last - content)))
    return false;
  for (const char* p = content; p < last; ++p)
    if (*p == '\0' || *p == '\n') return false;
  // The pieces between the quotes.
  CompiledText& t = out.text;
  t.from = static_cast<std::int32_t>(content - text);
  t.length = static_cast<std::int32_t>(last - content);
  std::int32_t first_reference = t.length;
  if (!compile_pieces(text, content, last, t, first_reference) || first_reference == t.length) return false;
  out.kind = CompiledCommand::Kind::AssignJoined;
  out.reads_system = std::any_of(t.pieces.begin(), t.pieces.end(), [](const CompiledText::Piece& piece) {
    return piece.reference && piece.item.op == Op::System;
  });
  out.quote_at = static_cast<int>(value - text);
  out.written_blanks = static_cast<int>(std::count(content, last, ' '));
  return true;
}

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
  while (q < name_end && (is_letter_or_digit_in_name(*q) || *q == '_')) name += *q++;
  if (name.empty() || name == "@" || q != name_end || name.size() > NAME_LIMIT) return false;
  if (!plain(text, value)) return false;
  if (*value == '"' || *value == '\'') {
    // A quoted text, taken up to its closing quote. References after the
    // quote are expanded first and line ends end the scan, which only the
    // ordinary run does.
    const std::string_view rest(value + 1, static_cast<std::size_t>(end - value - 1));
    const std::size_t close = rest.find(*value);
    if (close != std::string_view::npos && rest.find_first_of("%\n") == std::string_view::npos &&
        plain(value + 1, value + 1 + close)) {
      out.kind = CompiledCommand::Kind::AssignQuoted;
      out.quoted = rest.substr(0, close);
    } else if (!compile_joined(text, value, end, out)) {
      return false;
    }
  } else {
    if (!plain(value, end)) return false;
    // One variable, which may hold a text: its value is the whole value,
    // whatever follows it.
    const char* after = value;
    CompiledExpression::Item item;
    if (*value == '%' && compile_reference(after, end, true, item) && skip_blanks(after, end) == end) {
      out.value.shape = CompiledExpression::Shape::One;
      out.value.first = item;
      out.value.items = {item};
    } else if (!compile_expression(value, end, out.value)) {
      return false;
    }
  }
  out.target_slot = user_variable_slot(name, true);
  return true;
}

// The text from p to end (inside a command starting at text) taken apart
// into t's pieces as the argument frame's expansion reads it: stretches as
// they stand, and references. False for what only that expansion reads (a
// macro argument, an index, a row found by its beginning). first_reference
// is where the first reference begins, from t.from; it stays when there is
// none.
bool compile_pieces(const char* text, const char* p, const char* end, CompiledText& t, std::int32_t& first_reference) {
  const auto stretch = [&](const char* from, const char* to) {
    const auto at = static_cast<std::int32_t>(from - text);
    if (!t.pieces.empty() && !t.pieces.back().reference && t.pieces.back().from + t.pieces.back().length == at)
      t.pieces.back().length += static_cast<std::int32_t>(to - from);
    else
      t.pieces.push_back({at, static_cast<std::int32_t>(to - from)});
  };
  while (p < end) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (big5::pair_length(p, end) == 2) {
      stretch(p, p + 2);
      p += 2;
      continue;
    }
    const bool bang = c == '!' && p + 1 < end && p[1] == '%';
    if (c != '%' && !bang) {
      stretch(p, p + 1);
      ++p;
      continue;
    }
    const char* percent = bang ? p + 1 : p;
    const char* q = percent + 1;
    if (q < end && (is_digit(*q) || *q == '*')) return false;  // a macro argument
    const bool user = q < end && ((*q >= 'a' && *q <= 'z') || *q == '@');
    std::string name;
    if (q < end && *q == '@') name += *q++;
    while (q < end && (is_letter_or_digit_in_name(*q) || (user && *q == '_'))) name += *q++;
    if (name.empty() || name == "@") {
      // No reference: the byte stays, and the scan goes on after it.
      stretch(p, p + 1);
      ++p;
      continue;
    }
    if (q < end && *q == '[') return false;
    CompiledText::Piece piece{static_cast<std::int32_t>(p - text), static_cast<std::int32_t>(q - p), true, bang, {}};
    if (user) {
      if (name.size() > NAME_LIMIT) return false;
      piece.item = {Op::Variable, user_variable_slot(name, true)};
    } else {
      const SystemVariable* row = find_system_variable(name);
      if (!row) {
        // Never a reference, whatever runs before.
        stretch(p, p + 1);
        ++p;
        continue;
      }
      if (row->name != name) return false;
      piece.item = {Op::System, static_cast<std::int32_t>(row - system_variables)};
    }
    first_reference = std::min(first_reference, static_cast<std::int32_t>(p - text) - t.from);
    t.pieces.push_back(piece);
    p = q;
  }
  return true;
}

// A built-in command's text taken apart as the argument frame's expansion
// reads it, and its row; false for a text with what only that expansion
// reads (a macro argument, an index, a row found by its beginning, a NUL),
// or whose built-in could change with what its references hold.
bool compile_call(const char* text, int length, CompiledCommand& out) {
  const char* p = text;
  const char* end = text + length;
  if (std::memchr(text, '\0', static_cast<std::size_t>(length))) return false;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  while (end > p && (end[-1] == ' ' || end[-1] == '\t')) --end;
  CompiledText& t = out.text;
  t.from = static_cast<std::int32_t>(p - text);
  t.length = static_cast<std::int32_t>(end - p);
  std::int32_t first_reference = t.length;
  if (!compile_pieces(text, p, end, t, first_reference)) return false;
  out.hash = command_hash(std::string_view(text, static_cast<std::size_t>(length)));
  const std::string_view trimmed(text + t.from, static_cast<std::size_t>(t.length));
  out.row = find_builtin_command_by_prefix(out.hash, trimmed.substr(0, static_cast<std::size_t>(first_reference)),
                                           first_reference == t.length);
  if (out.row < 0) return false;
  out.keyword = command_table[out.row].keyword;
  return true;
}

}  // namespace

namespace {
// A command's short pieces copied and compared without a call: in words of
// eight bytes (the last overlapping the one before), or of four or two.
template <class Word>
void copy_word(char* to, const char* from) {
  Word w;
  std::memcpy(&w, from, sizeof w);
  std::memcpy(to, &w, sizeof w);
}

template <class Word>
bool same_word(const char* a, const char* b) {
  Word x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x == y;
}

char* put_bytes(char* to, std::string_view bytes) {
  const char* from = bytes.data();
  const std::size_t n = bytes.size();
  if (n > 64) {
    std::memcpy(to, from, n);
  } else if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) copy_word<std::uint64_t>(to + i, from + i);
    copy_word<std::uint64_t>(to + n - 8, from + n - 8);
  } else if (n >= 4) {
    copy_word<std::uint32_t>(to, from);
    copy_word<std::uint32_t>(to + n - 4, from + n - 4);
  } else if (n >= 2) {
    copy_word<std::uint16_t>(to, from);
    copy_word<std::uint16_t>(to + n - 2, from + n - 2);
  } else if (n == 1) {
    *to = *from;
  }
  return to + n;
}

bool same_bytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (!same_word<std::uint64_t>(a + i, b + i)) return false;
    return same_word<std::uint64_t>(a + n - 8, b + n - 8);
  }
  if (n >= 4) return same_word<std::uint32_t>(a, b) && same_word<std::uint32_t>(a + n - 4, b + n - 4);
  if (n >= 2) return same_word<std::uint16_t>(a, b) && same_word<std::uint16_t>(a + n - 2, b + n - 2);
  return n == 0 || *a == *b;
}
}  // namespace

bool same_expanded_text(const std::string& kept, std::string_view now) {
  return kept.size() == now.size() && same_bytes(kept.data(), now.data(), now.size());
}

int expand_compiled_text(const CompiledText& text, const char* command, char* expanded, bool& changed) {
  changed = false;
  char* at = expanded;
  NumberText digits;
  for (const CompiledText::Piece& piece : text.pieces) {
    std::string_view bytes(command + piece.from, static_cast<std::size_t>(piece.length));
    if (piece.reference) {
      bool read;
      bytes = compiled_reference_text(piece, command, digits, read);
      changed |= read;
    }
    if (static_cast<std::size_t>(at - expanded) + bytes.size() >= static_cast<std::size_t>(EXPANDED_TEXT_LIMIT))
      return -1;
    at = put_bytes(at, bytes);
  }
  return static_cast<int>(at - expanded);
}

std::unique_ptr<CompiledCommand> compile_command(CompiledCommand::Kind kind, const char* text, int length) {
  const char* end = text + length;
  while (end > text && (end[-1] == ' ' || end[-1] == '\t')) --end;
  // An assignment checks its own parts: its value may be a quoted text.
  if (kind != CompiledCommand::Kind::Assign && !plain(text, end)) return nullptr;
  auto out = std::make_unique<CompiledCommand>();
  out->kind = kind;
  out->text_length = static_cast<int>(end - text);
  out->word_count = argument_word_count(text, length);
  const std::string_view command(text, static_cast<std::size_t>(end - text));
  switch (kind) {
    case CompiledCommand::Kind::Assign:
    case CompiledCommand::Kind::AssignQuoted:  // the assignment tells which it is
    case CompiledCommand::Kind::AssignJoined:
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
    case CompiledCommand::Kind::Call:
      return nullptr;  // compile_call makes those
  }
  return out;
}

void read_system_row(SystemVariable& row) { read_system_variable(row); }

int evaluate_compiled_inner(const CompiledCondition& condition) { return evaluate_compiled(condition); }

bool evaluate_compiled_items(const CompiledExpression& expression, std::int32_t& value) {
  std::int32_t stack[STACK_LIMIT];
  int top = 0;
  for (const CompiledExpression::Item& item : expression.items) {
    if (CompiledExpression::operand(item.op)) {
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
    case BlockKeyword::None: {
      if (text[0] == '%') return compile_command(CompiledCommand::Kind::Assign, text, length);
      auto call = std::make_unique<CompiledCommand>();
      call->kind = CompiledCommand::Kind::Call;
      return compile_call(text, length, *call) ? std::move(call) : nullptr;
    }
    case BlockKeyword::If: return compile_command(CompiledCommand::Kind::If, text, length);
    case BlockKeyword::Else: return compile_command(CompiledCommand::Kind::Else, text, length);
    case BlockKeyword::End: return compile_command(CompiledCommand::Kind::End, text, length);
    default: return nullptr;
  }
}
