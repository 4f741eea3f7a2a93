#pragma once
// Phrase input: a short key typed becomes a longer text. The keys and
// texts live in phrase files (PHRASE.DAT and the files it includes), which
// are loaded, indexed and reloaded when they change on disk; a key that is
// no phrase may be a number, amount, date, time or text to write out in
// Chinese forms. [phrase], [phrases] and [phrasedialog] type the result,
// [getphrase] leaves it in %String.
#include <cstdint>
#include <string>
#include <vector>

// The settings of the main INI's section "PHRASE".
struct PhraseSettings {
  int num = 1;      // 1 numeral, 2 digit characters, 3 amount, 4 not converted
  int date = 1;     // 1-3
  int time = 1;     // 1-3
  bool match_case = false;
  bool end_on_blank = false;
  bool multi = false;
};

int cmd_phrasedialog(const char* text, int length);
int cmd_phrases(const char* text, int length);
int cmd_getphrase(const char* text, int length);

// Loads the phrase files on first use (reading the settings too) and again
// when one of the tracked files was written since.
void refresh_phrase_files();
// Start state: nothing loaded; the set options PHRASEDIGIT, PHRASECASE,
// ENDPHRASE and PHRASEFILE installed.
void init_phrase_input();
void free_phrase_buffers();

// The expansion of a key into %String: 1 done, 0 nothing matched (notice
// 153 pending), or the number of items (2 or more) to choose from, which
// are then in phrase_items().
int expand_phrase(const std::string& text);
const std::vector<std::string>& phrase_items();
PhraseSettings& phrase_settings();
// Writes the settings into the main INI.
void save_phrase_settings();

// The converters behind the expansion, appending to %String (amount:
// replacing it). Each returns 1 when it wrote the text.
int append_chinese_amount(const std::string& text);
// form 0 digits, 1 full-width digits, 2 Chinese numerals, 3 digit
// characters. 0 when converted, 1 when the text is no date or time.
int append_date_or_time(const std::string& text, int form);
void to_fullwidth_text(const std::string& text);

// Types text at the cursor byte for byte: nothing in it can run.
void type_phrase_text(const std::string& text);
