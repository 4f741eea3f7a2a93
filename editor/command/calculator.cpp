/*
 * Evaluates the arithmetic found in free text and formats the result. calculate_text resets
 * calculator_state, takes the text or the file named after "@", and has calculate_numbers run a
 * Scanner over it. The scanner passes values and operators to apply_real_operator and calls itself
 * for parentheses. On the way it notes separators, "$" signs and the count of numbers in the
 * shared state, which averaging and formatting read afterwards, so a new evaluation needs a fresh
 * state.
 */
#include "editor/command/calculator.h"

#include "platform/regular_file.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/big5.h"

CalculatorState calculator_state;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool combine(double a, char op, double b, double& out) {
  switch (op) {
    case '*': out = a * b; return true;
    case '/':
      if (b == 0) return false;
      out = a / b;
      return true;
    case '+': out = a + b; return true;
    case '-': out = a - b; return true;
  }
  out = b;
  return true;
}

bool binds_tighter(char op) { return op == '*' || op == '/'; }

struct Scanner {
  std::string_view text;
  std::size_t pos = 0;

  // The value of the text up to the end or a ")" at this level.
  bool calculate(double& result) {
    // At most two operations wait at once, a + or - below a * or /, because an operator that does
    // not outrank the top has the top carried out first.
    double values[3];
    char ops[3];
    int count = 0;
    double value = 0;
    bool have_value = false;
    // Blanks leave this flag alone: "3 - -5" gives 8, while "3 -5" subtracts and gives -2.
    bool after_operator = true;  // a "-" here is a sign
    while (pos < text.size()) {
      const char c = text[pos];
      if (big5::is_lead(c)) {
        pos += static_cast<std::size_t>(big5::pair_length(text.data() + pos, text.data() + text.size()));
        after_operator = false;
        continue;
      }
      if (c == ')') { ++pos; break; }
      const bool sign = c == '-' && after_operator && pos + 1 < text.size() &&
                        (is_digit(text[pos + 1]) || text[pos + 1] == '.');
      if (is_digit(c) || sign || (c == '.' && pos + 1 < text.size() && is_digit(text[pos + 1])) ||
          c == '(') {
        double operand;
        if (c == '(') {
          ++pos;
          if (!calculate(operand)) return false;
        } else {
          operand = read_number();
        }
        if (have_value) {
          // Two numbers without an operator between them.
          if (!apply_real_operator(values, ops, count, value, calculator_state.implicit_operator)) return false;
        }
        value = operand;
        have_value = true;
        after_operator = false;
        continue;
      }
      if (c == '$' && pos + 1 < text.size() && is_digit(text[pos + 1])) calculator_state.dollar = true;
      // An operator with no value before it is skipped like other text, so "5+*3" is 8.
      if ((c == '+' || c == '-' || c == '*' || c == '/') && have_value) {
        if (!apply_real_operator(values, ops, count, value, c)) return false;
        have_value = false;
        after_operator = true;
      }
      ++pos;
    }
    if (have_value || count > 0) {
      // A trailing operator gets 0 as its right side: "5+" stays 5, "5*" becomes 0.
      if (!have_value) value = 0;
      if (!apply_real_operator(values, ops, count, value, 0)) return false;
    }
    result = value;
    return true;
  }

  // A comma between digits is dropped wherever it stands, so "1,250" reads 1250 and "1,2" reads
  // 12. A point counts only before a digit, which leaves the full stop after "30" out. Digits
  // beyond 30 kept characters are read as another number.
  double read_number() {
    std::string digits;
    if (text[pos] == '-') digits += text[pos++];
    while (pos < text.size() && digits.size() < 30) {
      const char c = text[pos];
      if (is_digit(c)) digits += c;
      else if (c == '.' && pos + 1 < text.size() && is_digit(text[pos + 1])) digits += c;
      else if (c == ',' && !digits.empty() && is_digit(digits.back()) && pos + 1 < text.size() &&
               is_digit(text[pos + 1]))
        calculator_state.thousands = true;
      else break;
      ++pos;
    }
    ++calculator_state.number_count;
    return std::strtod(digits.c_str(), nullptr);
  }
};

