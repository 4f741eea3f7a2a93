/*
 * Carries out one assignment in a fixed order: the shape of the text is checked, the name is
 * rebuilt with its indexes worked out, and the value is stored last. A quoted value is stored as
 * it stands. Anything else is evaluated, and expression_result_type decides between number and
 * text.
 */
#include "editor/command/variable_assignment.h"

#include <cctype>
#include <cstring>
#include <string>

#include "editor/command/bracket_scan.h"
#include "editor/command/expression_evaluator.h"
#include "editor/command/message_commands.h"
#include "editor/command/variables.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"

// Unsigned arithmetic makes long numbers wrap instead of overflowing: "-12ab" gives -12,
// "4294967297" gives 1, and "abc" gives 0.
std::int32_t leading_number_of_text(std::string_view t) {
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  std::uint32_t n = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
    n = n * 10u + static_cast<std::uint32_t>(t[i++] - '0');
  return static_cast<std::int32_t>(negative ? 0u - n : n);
}

int assign_variable(const char* text, int length) {
  const char* end = text + length;
  const char* p = text + 1;  // after "%"
  // A capital first letter marks a system variable, which cannot be assigned here.
  if (p < end && *p >= 'A' && *p <= 'Z') {
    error_number = ERR_UPPER_CASE_NAME;
    return show_error_prompt(std::string_view(text, static_cast<std::size_t>(length)));
  }
  const char* equals = static_cast<const char*>(std::memchr(text, '=', static_cast<std::size_t>(length)));
  if (!equals) {
    error_number = ERR_ASSIGNMENT_SYNTAX;
    return -1;
  }
  const char* value = equals + 1;
  while (value < end && (*value == ' ' || *value == '\t' || *value == '=')) ++value;
  if (value >= end) {
    error_number = ERR_ASSIGNMENT_SYNTAX;
    return -1;
  }
  const char* name_end = equals;
  while (name_end > text && (name_end[-1] == ' ' || name_end[-1] == '\t')) --name_end;
  // Macro arguments such as %1 and %* can only be read.
  if (p < name_end && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '*')) {
    error_number = ERR_MACRO_ARGUMENT_ASSIGNED;
    return show_error_prompt(std::string_view(text, static_cast<std::size_t>(length)));
  }
  // The name, with its indexes evaluated.
  std::string name;
  const char* q = p;
  if (q < name_end && *q == '@') name += *q++;
  while (q < name_end && (is_letter_or_digit_in_name(*q) || *q == '_')) name += *q++;
  // With %i at 2, "%a[%i+1]" becomes "a[3]", the same form resolve_variable_reference looks up.
  while (q < name_end && *q == '[') {
    const char* close = variable_index_end(q, name_end);
    if (!close) break;
    std::int32_t index;
    if (!evaluate_expression_checked(q + 1, static_cast<int>(close - q - 1), index)) return -1;
    name += '[';
    name += number_text(index).view();
    name += ']';
    q = close + 1;
  }
  // Anything left before the "=", such as an unclosed bracket, leaves q short of name_end and is
  // refused.
  if (name.empty() || name == "@" || q != name_end || name.size() > REBUILT_NAME_LIMIT) {
    set_error_detail("[%name=value]");
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  if (*value == '"' || *value == '\'') {
    const int close = scan_to_delimiter(value + 1, end, *value);
    if (close < 0 || value + 1 + close >= end) {
      // The variable is emptied even though the assignment fails, so its old value is gone.
      set_user_variable_text(name, "");
      error_number = ERR_NO_CLOSING_QUOTE;
      return show_error_prompt(std::string_view(text, static_cast<std::size_t>(length)));
    }
    set_user_variable_text(name, std::string(value + 1, static_cast<std::size_t>(close)));
    return 0;
  }
  std::int32_t number;
  if (!evaluate_expression_checked(value, static_cast<int>(end - value), number)) return -1;
  if (expression_result_type == 0) {
    set_user_variable_number(name, number);
    return 0;
  }
  UserVariable* existing = find_user_variable(name);
  // A variable that already holds a number stays one: given the text "12 pcs" it becomes 12.
  if (existing && existing->type == 'l') {
    set_user_variable_number(name, leading_number_of_text(expression_result_text));
    return 0;
  }
  set_user_variable_text(name, expression_result_text);
  return 0;
}
