#pragma once
// The phrase dictionary (words of 2 to 10 characters, grouped by first
// character) and the correction list of common wrong words.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orthel {

constexpr int kMaxClassPhrases = 351;

int load_phrase_index();  // 0 or an error code
void free_phrase_index();
bool phrase_loaded();

// phrase.dct stays on disk; mapped while the phrase tables are locked.
int open_phrase_groups();
void close_phrase_groups();

// Byte length (4..20) of the longest phrase that the avail bytes of text
// begin with, 0 when none, -1 when the first character has no index or the
// group cannot be read.
int lookup_phrase(const std::uint8_t* text, std::size_t avail);

// phrase.db -> phrase.dct and phrase.idx; 0 or an error code.
int build_phrase_dictionary();

// SUGEST.DIC: loads the corrections (a missing file means none); warns -506
// for each malformed line.
void load_suggestions();
void free_suggestions();
// Byte length of the wrong word that text begins with (0 when none); its
// correction goes to *correction when given.
int find_wrong_word(const std::uint8_t* text, std::size_t avail, std::string* correction = nullptr);

}  // namespace orthel
