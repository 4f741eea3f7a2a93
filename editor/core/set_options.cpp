/*
 * Keeps the table of named settings, their value text and the routines that apply them. Both a
 * lookup and a handler registration fold the name to upper case first, so case never decides a
 * match. Handlers live in a map apart from the rows, which lets a reset restore the start values
 * without losing an installed routine. The rows are filled during static initialisation, after
 * option_table itself has been constructed.
 */
#include "editor/core/set_options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// A null value means the option starts without one, which differs from an empty text: option_value
// returns null for the first.
struct InitialRow {
  const char* name;
  const char* value;
};

// Table order; a lower-case first letter marks a deferred option.
constexpr InitialRow initial_rows[OPTION_COUNT] = {
    {"AUTOBACKUP", nullptr},  {"AUTOPOSITION", nullptr}, {"AUTOREFLOW", nullptr},
    {"AUTOSAVE", nullptr},    {"AUTOSLEEP", nullptr},    {"BACKUP", nullptr},
    {"SOUND", nullptr},       {"BLANKCOMPRESS", nullptr},{"BORDER", nullptr},
    {"CAPSLOCK", nullptr},    {"COLOR", nullptr},        {"cOMPORT", "1"},
    {"CURSORTOGGLE", nullptr},{"dISPLAY", nullptr},      {"ENDPHRASE", nullptr},
    {"FIXLEN", nullptr},      {"HSCROLL", nullptr},      {"INPUT", nullptr},
    {"KEYBOARD", nullptr},    {"lANGUAGE", nullptr},     {"LIGHTBAR", nullptr},
    {"MARGINS", nullptr},     {"mOUSE", nullptr},        {"NUMLOCK", nullptr},
    {"PAIRCOLOR", nullptr},   {"PARAHEADER", nullptr},   {"PHRASECASE", nullptr},
    {"POSITION", nullptr},    {"pRINTER", "ON"},         {"PROTECTWORD", nullptr},
    {"REFLOW", nullptr},      {"SAVEWITHOUTCR", nullptr},{"SCROLLLOCK", nullptr},
    {"SEMIWORD", nullptr},    {"TABEXPAND", "ON"},       {"TABS", "9 +8"},
    {"tIMER", nullptr},       {"tYPING", nullptr},       {"MAXXMS", nullptr},
    {"DOSUSERFONT", nullptr}, {"PROTECTDRIVE", nullptr}, {"^USERHINT", nullptr},
    {"TEXTFILE", nullptr},    {"ENTRY", nullptr},        {"FONT", nullptr},
    {"PHRASEDIGIT", nullptr}, {"WINUSERFONT", nullptr},  {"BASICCOLOR", nullptr},
    {"IGNOREEOF", nullptr},   {"MARGINQUERY", nullptr},  {"MAXPASTELEN", nullptr},
    {"DIRDOCNAME", nullptr},  {"PLAYPHON", nullptr},     {"PROOFCOLOR", nullptr},
    {"CARETBLINK", nullptr},  {"DIRTY", nullptr},        {"CURSOR", nullptr},
    {"CAPTION", nullptr},     {"REFLOWCHAR", nullptr},   {"ADJUSTCHAR", nullptr},
    {"PHRASEFILE", nullptr},  {"AUTOITEM", "OFF"},       {"AUTOFORM", "ON"},
    {"TWOFILECOLOR", nullptr},{"FTPMSG", "ON"},          {"DIRFILETYPE", "ON"},
    {"WORKVIEW", nullptr},
};

// The map is built on first call, so a handler can be installed even from another file's static
// initialiser.
std::map<std::string, OptionHandler>& handlers() {
  static std::map<std::string, OptionHandler> table;
  return table;
}

// Copies names as they stand, keeping the lower-case first letter that marks a deferred row. A
// std::string can't be built from null, hence the "" for rows without a value.
void reset_rows() {
  for (int i = 0; i < OPTION_COUNT; ++i) {
    OptionRow& row = option_table[i];
    std::strncpy(row.name, initial_rows[i].name, sizeof row.name - 1);
    row.name[sizeof row.name - 1] = '\0';
    row.has_value = initial_rows[i].value != nullptr;
    row.value = row.has_value ? initial_rows[i].value : "";
  }
  option_table[OPTION_COUNT] = OptionRow{};
  option_table[OPTION_COUNT].name[0] = '\0';
}

}  // namespace

OptionRow option_table[OPTION_COUNT + 1];
OptionRow* current_option_row = nullptr;
bool option_startup_flag = false;
EditorOptions editor_options;

std::string upper_option_name(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The row NAME means, with the number after a "^" prefix in index.
OptionRow* find_option_row(std::string_view name, int& index) {
  const std::string wanted = upper_option_name(name);
  index = 0;
  for (int i = 0; i < OPTION_COUNT; ++i) {
    const std::string row = upper_option_name(option_table[i].name);
    if (row[0] == '^') {
      const std::string prefix = row.substr(1);
      // At least one character must follow the prefix: USERHINT alone finds nothing, while
      // userhint3 finds the row with index 3.
      if (wanted.size() > prefix.size() && wanted.compare(0, prefix.size(), prefix) == 0) {
        const std::string digits = wanted.substr(prefix.size());
        // USERHINTX is not a numbered name, so the search moves on to the later rows.
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        index = std::atoi(digits.c_str());
        return &option_table[i];
      }
    } else if (row == wanted) {
      return &option_table[i];
    }
  }
  return nullptr;
}

void set_option_handler(std::string_view name, OptionHandler handler) { handlers()[upper_option_name(name)] = handler; }

OptionHandler option_handler(const std::string& upper_name) {
  const auto h = handlers().find(upper_name);
  return h != handlers().end() ? h->second : nullptr;
}

// A minute is 18.2 * 60 = 1092 ticks, so "5" gives 5460. The cap at 1000000 minutes keeps the
// product, 1092000000, within 32 bits.
std::int32_t parse_autosave_interval(const char* value) {
  if (!value || !std::isdigit(static_cast<unsigned char>(value[0]))) return -1;
  const long minutes = std::strtol(value, nullptr, 10);
  if (minutes <= 0) return 10920;
  if (minutes > 1000000) return 1000000 * 1092;
  return static_cast<std::int32_t>(minutes * 1092);
}

// Names stay in place, so the rows can still be found afterwards; they just report no value.
void free_option_values() {
  for (int i = 0; i < OPTION_COUNT; ++i) {
    option_table[i].value.clear();
    option_table[i].has_value = false;
  }
}

void free_user_hints() {
  for (std::string& hint : editor_options.user_hints) hint.clear();
}

// The pointer leads into the table itself, so the text it shows changes or goes when the row is
// set, freed or reset.
const std::string* option_value(std::string_view name) {
  int index = 0;
  const OptionRow* row = find_option_row(name, index);
  return row && row->has_value ? &row->value : nullptr;
}

// Installed handlers are left alone; only rows, settings, current row and start-up flag go back.
void reset_set_options() {
  reset_rows();
  editor_options = EditorOptions{};
  current_option_row = nullptr;
  option_startup_flag = false;
}

namespace {
// The table holds its start values before anything runs.
const bool table_ready = (reset_rows(), true);
}  // namespace
