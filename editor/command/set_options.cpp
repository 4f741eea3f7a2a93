/*
 * Carries out [set name value] and reads lock and held keys for system variables. cmd_set stores
 * the value in its option row, then apply_set_option turns the text into a state and a number,
 * lets apply_own_case change editor_options, and passes an accepted value on to the handler found
 * for that name. A row whose name starts in lower case is only stored while no document is open;
 * apply_deferred_options applies it later. The helpers read the value through current_arguments
 * and option_word_count, so both must describe the same command before apply_own_case runs.
 */
#include "editor/command/set_command.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/command/key_table.h"
#include "editor/command/key_codes.h"
#include "editor/core/system_variables.h"
#include "editor/document/document.h"
#include "editor/document/document_ring.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace {

constexpr int ERR_BAD_SET_OPTION = 59;

// Words of the value as apply_set_option sees them: word 2 onwards of the
// frame, the count cut before a ";;" comment.
int option_word_count = 0;

// Counts from the start of the frame, so 2 is the first word of the value and 3 the second. A word
// at or past option_word_count reads as empty, which keeps a trailing comment out of the value.
std::string word(int n) {
  if (!current_arguments || n >= option_word_count || !current_arguments->words[n]) return {};
  return std::string(current_arguments->words[n], static_cast<std::size_t>(current_arguments->lengths[n]));
}

// Only text is raised to upper case, so prefix must be given in capitals.
bool begins_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && upper_option_name(text.substr(0, prefix.size())) == prefix;
}

// An error set further down is more exact and stays; the general one is used only when none is
// pending.
int refuse() {
  if (error_number == 0) error_number = ERR_BAD_SET_OPTION;
  return -1;
}

