#pragma once
// The loaded phrase files: all their bytes in one buffer (the main file
// first, each included file after the file that includes it) and an index
// of the entries sorted by key hash.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct PhraseEntry {
  std::size_t position;  // the key's first byte ("(" of a bracketed key)
  std::uint16_t hash;
};

struct PhraseFiles {
  // The first five files loaded and their write times when loaded.
  std::vector<std::filesystem::path> tracked;
  std::vector<std::filesystem::file_time_type> times;
  std::string buffer;
  std::vector<PhraseEntry> index;
  bool loaded = false;
};
extern PhraseFiles phrase_files;

constexpr int PHRASE_KEY_LIMIT = 30;  // a key this long never matches
constexpr int PHRASE_ITEM_LIMIT = 35;
constexpr int PHRASE_INCLUDE_DEPTH = 8;
constexpr int PHRASE_FILE_LIMIT = 64;

// The main phrase file: PHRASEFILE when set, else PHRASE.DAT of the
// settings folder, else of the program folder.
std::filesystem::path main_phrase_file();
void load_phrase_files();
// Reloads when a tracked file changed on disk or the main file is another.
void reload_phrase_files_if_changed();

// The hash of a key: the text after an optional "(" up to ")" (or a blank).
std::uint16_t phrase_key_hash(std::string_view key);
// The key of the entry at a buffer position (without its brackets).
std::string_view phrase_entry_key(std::size_t position);
// The first index entry whose key the query (optionally "(" ... ")") begins
// with; -1 when none.
int find_phrase_entry(std::string_view query, bool match_case);
// The next entry after `at` with the same key; -1 when none.
int next_phrase_entry(int at, bool match_case);
// The text of the entry at index `at`: the list of items (not cut).
std::string phrase_entry_text(int at);
// Items of a text: split at commas, blanks after a comma skipped.
void split_phrase_items(std::string_view text, std::vector<std::string>& items, std::size_t limit);
// The character right after the key's ")" and the line after the entry's.
char phrase_char_after_key(int at);
std::string phrase_line_after_entry(int at);
