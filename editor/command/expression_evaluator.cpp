/*
 * Evaluates integer expressions and the conditions built from them. An expression is read once
 * from left to right with two small stacks; a quoted text or text variable ends it early and
 * becomes the result through expression_result_type and expression_result_text. A condition is
 * split at "||", then at "&&", and each piece is a nested condition or a comparison whose sides
 * are evaluated as expressions. Failures set error_number, and the results 1, 0 and -1 mean true,
 * false and error. The result globals are shared by all evaluations, so a caller must copy a text
 * before evaluating again.
 */
#include "editor/command/expression_evaluator.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/big5.h"
#include "editor/core/errors.h"
#include "editor/command/variables.h"

// 0 is a number, 1 a quoted text, 2 the text of a variable. For both kinds of text the numeric
// result is 0.
int expression_result_type = 0;
std::string expression_result_text;
// Holds for one comparison: term clears it when it reads it, while xml_condition_active is left as
// it is.
bool xml_attribute_flag = false;
// Returns false when there is no such attribute.
bool (*xml_attribute_value)(std::string_view name, std::string& value) = nullptr;
bool xml_condition_active = false;
// Variable references evaluate their indexes here (variables.h).
bool (*evaluate_index_hook)(const char* text, int length, std::int32_t& value) = evaluate_expression_checked;

