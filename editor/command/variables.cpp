/*
 * Stores the user variables and turns a reference in command text into a filled variable_ref. Each
 * user variable hangs in a linked list, which keeps creation order, and in user_variable_slots,
 * reached from its name through slot_of_name. resolve_variable_reference tries macro arguments
 * first, then works out indexes, then looks among the user or the system variables. variable_ref
 * is one shared result that the next lookup overwrites, and its value points into the text of the
 * variable or argument, so it must be used before either changes.
 */
#include "editor/command/variables.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <unordered_map>

#include "common/big5.h"
#include "editor/command/argument_frame.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"

UserVariable* user_variables = nullptr;
std::vector<UserVariable*> user_variable_slots;
VariableRef variable_ref;

// p must stand on the opening bracket. Nested brackets are counted, so "[%b[1]]" ends at its
// second "]"; null means the bracket is never closed.
const char* variable_index_end(const char* p, const char* end) {
  int depth = 0;
  for (; p < end && *p; ++p) {
    // The second byte of a Big5 pair can equal a bracket, so pairs are stepped over whole.
    if (big5::pair_length(p, end) == 2) { ++p; continue; }
    if (*p == '[') ++depth;
    else if (*p == ']' && --depth == 0) return p;
  }
  return nullptr;
}


// While this is false, free_local_variables does nothing, even if local variables exist.
bool locals_flag = false;

namespace {

std::unordered_map<std::string, int> slot_of_name;
// Runs parallel to user_variable_slots. A kept slot stays tied to its name after the variable is
// deleted, so a slot number held elsewhere still means the same name.
std::vector<bool> slot_kept;
std::vector<int> free_slots;  // slots given back, taken again first
UserVariable* last_variable = nullptr;  // the tail of the list

UserVariable* append_user_variable(const std::string& name) {
  auto* v = new UserVariable;
  v->name = name;
  v->slot = user_variable_slot(name, false);
  // The slot must be obtained first, since that call may lengthen the vector.
  user_variable_slots[static_cast<std::size_t>(v->slot)] = v;
  // If the list has been emptied, the old tail would point at a freed record.
  if (!user_variables) last_variable = nullptr;
  (last_variable ? last_variable->next : user_variables) = v;
  last_variable = v;
  return v;
}

// The caller must already have unlinked v from the list; only the slot tables are updated here.
// The name is erased from the map before v, which holds it, is deleted.
void delete_user_variable(UserVariable* v) {
  const auto slot = static_cast<std::size_t>(v->slot);
  user_variable_slots[slot] = nullptr;
  if (!slot_kept[slot]) {
    slot_of_name.erase(v->name);
    free_slots.push_back(v->slot);
  }
  delete v;
}

// The frame whose words are the macro arguments of the running commands.
const ArgumentFrame* caller_frame(bool expanding) {
  if (!current_arguments) return nullptr;
  // When not expanding, the current frame is skipped for the one outside it, which may be null.
  return expanding ? current_arguments : current_arguments->outer;
}

// Resolves "%0".."%9" and "%*" (p at the "%").
int resolve_argument(const char* p, const char* end, bool expanding) {
  const ArgumentFrame* f = caller_frame(expanding);
  const char which = p[1];
  variable_ref.kind = VAR_ARGUMENT;
  variable_ref.type = 'S';
  // A missing argument is not a failure: it resolves to an empty text and still takes up the two
  // characters of the reference.
  variable_ref.value = "";
  variable_ref.value_length = 0;
  variable_ref.ref_length = 2;
  // A value that is itself an argument reference is resolved one frame out.
  for (int hops = 0; f && hops < 64; ++hops) {
    const char* v = "";
    int len = 0;
    if (which == '*') {
      // The count includes word 0, so a count of 1 means there are no arguments and "%*" is empty.
      if (f->count > 1) { v = f->words[ARGUMENT_REST]; len = f->lengths[ARGUMENT_REST]; }
    } else {
      const int n = which - '0';
      if (n < f->count) { v = f->words[n]; len = f->lengths[n]; }
    }
    if (len >= 2 && v[0] == '%' && (std::isdigit(static_cast<unsigned char>(v[1])) || v[1] == '*')) {
      f = f->outer;
      continue;
    }
    variable_ref.value = v;
    variable_ref.value_length = len;
    break;
  }
  // A "d" after the digit asks for a number: with "42" as the argument, "%1d" gives 42 and covers
  // three characters. Only leading digits count, so "12ab" gives 12, and a value that starts
  // otherwise stays text.
  if (p + 2 < end && (p[2] == 'd' || p[2] == 'D') && variable_ref.value_length > 0 &&
      std::isdigit(static_cast<unsigned char>(variable_ref.value[0]))) {
    const ArgumentFrame* cf = caller_frame(expanding);
    // "%*d" is a number only when there is at most one argument besides word 0.
    if (which != '*' || (cf && cf->count <= 2)) {
      std::uint32_t n = 0;
      for (int i = 0; i < variable_ref.value_length && i < 43 &&
                      std::isdigit(static_cast<unsigned char>(variable_ref.value[i]));
           ++i)
        n = n * 10u + static_cast<std::uint32_t>(variable_ref.value[i] - '0');
      variable_ref.type = 'L';
      variable_ref.number = static_cast<std::int32_t>(n);
      variable_ref.ref_length = 3;
    }
  }
  return 1;
}

}  // namespace