// Counts back from the point: in "-1234567.5" it is at 8, so commas go before positions 2 and 5,
// giving "-1,234,567.5".
std::string insert_thousands(const std::string& digits) {
  std::size_t start = digits[0] == '-' ? 1 : 0;
  std::size_t point = digits.find('.');
  if (point == std::string::npos) point = digits.size();
  std::string out = digits.substr(0, start);
  for (std::size_t i = start; i < point; ++i) {
    if (i > start && (point - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out + digits.substr(point);
}

}  // namespace

// Carries out the waiting operations that op does not outrank, then leaves op waiting. In "2+3*4"
// the "*" is stacked above the "+"; the closing op 0 outranks nothing and drains both, 3*4 and
// then 2+12. Equal rank is carried out first, so "8-3-2" is 3.
bool apply_real_operator(double* values, char* ops, int& count, double& value, char op) {
  while (count > 0) {
    const char top = ops[count - 1];
    if (!binds_tighter(top) && binds_tighter(op)) break;  // op goes on top
    if (!combine(values[count - 1], top, value, value)) {
      calculator_state.divided_by_zero = true;
      return false;
    }
    --count;
  }
  if (op != 0) {
    values[count] = value;
    ops[count] = op;
    ++count;
  }
  return true;
}

double calculate_numbers(std::string_view text) {
  Scanner s{text};
  double result = 0;
  while (s.pos < text.size()) {
    double part;
    if (!s.calculate(part)) return 0;
    result = part;  // an unmatched ")" starts afresh
  }
  return result;
}

std::string format_calc_result(double value) {
  // The exponent after rounding to 10 significant digits decides the form,
  // as in the shortest general format: below -4 or from 10 on, exponent.
  char buffer[64];
  // Rounding comes before the choice of form: 9999999999.9 turns into 1.000000000e+10 here and is
  // written 1e+10.
  std::snprintf(buffer, sizeof buffer, "%.9e", value);
  const std::string rounded = buffer;
  const std::size_t e = rounded.find('e');
  const int exponent = std::atoi(rounded.c_str() + e + 1);
  std::string digits;
  if (value != 0 && (exponent < -4 || exponent >= 10)) {
    std::string mantissa = rounded.substr(0, e);
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
    std::snprintf(buffer, sizeof buffer, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    digits = mantissa + buffer;
  } else {
    // The decimals fill up 10 significant digits: 1250.5 has exponent 3, so it prints as
    // 1250.500000 and is then trimmed.
    std::snprintf(buffer, sizeof buffer, "%.*f", value == 0 ? 0 : 9 - exponent, value);
    digits = buffer;
    // Only zeros behind a point may go; those of 1000000000 belong to the number.
    if (digits.find('.') != std::string::npos) {
      while (digits.back() == '0') digits.pop_back();
      if (digits.back() == '.') digits.pop_back();
    }
    if (digits == "-0") digits = "0";
    if (calculator_state.thousands) digits = insert_thousands(digits);
  }
  return calculator_state.dollar ? "$" + digits : digits;
}

int calculate_text(char op, std::string_view text, std::string& out) {
  calculator_state = CalculatorState{};
  calculator_state.implicit_operator = op == '/' ? '+' : op;
  std::string file_text;
  if (!text.empty() && text[0] == '@') {
    const std::string name(text.substr(1));
    std::ifstream in;
    if (platform::names_plain_file(name)) in.open(name, std::ios::binary);
    if (!in.is_open() || !in) {
      out = "File not found";
      return 0;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
      out = "File read error";
      return 0;
    }
    file_text = buffer.str();
    text = file_text;
  } else if (text.size() > 255) {
    text = text.substr(0, big5::safe_cut(text, 255));
  }
  double value = calculate_numbers(text);
  if (calculator_state.divided_by_zero) {
    out = "devide by zero";
    return 0;
  }
  // The numbers were added up because "/" makes "+" the implicit operator: "10 20 30" gives 60 / 3
  // = 20.
  if (op == '/' && calculator_state.number_count > 0) value /= calculator_state.number_count;
  out = format_calc_result(value);
  return 1;
}
