#pragma once
// Corpus pair statistics: the character-pair scores the engine judges a
// lone character by, and the files they are built from.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orthel {

constexpr std::size_t kCorpusMapBytes = 5406u * 5406u * 2u;  // 58,449,672

// Loads corpus.row, corpus.idx and wordfreq.dct; 0 or an error code.
int load_corpus_tables();
void free_corpus_tables();
bool corpus_loaded();

// corpus.dct stays on disk; it is mapped while the corpus tables are locked.
int open_corpus_rows();
void close_corpus_rows();

// Score 0..63 of the pair (a, b) of Big5 codes; 0 when either has no index.
int lookup_pair_score(std::uint16_t a, std::uint16_t b);
// 0..255, or -1 for a character without index.
int char_frequency(std::uint16_t c);

// Training: corpus.map is mapped for writing while a build trains.
int open_corpus_map();
void close_corpus_map();
void count_corpus_pair(std::uint16_t a, std::uint16_t b);

// corpus.map -> corpus.db and wordfreq.dct; corpus.db -> corpus.row,
// corpus.idx and corpus.dct. 0 or an error code.
int build_corpus_scores();
int compress_corpus_rows();

// The row code of one row whose scores are in column order.
std::vector<std::uint8_t> compress_row(const std::uint8_t* scores, std::size_t count);
// The score at column position place of a compressed row of avail bytes.
int decode_row_score(const std::uint8_t* row, std::size_t avail, int place);

}  // namespace orthel

namespace orthel {
// Writes corpus.row, corpus.idx, corpus.dct and wordfreq.dct of a corpus
// without any pair, so that the library can start before its first
// training run. 0 or an error code.
int write_empty_corpus();
}  // namespace orthel