NumberText number_text(std::int32_t n) {
  NumberText t{};
  // to_chars writes no terminator, so length alone marks the end of the digits.
  t.length = static_cast<std::size_t>(std::to_chars(t.digits, t.digits + sizeof t.digits, n).ptr - t.digits);
  return t;
}

int begins_variable_reference(const char* p, const char* end) {
  if (p >= end) return 0;
  if (*p == '%') return 1;
  return *p == '!' && p + 1 < end && p[1] == '%' ? 1 : 0;
}

int resolve_variable_reference(const char* p, const char* end, bool expanding) {
  variable_ref = VariableRef{};
  variable_ref.text = p;
  const char* start = p;
  if (*p == '!') {
    variable_ref.bang = true;
    ++p;
  }
  if (p >= end || *p != '%') return 0;
  if (p + 1 < end && (std::isdigit(static_cast<unsigned char>(p[1])) || p[1] == '*')) {
    resolve_argument(p, end, expanding);
    // Adds the "!" in front, if there was one, to the length of the reference.
    variable_ref.ref_length += static_cast<int>(p - start);
    return 1;
  }
  const char* q = p + 1;
  if (q >= end) return 0;
  // The first character decides the kind: a small letter or "@" means a user variable. An
  // underscore belongs only to user names, so "%Line_" ends after "Line".
  const bool user = (*q >= 'a' && *q <= 'z') || *q == '@';
  std::string name;
  if (*q == '@') name += *q++;
  while (q < end && (is_letter_or_digit_in_name(*q) || (user && *q == '_'))) name += *q++;
  if (name.empty() || name == "@") return 0;
  // Indexes: %a[%i+1] names "a[3]" when %i is 2.
  while (q < end && *q == '[') {
    const char* close = variable_index_end(q, end);
    if (!close) break;
    // Working out the index may resolve other variables and overwrite the shared variable_ref, so
    // it is put back afterwards.
    const VariableRef saved = variable_ref;
    std::int32_t index;
    const bool ok = evaluate_index_hook(q + 1, static_cast<int>(close - q - 1), index);
    variable_ref = saved;
    if (!ok) return 0;
    name += '[';
    name += number_text(index).view();
    name += ']';
    if (name.size() > REBUILT_NAME_LIMIT) return 0;
    q = close + 1;
  }
  variable_ref.name = name;
  variable_ref.ref_length = static_cast<int>(q - start);
  if (user) {
    UserVariable* v = find_user_variable(name);
    // The name and length are already set here, so they remain readable after this failure.
    if (!v) return 0;
    variable_ref.kind = VAR_USER;
    variable_ref.user_row = v;
    variable_ref.type = v->type == 'S' ? 'S' : 'l';
    if (v->type == 'S') {
      variable_ref.value = v->text.c_str();
      variable_ref.value_length = static_cast<int>(v->text.size());
    } else {
      variable_ref.number = v->number;
    }
    return 1;
  }
  SystemVariable* row = find_system_variable(name);
  if (!row) return 0;
  // The row is refreshed at each reference, so getters report the state of this moment.
  read_system_variable(*row);
  variable_ref.kind = VAR_SYSTEM;
  variable_ref.system_row = row;
  variable_ref.type = row->type;
  if (row->type == 'S') {
    variable_ref.value = row->text.c_str();
    variable_ref.value_length = static_cast<int>(row->text.size());
    return 1;
  }
  std::int32_t value = row->number;
  // Type D keeps only the low 16 bits with their sign: 65535 becomes -1.
  if (row->type == 'D') value = static_cast<std::int16_t>(value);
  if (row->shown_one_higher) value += 1;
  // "!" swaps 0 and 1 in a type B value.
  if (row->type == 'B' && variable_ref.bang) value = 1 - value;
  variable_ref.number = value;
  return 1;
}

