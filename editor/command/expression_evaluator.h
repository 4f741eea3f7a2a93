#pragma once
// Integer expressions and conditions of the command language: + - * / with
// the usual precedence, parentheses, % references and quoted texts;
// conditions with == === != < > <= >= && ||. The error value is also a
// legal result, so callers that store a value use the checked form.
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::int32_t EXPRESSION_ERROR = 0x7FFFFFFF;

// What evaluate_expression produced: 0 a number, 1 a quoted text, 2 the text
// of a text variable (the text is in expression_result_text).
extern int expression_result_type;
extern std::string expression_result_text;

// The expression evaluated by the evaluator itself, as
// evaluate_expression_checked does with a text that is not a plain number.
bool evaluate_expression_text(const char* text, int length, std::int32_t& value);

// The integer value, or EXPRESSION_ERROR with error 21, 22 or 23 set, and
// false. Arithmetic wraps around at 32 bits and never traps. Inline: up to
// nine digits alone (a count, a column) are their value, as the evaluator
// would read them, without it.
inline bool evaluate_expression_checked(const char* text, int length, std::int32_t& value) {
  if (text && length > 0 && length <= 9) {
    std::int32_t n = 0;
    int i = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9') n = n * 10 + (text[i++] - '0');
    if (i == length) {
      expression_result_type = 0;
      expression_result_text.clear();
      value = n;
      return true;
    }
  }
  return evaluate_expression_text(text, length, value);
}
// As above, where the error value stands for a failure.
inline std::int32_t evaluate_expression(const char* text, int length) {
  std::int32_t value;
  evaluate_expression_checked(text, length, value);
  return value;
}
// 1 true, 0 false, -1 error (error_number set). An unknown variable makes
// the condition false without an error.
int evaluate_condition(const char* text, int length);
// One comparison of a condition: 1, 0, or -1 with error_number set.
int compare_condition_term(const char* text, int length);

// Raised by the XML engine for one comparison whose left side names an
// attribute of the current XML element; xml_attribute_value gives that
// attribute's value (false when the element has none, making the term
// false).
extern bool xml_attribute_flag;
extern bool (*xml_attribute_value)(std::string_view name, std::string& value);
// Raised by the XML engine around a whole path condition: while it is up,
// the left side of every comparison names an attribute.
extern bool xml_condition_active;
