/*
 * Runs the commands around proofreading and answers the variables that go with them. The commands
 * load the checker first and return 0 whatever happens, so a caller cannot tell success from the
 * result. Adding a word goes from choosing a list, through checks of length and duplicates, to one
 * more line in the list's file. A correction found while reading %Sugest is kept in a shared
 * string, and the menu command has nothing to offer until that has happened. init_proofreading
 * empties the shared state and binds the variables.
 */
#include "editor/proof/proof_commands.h"

#include <filesystem>

#include "editor/command/arguments.h"
#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/marks.h"
#include "editor/document/proof_marks.h"
#include "editor/core/host.h"
#include "editor/proof/speller_binding.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"

namespace fs = std::filesystem;

int (*show_spell_setup_dialog)() = nullptr;
int (*show_sugest_dialog)(std::string& wrong, std::string& right) = nullptr;

namespace {

constexpr std::size_t WORD_LIMIT = 128;
// The longest word a user list can hold: a longer one would make the whole
// list fail to load.
constexpr std::size_t LIST_WORD_LIMIT = 31;
constexpr std::size_t SUGGESTION_LIMIT = 19;

std::string suggestion;  // the correction the last %Sugest found

std::string big5(const char* utf8) { return platform::utf8_to_big5(utf8); }
void box(const char* utf8) { editor_host().message_box_ok(big5(utf8), "Scrivane"); }

std::string trimmed(std::string text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// The text of a one-line mark (at most n bytes), the mark then removed;
// empty without one.
std::string take_marked_text(std::size_t n) {
  std::string text;
  if (copy_marked_text(text, static_cast<int>(n)) < 0) return {};
  cmd_unmark(nullptr, -1);
  return text;
}

void already_known() {
  cmd_message(big5("這個詞原來就在詞庫中了").c_str(), -1);
  editor_host().play_sound("OHOH.WAV");
}

// Measures from the cursor to the end of the line. The copy ends the text at line_length, so the
// checker sees nothing behind it; a cursor at or past the end gives 0.
void get_word_len(SystemVariable& r) {
  const int c = current_document ? current_document->cursor_column : 0;
  r.number = c < line_length ? speller_word_length_of(std::string(line_buffer + c, static_cast<std::size_t>(line_length - c)).c_str()) : 0;
}

// Looks for a live mark under the cursor and asks the checker to correct the text from the mark's
// start. The early break needs the marks in order of line. A mark at column 4 of length 4 covers
// columns 4 to 7. Without a correction the variable reads "NULL".
void get_sugest(SystemVariable& r) {
  r.text = "NULL";
  Document* doc = current_document;
  if (!doc || !is_proofing_document()) return;
  const int line = doc->current_line, c = doc->cursor_column;
  for (const ProofMark& p : proof_state.marks) {
    if (p.line > line) break;
    if (p.line != line || p.kind == PROOF_DEAD || c < p.column || c > p.column + p.length - 1) continue;
    if (p.column >= line_length) break;
    std::string correction;
    const std::string text(line_buffer + p.column, static_cast<std::size_t>(line_length - p.column));
    if (speller_suggestion(text.c_str(), correction) == 0) {
      suggestion.clear();
      break;
    }
    suggestion = correction;
    // Reading the variable also moves the cursor, to the first column of the marked word.
    goto_column(p.column);
    r.text = correction;
    return;
  }
}

}  // namespace

const std::string& suggestion_buffer() { return suggestion; }

int cmd_proof_addword(const char*, int length) {
  if (load_speller() != 0) return 0;
  while (selected_user_list().empty()) {
    if (!editor_host().ask_yes_no(big5("沒有選擇分類詞庫，是否要設定？"), big5("分類詞庫"))) return 0;
    // Without a settings dialog nobody can choose a list: asking again would not help.
    if (!show_spell_setup_dialog) return 0;
    cmd_proof_setup(nullptr, -1);
  }
  std::string word;
  if (length < 0 || argument_count() < 2) {
    word = take_marked_text(WORD_LIMIT);
  } else if (const char* given = argument_text(1)) {
    // The cut at 128 is well above the 31 bytes a list allows, so a 40-byte word arrives whole and
    // is refused below instead of being stored shortened.
    word = std::string(given).substr(0, WORD_LIMIT);
  }
  word = trimmed(word);
  if (word.empty()) {
    box("請先標示要建入的字詞");
    return 0;
  }
  // A first byte with the high bit set starts a two-byte Big5 character, so two bytes are a single
  // character and are refused; four bytes pass, and so does a single ASCII letter.
  if ((static_cast<unsigned char>(word[0]) & 0x80) && word.size() <= 2) {
    box("中文字詞至少必須兩個字");
    return 0;
  }
  if (word.size() > LIST_WORD_LIMIT) {
    box("字詞太長，最多 31 個位元組");
    return 0;
  }
  // The search gives the length it matched, so only a match as long as the word means that the
  // word itself is known, not just its beginning.
  if (speller_search_word(word.c_str()) == static_cast<int>(word.size())) {
    already_known();
    return 0;
  }
  const std::string& list = selected_user_list();
  std::error_code ec;
  fs::create_directories(fs::path(list).parent_path(), ec);
  bool present = false;
  // present lives outside the callback so that a duplicate gets its own message and not the one
  // for a failed write. Dropping the '\r' lets lists with either kind of line end be compared.
  const bool written = platform::update_file_atomically(list, [&](std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && !present) {
      std::size_t end = bytes.find('\n', at);
      if (end == std::string::npos) end = bytes.size();
      std::string line = bytes.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      present = line == word;
      at = end + 1;
    }
    if (present) return false;
    // Without this a list ending in "abc" and no line end would turn the new word "def" into
    // "abcdef".
    if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
    bytes += word + "\n";
    return true;
  });
  if (present) already_known();
  else if (!written) box("無法寫入分類詞庫");
  else cmd_message(big5("已建入").c_str(), -1);
  return 0;
}

