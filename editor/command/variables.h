#pragma once
// % references: macro arguments (%0-%9, %*), user variables and system
// variables, their resolution and assignment.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct SystemVariable;
struct UserVariable {
  std::string name;     // without "%", indexes included ("a[3]")
  char type = 'l';      // 'S' text, 'l' number
  std::string text;
  std::int32_t number = 0;
  UserVariable* next = nullptr;
  int slot = -1;        // its name's slot
};
// In the order they were made (listings show them so).
extern UserVariable* user_variables;

// Each variable has a slot, and so has each name a compiled command refers
// to; the slot holds the variable while it exists, so a compiled reference
// finds it without looking its name up. The slot of a name a compiled
// command refers to is kept for the whole run; any other goes with its
// variable.
extern std::vector<UserVariable*> user_variable_slots;
// The slot of a name, made when it has none; `kept` for a compiled command.
int user_variable_slot(const std::string& name, bool kept);
inline UserVariable* slot_variable(int slot) { return user_variable_slots[static_cast<std::size_t>(slot)]; }

enum VariableKind : int { VAR_NONE = 0, VAR_SYSTEM = 1, VAR_USER = 2, VAR_ARGUMENT = 3 };

// The result of one resolution; a single shared record.
struct VariableRef {
  int kind = VAR_NONE;
  char type = 0;                 // 'S', 'B', 'D', 'L', 'l'
  const char* text = nullptr;    // the reference, at its "%" (or "!")
  const char* value = nullptr;   // text value
  int value_length = 0;
  int ref_length = 0;            // bytes the reference occupies
  std::int32_t number = 0;       // numeric value
  bool bang = false;             // "!%": 1 - value for flags
  SystemVariable* system_row = nullptr;
  UserVariable* user_row = nullptr;
  std::string name;              // the (rebuilt) name, without "%"
  bool is_text() const { return type == 'S'; }
};
extern VariableRef variable_ref;

// The decimal text of a number, made without a string.
struct NumberText {
  char digits[12];
  std::size_t length;
  std::string_view view() const { return {digits, length}; }
};
NumberText number_text(std::int32_t n);

// 1 when p starts "%" or "!%" (before end).
int begins_variable_reference(const char* p, const char* end);
// Resolves the reference at p into variable_ref; 1 when it resolves.
// `expanding` tells that the command's own frame is not linked yet, so the
// caller's words are those of current_arguments.
int resolve_variable_reference(const char* p, const char* end, bool expanding = false);
// The user or system variable named by text ("%name" or "name"), or null.
const VariableRef* lookup_variable(const char* text);

// Evaluates the expression of an index ("%a[%i+1]"). The expression
// evaluator reads variables in turn, so it provides this itself.
extern bool (*evaluate_index_hook)(const char* text, int length, std::int32_t& value);
// The bytes of a user variable's name besides "_": ASCII letters and digits
// (whatever the locale, as the compiled commands read names).
inline bool is_letter_or_digit_in_name(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// The matching "]" of an index opened at p, or null.
const char* variable_index_end(const char* p, const char* end);
// The longest name an index may rebuild ("a[12][3]").
constexpr std::size_t REBUILT_NAME_LIMIT = 279;

void free_local_variables();
void free_user_variables();
// Direct access for code and tests: the variable, or null.
UserVariable* find_user_variable(const std::string& name);
// Sets a user variable from code (created when missing).
void set_user_variable_text(const std::string& name, const std::string& text);
void set_user_variable_number(const std::string& name, std::int32_t value);
// Set once a variable other than a global ("@...") was set, until the
// local variables are freed.
extern bool locals_flag;
// to = text, without the general path of std::string's assign (which
// allows for any overlap) when text lies outside it: a loop sets short
// texts on every pass.
inline void replace_text(std::string& to, std::string_view text) {
  const std::less<const char*> before;
  if (before(text.data(), to.data()) || !before(text.data(), to.data() + to.capacity() + 1)) {
    to.clear();
    to.append(text);
  } else {
    to.assign(text);
  }
}
inline void set_variable_text(UserVariable& v, std::string_view text) {
  v.type = 'S';
  replace_text(v.text, text);
  v.number = 0;
  if (v.name[0] != '@') locals_flag = true;
}
inline void set_variable_number(UserVariable& v, std::int32_t value) {
  // Written only when they change: a loop reads the type back at once.
  if (v.type != 'l' || !v.text.empty()) {
    v.type = 'l';
    v.text.clear();
  }
  v.number = value;
  if (v.name[0] != '@') locals_flag = true;
}
