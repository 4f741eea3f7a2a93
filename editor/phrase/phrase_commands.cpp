// [phrase], [phrases], [phrasedialog] and [getphrase]; the settings of
// section "PHRASE" and the set options that change them.
#include <string>
#include <vector>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/shell/prompts.h"
#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/marks.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/links/main_ini.h"
#include "editor/phrase/phrase.h"
#include "editor/phrase/phrase_dialogs.h"
#include "editor/phrase/phrase_files.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace {

// The live settings, shared by the commands, the set option handlers and, through phrase_settings,
// the expansion.
PhraseSettings settings;
bool settings_read = false;
bool buffers_ready = false;

// Just the first character of the value counts, and a digit out of range gives the default: NUM=7
// with the range 1 to 4 makes d 7, so dflt is returned.
int digit_setting(const char* key, int low, int high, int dflt) {
  const std::string v = main_ini_string("PHRASE", key);
  const int d = v.empty() ? dflt : v[0] - '0';
  return d >= low && d <= high ? d : dflt;
}

void read_settings() {
  settings.num = digit_setting("NUM", 1, 4, 1);
  settings.date = digit_setting("DATE", 1, 3, 1);
  settings.time = digit_setting("TIME", 1, 3, 1);
  settings.match_case = main_ini_string("PHRASE", "CASE") == "1";
  settings.end_on_blank = main_ini_string("PHRASE", "END") == "1";
  settings.multi = main_ini_string("PHRASE", "MULTI") == "1";
  settings_read = true;
}

// Without a window the key box asks on the message line.
int ask_key_on_message_line(const PhraseBoxPlace&, const std::string&, bool, std::string& key) {
  if (!editor_host().ask_line(platform::utf8_to_big5("片語："), 29, key)) return -1;
  // An empty answer is 1, which interactive_loop takes as a request for the settings. With no
  // setup box installed, run_setup then gets -1 and does nothing.
  return key.empty() ? 1 : 0;
}

// Without a window the choice list is one question: the item's key.
int ask_choice_on_message_line(const std::vector<std::string>& list) {
  std::string text, keys;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string label = phrase_choice_label(static_cast<int>(i));
    text += label + list[i] + " ";
    // keys holds the first character of each label, so the place of the pressed key in it is the
    // item's index: with three items keys is "123", and pressing 3 gives 2.
    keys += label[0];
  }
  const int key = editor_host().ask_key(text, keys, 27);
  const std::size_t at = keys.find(static_cast<char>(key));
  return key == 27 || at == std::string::npos ? -1 : static_cast<int>(at);
}

// A key of two characters, a digit and a letter or digit ("1a"), takes the
// second item at once.
bool is_quick_key(const std::string& key) {
  return key.size() == 2 && std::isdigit(static_cast<unsigned char>(key[0])) &&
         std::isalnum(static_cast<unsigned char>(key[1]));
}

// When no stop character occurs, find_first_of gives npos and substr keeps the whole item.
std::string cut_at(const std::string& item, const char* stops) {
  return item.substr(0, item.find_first_of(stops));
}

// After expand_phrase gave a choice: %String the chosen item; false when
// nothing was chosen.
bool choose_item(const std::string& key, bool for_getphrase) {
  const std::vector<std::string>& list = phrase_items();
  if (is_quick_key(key) && list.size() >= 2) {
    command_results.string_value = cut_at(list[1], for_getphrase ? ">," : ">");
    return true;
  }
  const int chosen = phrase_choice_list(list);
  if (chosen < 0 || chosen >= static_cast<int>(list.size())) {
    if (for_getphrase) command_results.string_value.clear();
    return false;
  }
  command_results.string_value = list[static_cast<std::size_t>(chosen)];
  return true;
}

// An empty result, also from blanks alone, is what sends phrase_command into the interactive loop.
std::string key_of_command() {
  std::string key(rest_of_command());
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
  return key;
}

// The settings dialog and what its buttons ask for.
void run_setup() {
  // The box works on a copy, so its edits reach the live settings for answer 1 and are dropped for
  // the others.
  PhraseSettings edited = settings;
  const int answer = phrase_setup_box ? phrase_setup_box(edited) : -1;
  if (answer == 1) {
    settings = edited;
    save_phrase_settings();
  } else if (answer == 3) {
    // The user's own phrases, in the settings folder.
    refresh_phrase_files();
    const std::string path = platform::name_from_system(platform::writable_data_file("myphrase.dat").string());
    cmd_edit(path.c_str(), -1);
    cmd_message(platform::utf8_to_big5("請自行建立片語，例如 (test) <測試>").c_str(), -1);
  } else if (answer == 4) {
    run_macro("[ETBOX2QX]");
  }
}

PhraseBoxPlace cursor_place() {
  PhraseBoxPlace place;
  if (current_document) {
    place.row = current_document->cursor_row;
    // Taking off left_column turns the document column into a window column: 90 with left_column
    // 80 gives 10.
    place.column = current_document->cursor_column - current_document->left_column;
  }
  return place;
}

