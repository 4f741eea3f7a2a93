#pragma once
// The English word list: common words wholly in memory, all other words on
// disk in blocks of 64 with an index of the blocks.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orthel {

constexpr int kMaxCommonWords = 32767;
constexpr int kMaxCommonBytes = 65535;
constexpr int kMaxWordBytes = 255;

int load_english_table();  // 0 or an error code
void free_english_table();
bool english_loaded();
std::size_t english_block_count();  // records of the block index

// english.dct stays on disk; mapped while the English table is locked.
int open_english_words();
void close_english_words();

// The length of word when listed, else -1.
int lookup_english_word(std::string_view word);
// 0 to 3 candidate base forms, cut from the word as given.
std::vector<std::string> stem_english_word(std::string_view word);
// lookup_english_word on the word, then on each candidate; the length of
// the word as given, else -1.
int lookup_english_stemmed(std::string_view word);

// english.com + english.odb -> english.dct; 0 or an error code.
int build_english_dictionary();

}  // namespace orthel
