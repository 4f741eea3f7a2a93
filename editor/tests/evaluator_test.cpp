// Integer expressions and conditions.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "editor/command/expression_evaluator.h"
#include "editor/command/variables.h"
#include "editor/tests/engine_fixture.h"

namespace {

// Checks the evaluator through tables of texts with the value or truth and the error each must
// give. Expressions report success apart from their value, while conditions answer 1, 0 or -1 for
// a text that cannot be read. Both leave the reason in the shared error_number, so the tests zero
// it before a call whose error they check. The last test puts its own function in place of the XML
// attribute lookup and takes it out again.
class Evaluator : public EngineTest {};

// Division drops the fraction toward zero, so -7/2 is -3. Results wrap at 32 bits: 65536*65536 is
// 2^32 and leaves 0, and the lowest number divided by -1 stays itself. A literal out of range is a
// syntax error instead, with the sign counted in, so -2147483648 is accepted and 2147483648 is
// not.
TEST_F(Evaluator, ComputesIntegerExpressions) {
  set_user_variable_number("i", 2);
  set_user_variable_text("s", "txt");
  const struct {
    const char* text;
    std::int32_t value;
    int error;  // 0: no error
  } cases[] = {
      {"2+3*4", 14, 0},        {"(2+3)*4", 20, 0},     {"7/2", 3, 0},          {"-7/2", -3, 0},
      {"8-2-3", 3, 0},         {"1-2*3+4", -1, 0},     {"1.9", 1, 0},          {" %i * 2 + 1 ", 5, 0},
      {"5/0", 0, ERR_DIVISION_BY_ZERO}, {"5 x", 0, ERR_EXPRESSION_SYNTAX}, {"", 0, ERR_EXPRESSION_SYNTAX},
      {"1 +", 0, ERR_EXPRESSION_SYNTAX}, {"%nosuch+1", 0, ERR_UNKNOWN_VARIABLE}, {"(1+2", 0, ERR_EXPRESSION_SYNTAX},
      {"2147483647+1", INT_MIN, 0}, {"(0-2147483647-1)/(0-1)", INT_MIN, 0}, {"65536*65536", 0, 0},
      {"99999999999", 0, ERR_EXPRESSION_SYNTAX}, {"2147483648", 0, ERR_EXPRESSION_SYNTAX},
      {"-2147483648", INT_MIN, 0}, {"9999999999999999999999999999999999999999", 0, ERR_EXPRESSION_SYNTAX},
      {"2147483647", 2147483647, 0},  // the error value is also a legal result
  };
  for (const auto& c : cases) {
    error_number = 0;
    std::int32_t value = 0;
    const bool ok = evaluate_expression_checked(c.text, static_cast<int>(std::strlen(c.text)), value);
    EXPECT_EQ(ok, c.error == 0) << c.text;
    EXPECT_EQ(error_number, c.error) << c.text;
    // The value means something only on success. The unchecked call returns EXPRESSION_ERROR on
    // failure, which a caller cannot tell from a real 2147483647.
    if (ok) { EXPECT_EQ(value, c.value) << c.text; }
    else EXPECT_EQ(evaluate_expression(c.text, static_cast<int>(std::strlen(c.text))), EXPRESSION_ERROR);
  }
  error_number = 0;
  evaluate_expression("%s+1", 4);
  EXPECT_EQ(expression_result_type, 2);  // a text variable ends the expression with its text
  EXPECT_EQ(expression_result_text, "txt");
}

// && binds tighter than ||: the first row is (0 && 0) || 1, so 1, where the other grouping would
// give 0. == ignores letter case and === does not. An unknown variable makes a comparison false
// without an error, although the same name in an expression is one.
TEST_F(Evaluator, DecidesConditions) {
  set_user_variable_number("a", 5);
  set_user_variable_number("b", 7);
  set_user_variable_number("c", 3);
  set_user_variable_text("name", "abc");
  const struct {
    const char* text;
    int result;
  } cases[] = {
      {"%a == 1 && %b == 2 || %c == 3", 1}, {"%a == 5 && %b == 2", 0}, {"(%a > 1 || %b < 1) && %c != 3", 0},
      {"%name == 'abc'", 1},  {"%name == 'ABC'", 1}, {"%name === 'ABC'", 0}, {"%name == 'ab'", 0},
      {"%nosuch == 1", 0},    {"%a", 1},             {"0", 0},              {"%a >= 5 && %a <= 5", 1},
      {"%name", 1},           {"!%Found", 1},        {"%a < %b", 1},
  };
  for (const auto& c : cases) {
    error_number = 0;
    EXPECT_EQ(evaluate_condition(c.text, static_cast<int>(std::strlen(c.text))), c.result) << c.text;
    EXPECT_EQ(error_number, 0) << c.text;
  }
  error_number = 0;
  // A broken condition is -1, not 0, so a caller that tests only for nonzero would take it as
  // true.
  EXPECT_EQ(evaluate_condition("1 +", 3), -1);
  EXPECT_EQ(error_number, ERR_EXPRESSION_SYNTAX);
}

TEST_F(Evaluator, ComparesBig5TextsWithoutFoldingTrailBytes) {
  // Trail bytes 0x41 and 0x61 are different characters, not letter cases.
  set_user_variable_text("x", "\xA4\x41");
  // 0x41 and 0x61 are also the codes of A and a, so the case-blind == has to step over the byte
  // that follows a lead byte.
  EXPECT_EQ(evaluate_condition("%x == '\xA4\x61'", 11), 0);
  EXPECT_EQ(evaluate_condition("%x == '\xA4\x41'", 11), 1);
}

}  // namespace

namespace {

TEST_F(Evaluator, XmlAttributeOnTheLeftSide) {
  // Stands in for the attributes of an XML element; returning false means there is no such
  // attribute, and the comparison then gives 0.
  xml_attribute_value = [](std::string_view name, std::string& value) {
    if (name == "size") value = "12";
    else if (name == "kind") value = "Title";
    else return false;
    return true;
  };
  const struct {
    const char* text;
    int result;
  } cases[] = {{"size == 12", 1}, {"size > 20", 0}, {"kind == 'title'", 1}, {"missing == 1", 0}};
  for (const auto& c : cases) {
    // Set anew on each pass because the comparison clears it; without it the left side would not
    // be looked up as an attribute.
    xml_attribute_flag = true;
    EXPECT_EQ(compare_condition_term(c.text, static_cast<int>(std::strlen(c.text))), c.result) << c.text;
    EXPECT_FALSE(xml_attribute_flag);  // good for one comparison only
  }
  // The hook is global and would otherwise stay set for later tests. The plain comparison after it
  // shows that numbers work without it.
  xml_attribute_value = nullptr;
  EXPECT_EQ(compare_condition_term("1 < 2", 5), 1);
}

}  // namespace