const VariableRef* lookup_variable(const char* text) {
  std::string ref = text[0] == '%' ? text : std::string("%") + text;
  if (!resolve_variable_reference(ref.c_str(), ref.c_str() + ref.size())) return nullptr;
  return &variable_ref;
}

int user_variable_slot(const std::string& name, bool kept) {
  // An unknown name gets a slot even before a variable exists; the entry stays null until
  // append_user_variable fills it.
  auto it = slot_of_name.find(name);
  if (it == slot_of_name.end()) {
    int slot = static_cast<int>(user_variable_slots.size());
    if (!free_slots.empty()) {
      slot = free_slots.back();
      free_slots.pop_back();
    } else {
      user_variable_slots.push_back(nullptr);
      slot_kept.push_back(false);
    }
    it = slot_of_name.emplace(name, slot).first;
  }
  // Keeping is one-way: a later call with kept false does not release the slot.
  if (kept) slot_kept[static_cast<std::size_t>(it->second)] = true;
  return it->second;
}

UserVariable* find_user_variable(const std::string& name) {
  const auto it = slot_of_name.find(name);
  return it == slot_of_name.end() ? nullptr : slot_variable(it->second);
}

void set_user_variable_text(const std::string& name, const std::string& text) {
  UserVariable* v = find_user_variable(name);
  if (!v) v = append_user_variable(name);
  set_variable_text(*v, text);
}

void set_user_variable_number(const std::string& name, std::int32_t value) {
  UserVariable* v = find_user_variable(name);
  if (!v) v = append_user_variable(name);
  set_variable_number(*v, value);
}

void free_local_variables() {
  if (!locals_flag) return;
  locals_flag = false;
  // link addresses the pointer that leads to the current record, so the head and later records are
  // unlinked alike. Names starting with "@" survive, and the last survivor becomes the new tail.
  UserVariable** link = &user_variables;
  last_variable = nullptr;
  while (*link) {
    UserVariable* v = *link;
    if (v->name[0] != '@') {
      *link = v->next;
      delete_user_variable(v);
    } else {
      last_variable = v;
      link = &v->next;
    }
  }
}

void free_user_variables() {
  while (user_variables) {
    UserVariable* v = user_variables;
    // The head moves on before the record is deleted, since v->next is gone afterwards. Variables
    // with "@" are freed here too.
    user_variables = v->next;
    delete_user_variable(v);
  }
  last_variable = nullptr;
  locals_flag = false;
}
