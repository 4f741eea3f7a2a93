#pragma once
// The named settings of [set NAME value]: 67 rows, each holding its value
// text, applied by one switch. A row whose stored name begins with a
// lower-case letter is deferred: before any document is open it is only
// stored, and start-up applies it once. Other subsystems read a value by
// name (option_value) and install the setopt_ routine they own with
// set_option_handler; until one is installed, a row only keeps its value.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct OptionRow {
  char name[32];            // upper case; lower-case first letter: deferred
  std::string value;        // always an owned copy
  bool has_value = false;
};

constexpr int OPTION_COUNT = 67;
extern OptionRow option_table[OPTION_COUNT + 1];  // terminator row: name begins with NUL
extern OptionRow* current_option_row;             // the row cmd_set is applying
extern bool option_startup_flag;                  // up while apply_deferred_options runs

// What the option cases change directly.
struct EditorOptions {
  std::int32_t auto_position = 0, auto_reflow = 0, sound = 1, blank_compress = 0,
               cursor_toggle = 0, end_phrase_space = 0, fix_length = 0, hscroll = 0,
               light_bar = 0, mouse = 0, printer = 1, save_without_cr = 0, tab_expand = 1,
               timer = 0, vertical_typing = 0, phrase_case = 0, phrase_digit = 4,
               ignore_eof = 0, max_paste_length = 78, play_phon = 0, auto_item = 0,
               auto_form = 1, two_file_color = 0, ftp_messages = 1, dir_file_type = 1,
               work_view = 0, entry_fields = 0, keyboard_type = 0, protected_word = 0;
  std::int32_t autosave_ticks = 0;  // 0: auto-save off
  std::string autosave_folder;
  std::string margin_query = "on";
  std::string dir_doc_name = "DIR.DOC";
  std::string caption;
  std::string reflow_chars;
  std::string protected_drives;
  std::vector<std::string> protected_folders;  // PROTECTDRIVE with a folder: names under it are refused
  std::string two_file_name;
  std::string font_face;
  std::string phrase_file;
  std::string user_font_folder;
  std::string user_hints[10];
  std::vector<std::string> text_files;  // at most 50
  char lock_keys[3] = {0, 0, 0};        // Caps, Num, Scroll lock: 0 off, 1 on
};
extern EditorOptions editor_options;

// A setopt_ routine of another subsystem: 0 done, -1 refused (error 59
// unless it set its own error). state: 1 on, 0 off, 255 other; number: the
// first byte of the value minus "1".
using OptionHandler = int (*)(OptionRow& row, int index, int state, int number);
void set_option_handler(std::string_view name, OptionHandler handler);
// The handler installed for an option name in upper case, or null.
OptionHandler option_handler(const std::string& upper_name);
// The option name in upper case, as the table compares names.
std::string upper_option_name(std::string_view name);
// The row NAME means, with the number after a "^" prefix in index; null
// for no option of that name.
OptionRow* find_option_row(std::string_view name, int& index);
void free_option_values();
void free_user_hints();
// The value text of an option by name (any case), or null without one.
const std::string* option_value(std::string_view name);
// Ticks (18.2 a second) for a value beginning with digits; 0 minutes gives
// ten minutes; -1 for a value that does not begin with a digit.
std::int32_t parse_autosave_interval(const char* value);
// Back to the start values (tests).
void reset_set_options();
