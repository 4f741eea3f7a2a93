#pragma once
// The windows of phrase input, installed by the front end: the key box
// QX_PHRASE (placed under the cursor), the choice list QX_PHRASE_SELECT and
// the settings QX_PHRASE_SETUP. Unset (no window), the key box and the
// choice list ask on the message line and the settings dialog does not
// open.
#include <string>
#include <vector>

#include "editor/phrase/phrase.h"

// Where the cursor's cell is, for placing the key box: the window row and
// column (0-based) of the cursor, or of the command line's cursor.
struct PhraseBoxPlace {
  int row = 0;
  int column = 0;
};

// The key box: 0 with the key entered, 1 for the settings (or OK with an
// empty box), -1 cancelled. initial: a one-line mark's text.
extern int (*phrase_key_box)(const PhraseBoxPlace& place, const std::string& initial, bool end_on_blank,
                             std::string& key);
// The choice list: the chosen item's index, or -1 cancelled.
extern int (*phrase_choice_list)(const std::vector<std::string>& items);
// The settings: 1 OK (settings changed), 3 edit the user's phrases, 4 import
// an ETen phrase file, -1 cancelled.
extern int (*phrase_setup_box)(PhraseSettings& settings);

// The labels of the choice list: "1> " .. "9> ", "0> ", then "A> " .. "Z> ".
std::string phrase_choice_label(int index);