// The cases that change this subsystem's own state. -1 refuses.
int apply_own_case(const std::string& name, OptionRow& row, int index, int state, int number) {
  EditorOptions& o = editor_options;
  const std::string& v = row.value;
  const std::string first = v.empty() ? std::string() : upper_option_name(v.substr(0, 1));
  // State 255 means neither ON nor OFF: the field then keeps its setting and the command still
  // succeeds. Options that must refuse such a value test for 255 themselves.
  auto on_off = [&](std::int32_t& field) { if (state != 255) field = state; return 0; };
  if (name == "AUTOPOSITION") return on_off(o.auto_position);
  if (name == "AUTOREFLOW") return on_off(o.auto_reflow);
  if (name == "AUTOSAVE") {
    const std::int32_t ticks = parse_autosave_interval(v.c_str());
    if (ticks < 0) {
      // A value without minutes: "off" switches auto-save off; anything
      // else is refused rather than read as "save at every tick".
      if (state != 0) return -1;
      o.autosave_ticks = 0;
      return 0;
    }
    o.autosave_ticks = ticks;
    std::string folder;
    // Four words mean a folder follows the interval: "set", the name, the interval, the folder.
    if (option_word_count == 4) {
      const std::string w = word(3);
      folder = upper_option_name(w) == "LOCAL" ? platform::name_from_system(std::filesystem::current_path().string()) : w;
    } else {
      // The program folder may be read-only and is shared: the copies go
      // to the user's own settings folder.
      folder = platform::name_from_system(platform::settings_folder().string());
    }
    // A trailing slash is dropped before the name is added: "/home/me/" gives "/home/me/AUTOSAVE".
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    o.autosave_folder = folder + "/AUTOSAVE";
    return 0;
  }
  if (name == "SOUND") return state == 255 ? -1 : on_off(o.sound);
  if (name == "BLANKCOMPRESS") {
    if (upper_option_name(v).rfind("NULL", 0) == 0) o.blank_compress = 2;
    else on_off(o.blank_compress);
    return 0;
  }
  if (name == "CAPSLOCK" || name == "NUMLOCK" || name == "SCROLLLOCK") {
    setopt_CAPSLOCK(name[0], state);
    return 0;
  }
  if (name == "COLOR") return option_word_count == 5 ? 0 : -1;
  if (name == "CURSORTOGGLE") return on_off(o.cursor_toggle);
  if (name == "ENDPHRASE") {
    const std::string u = upper_option_name(v);
    // Comparing only u.size() characters accepts any leading part of the word, so "s" and "spa"
    // both mean SPACE. "spaces" is longer than the word and is refused, as is an empty value.
    if (!u.empty() && std::string("SPACE").compare(0, u.size(), u) == 0) o.end_phrase_space = 1;
    else if (!u.empty() && std::string("ENTER").compare(0, u.size(), u) == 0) o.end_phrase_space = 0;
    else return -1;
    return 0;
  }
  if (name == "FIXLEN") { o.fix_length = std::atoi(v.c_str()); return 0; }
  if (name == "HSCROLL") return on_off(o.hscroll);
  if (name == "KEYBOARD") return setopt_KEYBOARD(first.empty() ? 0 : first[0]);
  if (name == "LANGUAGE") {
    if (first != "C" && first != "E") return -1;
    command_results.language = first;
    load_message_file(first[0]);
    return 0;
  }
  if (name == "LIGHTBAR") return on_off(o.light_bar);
  if (name == "MOUSE") return on_off(o.mouse);
  // Two to six words after the name. Only their number is checked here; the text itself stays in
  // the row.
  if (name == "PAIRCOLOR") return option_word_count >= 4 && option_word_count <= 8 ? 0 : -1;
  if (name == "PHRASECASE") { o.phrase_case = first == "E"; return 0; }
  if (name == "PRINTER") {
    const int n = std::atoi(v.c_str());
    // A number above 1 is stored one lower, so "3" gives 2. ON gives 1 and OFF gives 0, because
    // atoi reads both as 0; other text keeps the present setting.
    o.printer = n > 1 ? n - 1 : (state == 255 ? o.printer : state);
    return 0;
  }
  if (name == "PROTECTWORD") { o.protected_word = 1; return 0; }
  if (name == "SAVEWITHOUTCR") return on_off(o.save_without_cr);
  if (name == "TABEXPAND") return on_off(o.tab_expand);
  if (name == "TIMER") {
    if (state != 255) o.timer = state;
    else o.timer = std::atoi(v.c_str());
    return 0;
  }
  if (name == "TYPING") {
    o.vertical_typing = first == "V";
    return 0;
  }
  if (name == "PROTECTDRIVE") {
    if (v.empty()) return -1;
    // Drive letters mean nothing here; a folder is what can be protected.
    if (v[0] == '/') {
      // Folders and drives add up over several commands; nothing here takes one out again.
      o.protected_folders.push_back(v);
      return 0;
    }
    const char from = static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
    // A range has its second letter at position 4: "C:..F" adds C, D, E and F. With the letters
    // the wrong way round the loop adds nothing.
    if (v.size() >= 5 && v[2] == '.' && v[3] == '.') {
      const char to = static_cast<char>(std::toupper(static_cast<unsigned char>(v[4])));
      for (char c = from; c <= to && c >= 'A' && c <= 'Z'; ++c) o.protected_drives += c;
    } else {
      o.protected_drives += from;
    }
    return 0;
  }
  if (name == "^USERHINT") {
    // Hints are numbered from 1 and stored from 0, so index 10 fills user_hints[9]. The index
    // comes from find_option_row by way of cmd_set.
    if (index < 1 || index > 10) return -1;
    o.user_hints[index - 1] = v;
    return 0;
  }
  if (name == "TEXTFILE") {
    // The new list replaces the old one. Empty parts are skipped, so ".c;;.h" gives two entries,
    // and parts after the fiftieth entry are dropped.
    o.text_files.clear();
    std::size_t start = 0;
    while (start <= v.size() && o.text_files.size() < 50) {
      const std::size_t semi = v.find(';', start);
      const std::string part = v.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
      if (!part.empty()) o.text_files.push_back(part);
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    return 0;
  }
  if (name == "ENTRY") {
    if (state == 0) { o.entry_fields = 0; return 0; }
    if (state == 1) { o.entry_fields = 1; return 0; }
    return option_word_count >= 4 ? 0 : -1;
  }
  if (name == "FONT") { o.font_face = v; return 0; }
  if (name == "PHRASEDIGIT") {
    // The stored value runs from 1 to 4. Digit "3" arrives as number 2 and is stored as 3; OFF
    // gives the same 4 as digit "4". ON and OFF are tested first because number is 0 for both.
    if (state == 0) o.phrase_digit = 4;
    else if (state == 1) o.phrase_digit = 1;
    else if (number >= 0 && number <= 3) o.phrase_digit = number + 1;
    else return -1;
    return 0;
  }
  if (name == "IGNOREEOF") return on_off(o.ignore_eof);
  if (name == "MARGINQUERY") {
    const std::string u = upper_option_name(v);
    if (u != "ON" && u != "CHANGE" && u != "NOCHANGE") return -1;
    o.margin_query = u == "ON" ? "on" : u == "CHANGE" ? "change" : "nochange";
    return 0;
  }
  // Stored one below the number given: "100" becomes 99.
  if (name == "MAXPASTELEN") { o.max_paste_length = std::atoi(v.c_str()) - 1; return 0; }
  if (name == "DIRDOCNAME") { o.dir_doc_name = v; return 0; }
  if (name == "PLAYPHON") return on_off(o.play_phon);
  if (name == "DIRTY") {
    // Acts on the current document, not on editor_options. Without a document ON and OFF are
    // accepted and change nothing.
    if (current_document && state == 1) current_document->flags |= DOC_MODIFIED;
    else if (current_document && state == 0) current_document->flags &= ~DOC_MODIFIED;
    return state == 255 ? -1 : 0;
  }
  if (name == "CAPTION") { o.caption = v; return 0; }
  // Appends, so repeated commands collect characters instead of replacing them.
  if (name == "REFLOWCHAR") { o.reflow_chars += v; return 0; }
  if (name == "PHRASEFILE") {
    o.phrase_file = platform::is_absolute_path(v)
                        ? v
                        : platform::name_from_system(platform::program_file(platform::name_to_system(v)).string());
    return 0;
  }
  if (name == "AUTOITEM") return on_off(o.auto_item);
  if (name == "AUTOFORM") return on_off(o.auto_form);
  if (name == "TWOFILECOLOR") {
    on_off(o.two_file_color);
    // The name is taken at the moment of the command; switching to another document does not
    // change it. With the option off, or no document, it is emptied.
    o.two_file_name = o.two_file_color && current_document ? current_document->name : std::string();
    return 0;
  }
  if (name == "FTPMSG") {
    const std::string u = upper_option_name(v);
    if (u == "SHOW") o.ftp_messages = 1;
    else if (u == "HIDE") o.ftp_messages = 0;
    else return on_off(o.ftp_messages);
    return 0;
  }
  if (name == "DIRFILETYPE") return on_off(o.dir_file_type);
  if (name == "WORKVIEW") return on_off(o.work_view);
  return 0;  // the value is kept; its owner applies it when it is built
}

}  // namespace