void interactive_loop() {
  refresh_phrase_files();
  // Chinese input is switched off while keys are asked for, and the state the hook returns is kept
  // to switch it on again at the end. The loop is left by break, not return, so that the restoring
  // line is reached.
  const bool was_chinese = chinese_input_hook ? chinese_input_hook(false) : false;
  for (;;) {
    std::string initial;
    if (one_line_mark_text_hook && one_line_mark_text_hook(initial) && initial.size() > 30) initial.resize(30);
    std::string key;
    const int answer = phrase_key_box(cursor_place(), initial, settings.end_on_blank, key);
    if (answer == 1) {
      run_setup();
      break;
    }
    if (answer != 0) break;
    const int found = expand_phrase(key);
    // A count of 2 or more means %String is not filled yet: choose_item has to do it, and when it
    // returns false nothing is typed.
    if (found == 1 || (found >= 2 && choose_item(key, false))) type_phrase_text(command_results.string_value);
    // With multi on, a key that matched nothing or a cancelled choice just asks again; a pending
    // error ends the loop.
    if (!settings.multi || error_number != 0) break;
    editor_host().redraw_window();
  }
  if (was_chinese && chinese_input_hook) chinese_input_hook(true);
}

int phrase_command(bool multi) {
  refresh_phrase_files();
  const std::string key = key_of_command();
  if (key.empty()) {
    // [phrases] raises multi for the length of the loop and puts the old value back, while
    // [phrase] follows the user's own setting.
    const bool kept = settings.multi;
    if (multi) settings.multi = true;
    interactive_loop();
    settings.multi = kept;
    return 0;
  }
  const int found = expand_phrase(key);
  if (found == 1 || (found >= 2 && choose_item(key, false))) type_phrase_text(command_results.string_value);
  return 0;
}

void write_flag(const char* key, bool on) { main_ini_write("PHRASE", key, on ? "1" : "0"); }

// The value goes to the INI at once because the first refresh_phrase_files reads the settings
// again; a value kept in memory alone would be lost there.
int setopt_PHRASEDIGIT(OptionRow&, int, int, int) {
  settings.num = editor_options.phrase_digit;
  main_ini_write("PHRASE", "NUM", std::to_string(settings.num));
  return 0;
}
int setopt_PHRASECASE(OptionRow&, int, int, int) {
  settings.match_case = editor_options.phrase_case != 0;
  write_flag("CASE", settings.match_case);
  return 0;
}
int setopt_ENDPHRASE(OptionRow&, int, int, int) {
  settings.end_on_blank = editor_options.end_phrase_space != 0;
  write_flag("END", settings.end_on_blank);
  return 0;
}
// Files not loaded yet need nothing here, as the first load asks main_phrase_file for the name.
// Loaded ones are replaced when their first tracked path no longer equals it.
int setopt_PHRASEFILE(OptionRow&, int, int, int) {
  if (phrase_files.loaded) refresh_phrase_files();
  return 0;
}

}  // namespace

// These two are called without a null check, so a front end has to replace them with a function,
// not clear them. phrase_setup_box is tested before its call.
int (*phrase_key_box)(const PhraseBoxPlace&, const std::string&, bool, std::string&) = ask_key_on_message_line;
int (*phrase_choice_list)(const std::vector<std::string>&) = ask_choice_on_message_line;
int (*phrase_setup_box)(PhraseSettings&) = nullptr;

// Index 8 gives '9', 9 gives '0', 10 gives 'A' and 35 gives 'Z', so the labels stay digits and
// letters for lists of up to 36 items.
std::string phrase_choice_label(int index) {
  char key = index < 9 ? static_cast<char>('1' + index) : index == 9 ? '0' : static_cast<char>('A' + index - 10);
  return std::string(1, key) + "> ";
}

// The reference is to the live settings: a change through it counts at once, but is not written to
// the INI here.
PhraseSettings& phrase_settings() {
  if (!settings_read) read_settings();
  return settings;
}

void save_phrase_settings() {
  main_ini_write("PHRASE", "NUM", std::to_string(settings.num));
  main_ini_write("PHRASE", "DATE", std::to_string(settings.date));
  main_ini_write("PHRASE", "TIME", std::to_string(settings.time));
  write_flag("CASE", settings.match_case);
  write_flag("END", settings.end_on_blank);
  write_flag("MULTI", settings.multi);
}

// Has to run before a lookup. The INI is read once, until free_phrase_buffers clears the flag,
// while the files are checked on every call.
void refresh_phrase_files() {
  if (!buffers_ready) {
    read_settings();
    buffers_ready = true;
  }
  reload_phrase_files_if_changed();
}

int cmd_phrasedialog(const char*, int) { return phrase_command(false); }
int cmd_phrases(const char*, int) { return phrase_command(true); }

int cmd_getphrase(const char*, int) {
  const std::string key = key_of_command();
  if (key.empty()) return 0;
  refresh_phrase_files();
  const int found = expand_phrase(key);
  // The result goes to found and %String; nothing is typed into the document.
  command_results.found = found == 1 || (found >= 2 && choose_item(key, true)) ? 1 : 0;
  return 0;
}

// Both flags are cleared along with the data, so the next use reads the INI and the phrase files
// afresh.
void free_phrase_buffers() {
  phrase_files = PhraseFiles{};
  buffers_ready = false;
  settings_read = false;
  settings = PhraseSettings{};
}

void init_phrase_input() {
  free_phrase_buffers();
  set_option_handler("PHRASEDIGIT", setopt_PHRASEDIGIT);
  set_option_handler("PHRASECASE", setopt_PHRASECASE);
  set_option_handler("ENDPHRASE", setopt_ENDPHRASE);
  set_option_handler("PHRASEFILE", setopt_PHRASEFILE);
}
