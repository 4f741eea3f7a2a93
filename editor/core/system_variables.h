#pragma once
// The table of system variables ("%FileName", "%Line" ...): 189 rows, each
// read through a getter or a bound address. Parts register their getters by
// name when they start.
#include <cstdint>
#include <string>

struct SystemVariable;
using SystemVariableGetter = void (*)(SystemVariable& row);

struct SystemVariable {
  SystemVariable(const char* n, char t, bool one_higher) : name(n), type(t), shown_one_higher(one_higher) {}
  const char* name;        // a leading "^" matches every name that begins with the rest
  char type;               // 'S' text, 'B' flag, 'D' 16-bit, 'L' 32-bit
  bool shown_one_higher = false;   // stored 0-based, shown from 1
  SystemVariableGetter getter = nullptr;
  const std::string* bound_text = nullptr;
  const std::int32_t* bound_number = nullptr;
  // The value read last: filled by the getter or copied from the binding.
  std::string text;
  std::int32_t number = 0;
  std::string matched_name;  // for "^" rows: the full name asked for
};

constexpr int SYSTEM_VARIABLE_COUNT = 189;
extern SystemVariable system_variables[SYSTEM_VARIABLE_COUNT];

// The values the built-ins return in %String, %Result, %Len, %Found, %Error.
struct CommandResults {
  std::string string_value;    // %String
  std::int32_t result = 0;     // %Result
  std::int32_t len = 0;        // %Len
  std::int32_t found = 0;      // %Found
  std::int32_t error = 0;      // %Error
  std::string cal_result;      // %CalResult
  std::string language = "C";  // %Language
};
extern CommandResults command_results;

// Binds this subsystem's getters (start-up; again harmless).
void register_system_variables();
void bind_system_variable(const char* name, const std::string* text);
void bind_system_variable(const char* name, const std::int32_t* number);
void set_system_variable_getter(const char* name, SystemVariableGetter getter);
// The first row that matches name (exactly, or by a "^" prefix), or null.
SystemVariable* find_system_variable(const std::string& name);
// Fills row.text / row.number from the getter or binding (inline: a loop
// reads %Len or %String on every pass).
inline void read_system_variable(SystemVariable& row) {
  if (row.getter) {
    row.getter(row);
  } else if (row.bound_text) {
    row.text = *row.bound_text;
  } else if (row.bound_number) {
    row.number = *row.bound_number;
  }
}