void setopt_CAPSLOCK(char letter, int state) {
  // The slot is the index into lock_keys: 0 for Caps, 1 for Num, 2 for Scroll. Other letters are
  // ignored.
  const int slot = letter == 'C' ? 0 : letter == 'N' ? 1 : letter == 'S' ? 2 : -1;
  if (slot < 0) return;
  // Only state 0 switches the lock off; 255, from a value that is neither ON nor OFF, counts as
  // on.
  editor_options.lock_keys[slot] = state != 0;
  // The editor's own keyboard state: its key translation and %CapsLock,
  // %NumLock and %ScrollLock follow it. The desktop's lock lights are not
  // the editor's to set.
  set_key_toggled(slot == 0 ? VK_CAPITAL : slot == 1 ? VK_NUMLOCK : VK_SCROLL, state != 0);
}

void apply_keyboard_type(int) {}

int setopt_KEYBOARD(char letter) {
  int type;
  // L keeps the type already set. An empty value arrives as letter 0, falls to the default and is
  // refused.
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'F': type = 20; break;
    case 'L': type = editor_options.keyboard_type; break;
    case 'N': type = 15; break;
    case 'S': type = 10; break;
    case 'T': type = 31; break;
    case 'V': type = 25; break;
    default: return -1;
  }
  editor_options.keyboard_type = type;
  apply_keyboard_type(type);
  return 0;
}

