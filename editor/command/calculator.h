#pragma once
// The real-number calculator behind [cal], [sum], [avg] and [mul]: it picks
// the numbers out of a free text ("Total 1,250.50 and 30"), combines them
// with the operators written between them or an implicit one, and writes
// the result in the shortest form with at most 10 significant digits.
#include <string>
#include <string_view>

struct CalculatorState {
  char implicit_operator = '+';   // between two numbers written without one
  int number_count = 0;
  bool thousands = false;         // a "," was met between digits
  bool dollar = false;            // a "$" stood before a digit
  bool divided_by_zero = false;
};
extern CalculatorState calculator_state;

// The value of text; division by zero sets calculator_state.divided_by_zero
// and the value is 0. It is no error: the macro goes on.
double calculate_numbers(std::string_view text);
// value combined with the pending stack as the integer evaluator does.
// False on division by zero.
bool apply_real_operator(double* stack_values, char* stack_ops, int& count, double& value, char op);
// At most 10 significant digits, no exponent below 1e10, a trailing "."
// dropped; thousands separators and "$" as the state says.
std::string format_calc_result(double value);
// op '+' or '*' is the implicit operator, '/' the average. text "@path"
// reads the numbers from that file. 1 with the formatted result in out;
// 0 with the message for the message line in out on a file error or a
// division by zero (whose result is then 0).
int calculate_text(char op, std::string_view text, std::string& out);
