// Expanding a key into %String: a phrase of the phrase files (one item, a
// chosen item, or a choice to make), a choice menu, or a number, amount,
// date, time or full-width text.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "editor/command/big5_strings.h"
#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/command/variables.h"
#include "editor/document/chinese_numerals.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/typing_basics.h"
#include "editor/links/document_links.h"
#include "editor/phrase/phrase.h"
#include "editor/phrase/phrase_files.h"

namespace {

constexpr int MSG_NOTHING_TO_CONVERT = 153;
constexpr int MSG_MENU_ENDING = 138;
constexpr std::size_t MENU_ITEM_BUFFER = 256;
constexpr std::size_t MACRO_LIMIT = 4096;

// The items of the last expansion. The reference phrase_items gives out shows new contents after
// the next expand_phrase, so a choice has to be made before that.
std::vector<std::string> items;
// The text of the entry looked up last (the phrase key buffer).
std::string last_entry_text;

std::string trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// A trailing blank and digit choose an item: "addr 2" is the second one.
int take_choice_number(std::string& text) {
  if (text.size() < 3 || !std::isdigit(static_cast<unsigned char>(text.back())) || text[text.size() - 2] != ' ')
    return -1;
  const int digit = text.back() - '0';
  text.pop_back();
  text = trim(text);
  return digit == 0 ? 9 : digit - 1;
}

// Hint texts run as macro text: any byte that could end the hint or start
// a command or a reference becomes a blank (Big5 characters stay whole).
std::string hint_safe(const std::string& text) {
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    // A Big5 second byte may have the value of '[' or ']', so a pair is copied unchecked. A high
    // byte at the very end has no partner and becomes a blank below.
    if (c >= 0x80 && k + 1 < text.size()) {
      out += text.substr(k++, 2);
    } else if (c < 0x20 || c == '[' || c == ']' || c == '"' || c == '%' || c == '\'' || c >= 0x80) {
      out += ' ';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A choice menu: the items go to %@cf1 .. %@cf10 and a hint (defined as the
// macro cf12 and run) shows them; %String gets the chosen one.
int run_phrase_menu(int entry, int choice) {
  std::vector<std::string> menu;
  split_phrase_items(last_entry_text, menu, 10);
  std::string hint;
  // A "*" right after the key's ")" means that the line below the entry is the hint; otherwise one
  // is built from the numbered items.
  if (phrase_char_after_key(entry) == '*') {
    hint = phrase_line_after_entry(entry);
  } else {
    hint = "C-F";
    for (std::size_t n = 0; n < menu.size(); ++n) {
      std::string one = std::to_string(n + 1) + ":" + menu[n] + " ";
      if (one.size() >= MENU_ITEM_BUFFER) one.resize(MENU_ITEM_BUFFER - 1);  // the work buffer's size
      hint += one;
    }
  }
  for (std::size_t n = 0; n < menu.size(); ++n)
    set_user_variable_text("@cf" + std::to_string(n + 1), menu[n]);
  std::string macro = "[def cf12=[hint " + hint_safe(hint);
  const char* ending = message_file_text(MSG_MENU_ENDING);
  const std::string end = ending && *ending ? ending : "]]";
  if (macro.size() + end.size() > MACRO_LIMIT) macro.resize(MACRO_LIMIT - end.size());
  macro += end;
  // Two brackets are needed, one to close the hint and one to close the def around it, so they are
  // added when the message's ending lacks them.
  if (macro.compare(macro.size() - 2, 2, "]]") != 0) macro += "]]";
  run_macro_quietly(macro.c_str());
  run_macro_quietly("[cf12]");
  // The menu is set up before the choice is looked at, so it is shown either way. Without a usable
  // choice %String is "NULL", and the 0 keeps the callers from typing that word.
  if (choice >= 0 && choice < static_cast<int>(menu.size())) {
    command_results.string_value = menu[static_cast<std::size_t>(choice)];
    return 1;
  }
  command_results.string_value = "NULL";
  return 0;
}

bool numeric(const std::string& s) { return is_numeric_text(s.c_str(), -1) != 0; }

int not_found() {
  set_pending_message(MSG_NOTHING_TO_CONVERT);
  return 0;
}

}  // namespace

const std::vector<std::string>& phrase_items() { return items; }

// Phrase files come first, and the conversions are tried when no entry matches. The choice number
// is taken off before the lookup, so "addr 2" searches for "addr".
int expand_phrase(const std::string& given) {
  commit_current_line();
  command_results.string_value.clear();
  std::string text = trim(given);
  const int choice = take_choice_number(text);
  items.clear();
  // phrase_key_hash ends a bare key at its first blank, so a key with blanks is put in brackets:
  // "new york" is looked up as "(new york)".
  const std::string query = text.find(' ') != std::string::npos ? "(" + text + ")" : text;
  const bool match_case = phrase_settings().match_case;
  int entry = find_phrase_entry(query, match_case);
  if (entry >= 0) {
    last_entry_text = phrase_entry_text(entry);
    if (!text.empty() && text[0] == '*' && phrase_entry_key(phrase_files.index[static_cast<std::size_t>(entry)].position)[0] == '*')
      return run_phrase_menu(entry, choice);
    // Entries with the same key are pooled in file order: (a) <x,y> and a later (a) <z> give x, y
    // and z, and choice 2 picks z.
    for (int e = entry; e >= 0 && items.size() < PHRASE_ITEM_LIMIT; e = next_phrase_entry(e, match_case))
      split_phrase_items(phrase_entry_text(e), items, PHRASE_ITEM_LIMIT);
    // A lone item is taken whatever the choice number. An entry with an empty text also lands
    // here, since splitting it gives one empty item.
    if (items.size() == 1) {
      command_results.string_value = items[0];
      return 1;
    }
    if (choice >= 0 && choice < static_cast<int>(items.size())) {
      command_results.string_value = items[static_cast<std::size_t>(choice)];
      return 1;
    }
    // At least 2 here. A choice number beyond the list also ends up here, so the user is asked
    // instead.
    return static_cast<int>(items.size());
  }
  if (current_document) reload_current_line();
  if (text.empty()) return not_found();
  const std::string rest = text.substr(1);
  const PhraseSettings& s = phrase_settings();
  switch (text[0]) {
    case '$':
      if (numeric(rest)) return append_chinese_amount(rest) ? 1 : not_found();
      break;
    case '@':
      if (numeric(rest)) {
        append_fullwidth_digits(rest.c_str());
        return 1;
      }
      break;
    case '`':
      if (numeric(rest)) {
        append_chinese_numeral(rest.c_str());
        return 1;
      }
      break;
    // Unlike the prefixes above, "~" takes text that is not numeric as well.
    case '~':
      to_fullwidth_text(rest);
      return 1;
    default: break;
  }
  if (std::isdigit(static_cast<unsigned char>(text[0]))) {
    const bool time = text.find(':') != std::string::npos;
    // The settings count from 1 and the forms from 0. A typed choice number overrides the setting:
    // a date followed by " 4" gives choice 3, the digit characters.
    const int form = choice >= 0 ? choice : (time ? s.time : s.date) - 1;
    // Here 0 means converted, the reverse of append_chinese_amount. On failure %String is emptied,
    // so that the number conversion below starts clean.
    if (append_date_or_time(text, form) == 0) return 1;
    command_results.string_value.clear();
  }
  if (!numeric(text)) return not_found();
  switch (s.num) {
    case 1: append_chinese_numeral(text.c_str()); return 1;
    case 2: append_fullwidth_digits(text.c_str()); return 1;
    case 3: return append_chinese_amount(text) ? 1 : not_found();
    // Reached with num 4, where a plain number is left unconverted and reported as not found.
    default: return not_found();
  }
}

void type_phrase_text(const std::string& text) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    // Both bytes of a Big5 character go in together. Control bytes below 0x20 are dropped, and an
    // error stops the typing with the earlier characters already in place.
    if (c >= 0x80 && k + 1 < text.size()) {
      type_big5_pair(c, static_cast<unsigned char>(text[k + 1]));
      ++k;
    } else if (c >= 0x20) {
      type_character(c, 0);
    }
    if (error_number != 0) return;
  }
}
