/*
 * Builds one text from the option table, the key definitions, the user macros and the user
 * variables, in that order, with an empty line between the groups. It reads those tables and
 * changes none of them.
 */
#include "editor/command/definitions_listing.h"

#include <cctype>
#include <cstdlib>

#include "editor/command/command_table.h"
#include "editor/command/key_table.h"
#include "editor/core/set_options.h"
#include "editor/command/variables.h"

std::string definitions_listing() {
  std::string out;
  for (int i = 0; i < OPTION_COUNT; ++i) {
    const OptionRow& row = option_table[i];
    if (!row.has_value) continue;
    std::string name = row.name;
    // The cast matters because toupper is undefined for negative char values.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!name.empty() && name[0] == '^') continue;  // the numbered rows hold no one value
    out += "set " + name + " " + row.value + "\n";
  }
  out += "\n";
  out += key_definitions_listing();
  out += "\n";
  for (const UserMacro* m = user_macros; m; m = m->next) {
    if (!m->text || m->text_length == 0) continue;
    out += "def " + m->name + "=";
    // The stored length can be negative; its magnitude is the byte count.
    out.append(m->text, static_cast<std::size_t>(std::abs(m->text_length)));
    out += "\n";
  }
  out += "\n";
  for (const UserVariable* v = user_variables; v; v = v->next) {
    out += "%" + v->name + "=";
    out += v->type == 'S' ? "\"" + v->text + "\"" : std::to_string(v->number);
    out += "\n";
  }
  return out;
}