int apply_set_option(OptionRow* row, int index) {
  // The row must lie inside option_table itself; a copy of a row is refused.
  if (!row || row < option_table || row >= option_table + OPTION_COUNT) {
    error_number = ERR_BAD_SET_OPTION;
    return -1;
  }
  // An option that was never given a value has nothing to apply, which is no error.
  if (!row->has_value) return 0;
  // During the deferred pass, or with no command running, the current frame does not hold this
  // row's value. The value is then parsed into a frame of its own, with two filler words in front
  // so that it starts at word 2 just as in [set name value].
  const bool own_frame = option_startup_flag || !current_arguments;
  // The frame points into this text, so it lives until the frame is popped.
  const std::string text = own_frame ? "1 1 " + row->value : std::string();
  if (own_frame) {
    if (!push_argument_frame(text.c_str(), static_cast<int>(text.size()), NO_EXPANSION)) return -1;
    option_word_count = current_arguments->count;
  }
  const std::string value = word(2);
  int state = 255, number = 0;
  // Only the beginning is compared, so "ON" followed by more words still counts as ON.
  if (begins_with_ignoring_case(value, "ON")) state = 1;
  else if (begins_with_ignoring_case(value, "OFF")) state = 0;
  else number = (value.empty() ? 0 : static_cast<unsigned char>(value[0])) - '1';
  std::string name = upper_option_name(row->name);
  int result = apply_own_case(name, *row, index, state, number);
  if (result == 0) {
    // The handler runs only after apply_own_case has accepted the value, and may still refuse it
    // with a negative result.
    if (const OptionHandler h = option_handler(name)) result = h(*row, index, state, number);
  }
  // Popped on success and refusal alike, before text goes out of scope.
  if (own_frame) pop_argument_frame();
  return result < 0 ? refuse() : 0;
}

int cmd_set(const char* text, int length) {
  (void)text;
  (void)length;
  ArgumentFrame* f = current_arguments;
  if (!f || f->count < 3) return refuse();
  int count = f->count;
  // The search starts at word 3, so a value that itself begins with ";;" is kept. In [set textfile
  // .c ;; note] the count drops from 5 to 3 and the value is ".c".
  for (int n = 3; n < count && n < ARGUMENT_REST; ++n) {
    if (f->lengths[n] >= 2 && f->words[n][0] == ';' && f->words[n][1] == ';') {
      count = n;
      break;
    }
  }
  // The value is taken as one stretch of the command text, up to the comment or the end, so blanks
  // between its words stay as typed.
  const char* value_end = count < f->count && count < ARGUMENT_REST ? f->words[count] : f->text + f->text_length;
  const char* value_start = f->words[2];
  while (value_end > value_start && (value_end[-1] == ' ' || value_end[-1] == '\t')) --value_end;
  int index = 0;
  OptionRow* row = find_option_row(std::string_view(f->words[1], static_cast<std::size_t>(f->lengths[1])), index);
  if (!row) return refuse();
  // A refused value leaves the row as it was.
  const std::string old_value = row->value;
  const bool had_value = row->has_value;
  // Stored before it is applied, because apply_own_case reads the value from the row.
  row->value.assign(value_start, static_cast<std::size_t>(value_end - value_start));
  row->has_value = true;
  current_option_row = row;
  option_word_count = count;
  int result = 0;
  // Names starting with a capital or "^" apply at once. A lower-case name waits until a document
  // is open; until then the command succeeds and only the row changes.
  if (document_count > 0 || std::isupper(static_cast<unsigned char>(row->name[0])) || row->name[0] == '^')
    result = apply_set_option(row, index);
  if (result < 0) {
    row->value = old_value;
    row->has_value = had_value;
  }
  current_option_row = nullptr;
  return result;
}