namespace {

// Keeps the low 32 bits, so 2147483647 + 1 becomes -2147483648. The callers compute in 64 bits
// first, because overflow of a signed 32-bit value is undefined.
std::int32_t wrap(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

int precedence(char op) {
  switch (op) {
    case '|': return 1;
    case '&': return 2;
    case '+': case '-': return 3;
    case '*': case '/': return 4;
    default: return 0;
  }
}

// Applies op; false on division by zero.
bool apply(std::int32_t a, char op, std::int32_t b, std::int32_t& out) {
  switch (op) {
    case '+': out = wrap(static_cast<std::int64_t>(a) + b); return true;
    case '-': out = wrap(static_cast<std::int64_t>(a) - b); return true;
    case '*': out = wrap(static_cast<std::int64_t>(a) * b); return true;
    case '/':
      if (b == 0) return false;
      out = wrap(static_cast<std::int64_t>(a) / b);  // INT_MIN / -1 wraps to INT_MIN
      return true;
    case '|': out = a | b; return true;
    case '&': out = a & b; return true;
  }
  out = b;
  return true;
}

const char* skip_blanks(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
  return p;
}

// The matching ")" for the "(" at p, or null.
const char* matching_paren(const char* p, const char* end) {
  int depth = 0;
  for (; p < end && *p; ++p) {
    // A Big5 trail byte is stepped over with its lead byte and is not compared with a parenthesis.
    if (big5::pair_length(p, end) == 2) { ++p; continue; }
    if (*p == '(') ++depth;
    else if (*p == ')' && --depth == 0) return p;
  }
  return nullptr;
}

// The pending operands and operators. An operator goes on only after every
// one of its precedence or higher was applied, so at most one of each of
// the two precedences waits, and three operands: the stacks stay small
// and are kept in place (an expression is evaluated on every pass of a
// loop).
struct Evaluator {
  // 1+2*3 fills three values and two operators before anything is applied, which is the deepest
  // case evaluate produces.
  std::int32_t values[4];
  char ops[4];
  int value_count = 0, op_count = 0;

  void push_value(std::int32_t v) { values[value_count++] = v; }
  void push_op(char op) { ops[op_count++] = op; }

  bool reduce_while(int min_precedence) {
    // Equal precedence is applied as well, which makes operators group to the left: in 8-3-2 the
    // second "-" first turns 8-3 into 5, and the result is 3.
    while (op_count > 0 && precedence(ops[op_count - 1]) >= min_precedence) {
      const char op = ops[--op_count];
      const std::int32_t b = values[--value_count];
      std::int32_t out;
      if (!apply(values[value_count - 1], op, b, out)) {
        error_number = ERR_DIVISION_BY_ZERO;
        return false;
      }
      values[value_count - 1] = out;
    }
    return true;
  }
};

// whole is true for the outermost text and false inside parentheses. p and end bound the text, and
// a zero byte ends it early.
bool evaluate(const char* p, const char* end, std::int32_t& result, bool whole) {
  const char* const start = p;
  Evaluator ev;
  bool expect_operand = true;
  bool any = false;
  while (true) {
    p = skip_blanks(p, end);
    if (p >= end || *p == '\0') break;
    if (expect_operand) {
      const unsigned char c = static_cast<unsigned char>(*p);
      bool negative = false;
      // A sign is accepted just at the very start and directly before a digit or point: "-5+3"
      // gives -2, while "(-5)" and "2*-3" are syntax errors.
      if (c == '-' && whole && p == skip_blanks(start, end) && p + 1 < end &&
          (std::isdigit(static_cast<unsigned char>(p[1])) || p[1] == '.')) {
        negative = true;
        ++p;
      }
      if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.') {
        // A literal that does not fit 32 bits is refused rather than read
        // as some other number.
        std::uint64_t value = 0;
        bool fraction = false;
        int taken = 0;
        // Digits after a point are read but not counted, so 3.75 is 3. The value stops growing
        // once it is above 0x80000000, so it cannot overflow 64 bits and still fails the range
        // test below. A literal takes at most 30 characters.
        while (p < end && taken < 30 && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.')) {
          if (*p == '.') fraction = true;
          else if (!fraction && value <= 0x80000000u) value = value * 10u + static_cast<std::uint64_t>(*p - '0');
          ++p;
          ++taken;
        }
        // 2147483648 is accepted with a minus sign only, since the negative range reaches one
        // further.
        if (value > (negative ? 0x80000000u : 0x7FFFFFFFu)) {
          error_number = ERR_EXPRESSION_SYNTAX;
          return false;
        }
        std::int32_t v = wrap(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
        ev.push_value(v);
      } else if (begins_variable_reference(p, end)) {
        if (!resolve_variable_reference(p, end)) {
          error_number = ERR_UNKNOWN_VARIABLE;
          return false;
        }
        // A text ends the evaluation here: operands already stacked are dropped and the rest is
        // not read.
        if (variable_ref.is_text()) {
          expression_result_type = 2;
          expression_result_text.assign(variable_ref.value ? variable_ref.value : "",
                                        static_cast<std::size_t>(variable_ref.value_length));
          result = 0;
          return true;
        }
        ev.push_value(variable_ref.number);
        p += variable_ref.ref_length;
      } else if (*p == '"' || *p == '\'') {
        const char quote = *p++;
        const char* q = p;
        while (q < end && *q && *q != quote) q += big5::pair_length(q, end);
        expression_result_type = 1;
        // An unclosed quote takes the text up to the end. The minimum keeps the length inside the
        // range if the last step went past end.
        expression_result_text.assign(p, static_cast<std::size_t>(std::min(q, end) - p));
        result = 0;
        return true;
      } else if (*p == '(') {
        const char* close = matching_paren(p, end);
        if (!close) {
          error_number = ERR_EXPRESSION_SYNTAX;
          return false;
        }
        std::int32_t inner;
        if (!evaluate(p + 1, close, inner, false)) return false;
        // A text inside the parentheses becomes the result of the outer expression too.
        if (expression_result_type != 0) { result = 0; return true; }
        ev.push_value(inner);
        p = close + 1;
      } else {
        error_number = ERR_EXPRESSION_SYNTAX;
        return false;
      }
      expect_operand = false;
      any = true;
    } else {
      const char op = *p;
      if (op != '+' && op != '-' && op != '*' && op != '/') {
        error_number = ERR_EXPRESSION_SYNTAX;
        return false;
      }
      // Waiting operators of the same or higher precedence are applied before the new one goes on;
      // this order keeps the stacks within their four places.
      if (!ev.reduce_while(precedence(op))) return false;
      ev.push_op(op);
      ++p;
      expect_operand = true;
    }
  }
  // Catches a blank text and one that ends in an operator, such as "1+".
  if (!any || expect_operand) {
    error_number = ERR_EXPRESSION_SYNTAX;
    return false;
  }
  // Every operator has a precedence of at least 1, so this applies all that are left and leaves
  // one value.
  if (!ev.reduce_while(1)) return false;
  result = ev.values[ev.value_count - 1];
  return true;
}

// One side of a comparison: a number or a text.
struct Operand {
  bool is_text = false;
  std::int32_t number = 0;
  std::string text;
};

bool evaluate_operand(const char* p, const char* end, Operand& out) {
  std::int32_t v;
  if (!evaluate_expression_checked(p, static_cast<int>(end - p), v)) return false;
  out.is_text = expression_result_type != 0;
  out.number = v;
  // Copied because evaluating the other side writes the same global text.
  if (out.is_text) out.text = expression_result_text;
  return true;
}

// Lower-cases ASCII letters; the two bytes of a Big5 character stay as
// they are (a trail byte in the letter range is no letter).
std::string fold_ascii(const std::string& text) {
  std::string out = text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (big5::pair_length(out.data() + i, out.data() + out.size()) == 2) { ++i; continue; }
    out[i] = static_cast<char>(std::tolower(c));
  }
  return out;
}

int compare_texts(const std::string& a, const std::string& b, bool exact) {
  // Only the sign of the result matters. Without exact, "A" and "a" compare as equal.
  if (exact) return a.compare(b);
  return fold_ascii(a).compare(fold_ascii(b));
}

int term(const char* p, const char* end) {
  // Longer operators come before their own beginnings, or "===" would be taken as "==" and ">=" as
  // ">". A lone "=" or "!" matches none and the scan goes on.
  static const char* const operators[] = {"===", "==", ">=", "<=", "!=", ">", "<"};
  const char* op_at = nullptr;
  const char* op = nullptr;
  char quote = 0;
  for (const char* q = p; q < end && !op_at; ++q) {
    if (big5::pair_length(q, end) == 2) { ++q; continue; }
    // Operators inside quotes do not count, so "a=b"==%x is split at the "==".
    if (quote) { if (*q == quote) quote = 0; continue; }
    if (*q == '"' || *q == '\'') { quote = *q; continue; }
    if (!std::strchr("=<>!", *q)) continue;
    for (const char* candidate : operators) {
      const std::size_t n = std::strlen(candidate);
      if (static_cast<std::size_t>(end - q) >= n && std::memcmp(q, candidate, n) == 0) {
        op_at = q;
        op = candidate;
        break;
      }
    }
  }
  Operand left;
  if (xml_attribute_flag || xml_condition_active) {
    // The left side names an attribute of the current XML element.
    xml_attribute_flag = false;
    const char* a = skip_blanks(p, op_at ? op_at : end);
    const char* b = op_at ? op_at : end;
    while (b > a && (b[-1] == ' ' || b[-1] == '\t')) --b;
    std::string value;
    // A missing attribute makes the comparison false whatever the operator is, "!=" included.
    if (!xml_attribute_value || !xml_attribute_value(std::string_view(a, static_cast<std::size_t>(b - a)), value))
      return 0;
    // Up to nine digits always fit 32 bits. Any other value, "-5" or an empty one among them, is
    // compared as text.
    const bool numeric = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos &&
                         value.size() < 10;
    left.is_text = !numeric;
    left.number = numeric ? std::atoi(value.c_str()) : 0;
    left.text = value;
  } else if (!evaluate_operand(p, op_at ? op_at : end, left)) {
    return -1;
  }
  // Without an operator a number is true when it is not 0, and a text is true even when empty.
  if (!op_at) return left.is_text || left.number != 0 ? 1 : 0;
  Operand right;
  if (!evaluate_operand(op_at + std::strlen(op), end, right)) return -1;
  int order;
  // One text side is enough to compare both as texts: 5=="5" is true, and so is 10<"9", because
  // "1" sorts before "9".
  if (left.is_text || right.is_text) {
    const std::string a = left.is_text ? left.text : std::to_string(left.number);
    const std::string b = right.is_text ? right.text : std::to_string(right.number);
    order = compare_texts(a, b, std::strcmp(op, "===") == 0);
  } else {
    order = left.number < right.number ? -1 : left.number > right.number ? 1 : 0;
  }
  if (!std::strcmp(op, "===") || !std::strcmp(op, "==")) return order == 0;
  if (!std::strcmp(op, "!=")) return order != 0;
  if (!std::strcmp(op, ">=")) return order >= 0;
  if (!std::strcmp(op, "<=")) return order <= 0;
  if (!std::strcmp(op, ">")) return order > 0;
  return order < 0;
}

int condition(const char* p, const char* end);

// A part that named an unknown variable: the whole condition is false,
// whatever the other parts give.
constexpr int UNKNOWN_VARIABLE_PART = -2;

// One part between || and &&: a parenthesised sub-condition or a comparison.
int condition_part(const char* p, const char* end) {
  p = skip_blanks(p, end);
  const char* last = end;
  while (last > p && (last[-1] == ' ' || last[-1] == '\t')) --last;
  if (p < last && *p == '(') {
    const char* close = matching_paren(p, last);
    // Applies when the parentheses enclose the whole part. In "(1+2)*3==9" the first pair closes
    // earlier, so term reads them as arithmetic.
    if (close && close + 1 == last) return condition(p + 1, close);
  }
  // The slot is cleared so that the test below sees just this part's error. An earlier error comes
  // back if this part raised none; a new one replaces it.
  const int saved = error_number;
  error_number = 0;
  int r = term(p, last);
  if (r < 0 && error_number == ERR_UNKNOWN_VARIABLE) {
    r = UNKNOWN_VARIABLE_PART;
    error_number = 0;
  }
  if (error_number == 0) error_number = saved;
  return r;
}

int condition(const char* p, const char* end) {
  // Split at || (lowest) and && outside parentheses and quotes.
  int depth = 0;
  char quote = 0;
  std::vector<std::pair<const char*, const char*>> ors;
  const char* part = p;
  for (const char* q = p; q < end; ++q) {
    if (big5::pair_length(q, end) == 2) { ++q; continue; }
    if (quote) { if (*q == quote) quote = 0; continue; }
    if (*q == '"' || *q == '\'') quote = *q;
    else if (*q == '(') ++depth;
    else if (*q == ')') --depth;
    else if (depth == 0 && q + 1 < end && q[0] == '|' && q[1] == '|') {
      // Parentheses keep their own "||" for the recursive call, because a split needs depth 0.
      ors.emplace_back(part, q);
      part = q + 2;
      ++q;
    }
  }
  ors.emplace_back(part, end);
  // Every part is evaluated; a failed part decides only afterwards.
  bool failed = false, unknown = false;
  int any = 0;
  for (auto [a, b] : ors) {
    // Within an || part, split at &&.
    int all = 1;
    depth = 0;
    quote = 0;
    const char* piece = a;
    // Runs up to and including b, so that the last piece is evaluated by the same code as the
    // others.
    for (const char* q = a; q <= b; ++q) {
      const bool at_end = q == b;
      if (!at_end) {
        if (big5::pair_length(q, b) == 2) { ++q; continue; }
        if (quote) { if (*q == quote) quote = 0; continue; }
        if (*q == '"' || *q == '\'') { quote = *q; continue; }
        if (*q == '(') { ++depth; continue; }
        if (*q == ')') { --depth; continue; }
      }
      if (at_end || (depth == 0 && q + 1 < b && q[0] == '&' && q[1] == '&')) {
        const int r = condition_part(piece, q);
        if (r == UNKNOWN_VARIABLE_PART) unknown = true;
        else if (r < 0) failed = true;
        else all &= r;
        piece = q + 2;
        if (at_end) break;
        ++q;
      }
    }
    any |= all;
  }
  // A real error outranks an unknown variable. The latter makes even "1==1||%nosuch==1" false, and
  // a nested condition passes it outwards the same way.
  if (failed) return -1;
  return unknown ? UNKNOWN_VARIABLE_PART : any;
}

}  // namespace

bool evaluate_expression_text(const char* text, int length, std::int32_t& value) {
  // Reset here, since evaluate sets the type for texts and leaves it alone for numbers.
  expression_result_type = 0;
  expression_result_text.clear();
  if (!text || length <= 0) {
    error_number = ERR_EXPRESSION_SYNTAX;
    value = EXPRESSION_ERROR;
    return false;
  }
  if (!evaluate(text, text + length, value, true)) {
    value = EXPRESSION_ERROR;
    return false;
  }
  return true;
}


int compare_condition_term(const char* text, int length) {
  if (!text || length <= 0) {
    error_number = ERR_EXPRESSION_SYNTAX;
    return -1;
  }
  // Takes one comparison without splitting at "||" or "&&". An unknown variable stays an error
  // here and gives -1.
  return term(text, text + length);
}

int evaluate_condition(const char* text, int length) {
  if (!text || length <= 0) {
    error_number = ERR_EXPRESSION_SYNTAX;
    return -1;
  }
  const int r = condition(text, text + length);
  // The internal value for an unknown variable becomes plain false, and condition_part has already
  // removed its error number.
  return r == UNKNOWN_VARIABLE_PART ? 0 : r;
}