int cmd_proof_setup(const char*, int) {
  if (load_speller() != 0) return 0;
  if (show_spell_setup_dialog) show_spell_setup_dialog();
  return 0;
}

// Only collects the texts and hands them to the dialog. With one argument, or with marked text,
// right stays empty for the user to fill in.
int cmd_proof_addsugest(const char*, int length) {
  if (load_speller() != 0) return 0;
  std::string wrong, right;
  const int words = length < 0 ? 1 : argument_count();
  if (words >= 2) {
    if (const char* w = argument_text(1)) wrong = w;
    if (words >= 3)
      if (const char* r = argument_text(2)) right = r;
  } else {
    wrong = take_marked_text(SUGGESTION_LIMIT);
  }
  wrong = wrong.substr(0, SUGGESTION_LIMIT);
  right = right.substr(0, SUGGESTION_LIMIT);
  if (show_sugest_dialog) show_sugest_dialog(wrong, right);
  return 0;
}

int cmd_proof_sugestmenu(const char*, int) {
  if (load_speller() != 0 || suggestion.empty()) return 0;
  // The item runs the user's macro by its fixed name; the correction is
  // only the item's text, never part of a command.
  if (editor_host().popup_menu_at_caret({suggestion}) == 0) run_macro("[GetSugestWord]");
  return 0;
}

void register_proof_command_variables() {
  suggestion.clear();
  set_system_variable_getter("WordLen", get_word_len);
  set_system_variable_getter("Sugest", get_sugest);
}

namespace {

void get_in_proofer(SystemVariable& r) { r.number = is_proofing_document(); }

}  // namespace

void init_proofreading() {
  free_proof_marks();
  proof_state = ProofState{};
  // [mark word] runs often and has a meaning without the checker: it asks quietly.
  speller_word_length_hook = [](const char* text) { return load_speller(true) == 0 ? speller_word_length_of(text) : 0; };
  set_system_variable_getter("InProofer", get_in_proofer);
  register_proof_command_variables();
}