void apply_deferred_options() {
  // Makes apply_set_option parse each row's own value instead of the frame of whatever command is
  // running.
  option_startup_flag = true;
  for (int i = 0; i < OPTION_COUNT; ++i) {
    OptionRow& row = option_table[i];
    if (!std::islower(static_cast<unsigned char>(row.name[0]))) continue;
    apply_set_option(&row, 0);
    error_number = 0;  // one bad profile line does not stop the others
    // The capital marks the row as done: a second pass skips it, and cmd_set applies it at once
    // from now on.
    row.name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(row.name[0])));
  }
  option_startup_flag = false;
}

namespace {
// The low bit of a key's state is its toggle, the high bit (0x80) tells whether it is down. During
// playback the variable reads 0, whatever the keyboard's state.
void get_lock(SystemVariable& row, int vk) { row.number = is_playback_active() ? 0 : (keyboard_state[vk] & 0x01); }
void get_caps_lock(SystemVariable& row) { get_lock(row, VK_CAPITAL); }
void get_num_lock(SystemVariable& row) { get_lock(row, VK_NUMLOCK); }
void get_scroll_lock(SystemVariable& row) { get_lock(row, VK_SCROLL); }

// %KeyCtrl and the like: whether the key is held now (a toolbar button
// clicked with Ctrl does something else).
struct HeldKey {
  const char* name;
  int vk;
  int other_vk;  // 0, or a second key that counts as well
};
// Used both to register the variables and to look them up, so a new row here needs no other
// change.
constexpr HeldKey held_keys[] = {
    {"KeyCtrl", VK_CONTROL, 0},     {"KeyShift", VK_SHIFT, 0},       {"KeyAlt", VK_MENU, 0},
    {"KeyCtrlL", VK_LCONTROL, 0},   {"KeyShiftL", VK_LSHIFT, 0},     {"KeyAltL", VK_LMENU, 0},
    {"KeyCtrlR", VK_RCONTROL, 0},   {"KeyShiftR", VK_RSHIFT, 0},     {"KeyAltR", VK_RMENU, 0},
    {"KeyWin", VK_LWIN, VK_RWIN},   {"KeyWinL", VK_LWIN, 0},         {"KeyWinR", VK_RWIN, 0},
    {"KeyApps", VK_APPS, 0}};

// One getter serves every row of held_keys and finds its key by the variable's name. %KeyWin is 1
// when either Windows key is down.
void get_held_key(SystemVariable& row) {
  row.number = 0;
  if (is_playback_active()) return;
  for (const HeldKey& k : held_keys)
    if (std::strcmp(row.name, k.name) == 0)
      row.number = (keyboard_state[k.vk] & 0x80) || (k.other_vk && (keyboard_state[k.other_vk] & 0x80)) ? 1 : 0;
}
}  // namespace

void register_set_option_variables() {
  set_system_variable_getter("CapsLock", get_caps_lock);
  set_system_variable_getter("NumLock", get_num_lock);
  set_system_variable_getter("ScrollLock", get_scroll_lock);
  for (const HeldKey& k : held_keys) set_system_variable_getter(k.name, get_held_key);
  // These take the address of the option field itself, so no getter is needed.
  bind_system_variable("Hscroll", &editor_options.hscroll);
  bind_system_variable("AutoItem", &editor_options.auto_item);
  bind_system_variable("DirFileType", &editor_options.dir_file_type);
}
