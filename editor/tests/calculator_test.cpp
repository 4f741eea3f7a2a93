// The calculator's arithmetic and its number format (our own, not %g).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "editor/command/calculator.h"
#include "editor/core/errors.h"

namespace {

// Checks the calculator through its text interface and its formatter. Each case passes an operator
// and a text to calculate_text, which returns 1 and writes the formatted result, or returns 0 and
// writes a message in its place. The calls share the global calculator_state, so tests that depend
// on its flags reset it or read it right after a call.
struct CalcCase {
  char op;
  const char* text;
  const char* result;
};

TEST(Calculator, TextsGiveTheirFormattedResult) {
  // The operator joins numbers that stand apart in the text, while signs inside the text keep
  // their usual precedence. With '/' the result is the average: (2 + 4 + 9) / 3 = 5.
  const CalcCase cases[] = {
      {'+', "Total 1,250.50 and 30", "1,280.5"},
      {'+', "Price 1,200.50 and 30", "1,230.5"},
      {'/', "2 4 9", "5"},
      {'+', "$5 + 1", "$6"},
      {'+', "2+3*4", "14"},
      {'+', "(2+3)*4", "20"},
      {'+', "8-2-3", "3"},
      {'+', "1-2*3+4", "-1"},
      {'+', "-3 + 1", "-2"},
      {'+', "5 - -2", "7"},
      {'*', "2 3 4", "24"},
      {'+', "1/3", "0.3333333333"},
      {'+', "2/3", "0.6666666667"},
      {'+', "0.1+0.2", "0.3"},
      {'+', "12345678901", "1.23456789e+10"},
      {'+', "\xA4\x40 7 \xA4\x41 8", "15"},  // Big5 text between numbers is skipped
      {'+', "no numbers", "0"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(calculate_text(c.op, c.text, out), 1) << c.text;
    EXPECT_EQ(out, c.result) << c.text;
  }
}

// Ten significant digits are kept and trailing zeros dropped, so 9999999999.9 rounds up to 1e+10
// and 123.4567890123 becomes 123.456789.
TEST(Calculator, ShortestFormWithTenDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},          {-2.5, "-2.5"},          {1234567890, "1234567890"},
      {9999999999.9, "1e+10"}, {0.0001, "0.0001"}, {0.00001234, "1.234e-05"},
      {-1e300, "-1e+300"}, {123.4567890123, "123.456789"},
  };
  for (const auto& c : cases) {
    // The formatter reads flags from this state; a leftover thousands flag would put commas into
    // 1234567890.
    calculator_state = CalculatorState{};
    EXPECT_EQ(format_calc_result(c.value), c.text) << c.value;
  }
  calculator_state = CalculatorState{};
  calculator_state.thousands = true;
  EXPECT_EQ(format_calc_result(-1234567.5), "-1,234,567.5");
  calculator_state = CalculatorState{};
}

TEST(Calculator, DivisionByZeroIsSaidAndGivesZeroWithoutAnError) {
  error_number = 0;
  // The zero divisor appears directly, inside parentheses and as the computed value 1-1.
  for (const char* text : {"5/0", "1+(2/0)", "2/(1-1)*3"}) {
    std::string out;
    EXPECT_EQ(calculate_text('+', text, out), 0) << text;
    EXPECT_TRUE(calculator_state.divided_by_zero) << text;
    EXPECT_EQ(calculate_numbers(text), 0.0) << text;
    EXPECT_EQ(out, "devide by zero") << text;
  }
  EXPECT_EQ(error_number, 0);
}

TEST(Calculator, NumbersFromAFile) {
  const std::string path = std::string(testing::TempDir()) + "/calc_numbers.txt";
  // Binary mode keeps the CR LF pairs exactly as written on every platform.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("10\r\n20\r\n30\r\n", f);
  std::fclose(f);
  std::string out;
  EXPECT_EQ(calculate_text('+', "@" + path, out), 1);
  EXPECT_EQ(out, "60");
  EXPECT_EQ(calculate_text('+', "@" + path + ".missing", out), 0);
  EXPECT_EQ(out, "File not found");
}

}  // namespace
