#pragma once
// The checking engine: its state, the sentence splitter and tokenizer, the
// scoring, the repeat table and the Check drivers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "checker/orthel.h"
#include "word_list.h"

namespace orthel {

// ---- tokens -------------------------------------------------------------
constexpr int kSentenceBytes = 512;
constexpr int kLongSentence = 471;  // a longer sentence ends at the next blank or Big5 character
constexpr int kMaxTokens = 512;

constexpr std::uint16_t kWidthMask = 0x000F;
constexpr std::uint16_t kKindMask = 0x00F0;
constexpr std::uint16_t kPosStart = 0x0100;
constexpr std::uint16_t kPosEnd = 0x0200;
constexpr std::uint16_t kPosMask = 0x0F00;
constexpr std::uint16_t kFlagged = 0x1000;

enum Kind : std::uint16_t { kNumber = 1, kEnglish = 2, kChinese = 3, kSymbol = 4, kMerged = 5 };

struct Token {
  std::uint16_t off;  // in the sentence buffer
  std::int16_t len;   // bytes
  std::uint16_t flags;
  int kind() const { return (flags & kKindMask) >> 4; }
  void set_kind(int k) { flags = static_cast<std::uint16_t>((flags & ~kKindMask) | (k << 4)); }
  bool flagged() const { return flags & kFlagged; }
};

struct Work {
  std::uint8_t sentence[kSentenceBytes + 1];
  std::int32_t offsets[kSentenceBytes + 2];  // text offset of each buffer byte, and of the end
  int length = 0;
  Token tokens[kMaxTokens];
  int count = 0;
  std::int32_t slots[kMaxTokens + 1];
};

// ---- state ----------------------------------------------------------------
enum Family { kWorkFamily, kRepeatFamily, kPhraseFamily, kCorpusFamily, kEnglishFamily,
              kIgnoreFamily, kUserFamily, kFamilyCount };

struct Engine {
  bool initialised = false;
  bool wide = false;
  bool no_english = false;
  bool training = false;
  bool batch_open = false;
  int options[6] = {0, 1, 1, 16, 27, 40};
  bool held[kFamilyCount] = {};
  WordList ignore{WordList::Kind::Ignore};
  WordList user{WordList::Kind::User};
  // Owned here, so that unloading the library frees every table as
  // ExitBIG5Check does (through the destructors of this state).
  std::unique_ptr<Work> work;
};
Engine& engine();
void reset_options();

// Locks the families for one call; releases on destruction. acquire fails
// (with the family's lock error) when a family is already held.
class TableLocks {
 public:
  TableLocks() = default;
  ~TableLocks() { release(); }
  TableLocks(const TableLocks&) = delete;
  TableLocks& operator=(const TableLocks&) = delete;
  int acquire(Family f);  // 0 or an error code
  void release();

 private:
  bool mine_[kFamilyCount] = {};
};

// True while any family is held (a Check or Search is running).
bool any_table_held();

// ---- life cycle -----------------------------------------------------------
int load_all_tables();  // 0 or an error code; frees what it loaded on failure
void free_all_tables();

// ---- tokenizer --------------------------------------------------------------
// Walks the text and calls process_sentence for each sentence.
void split_sentences(const std::uint8_t* text, std::size_t length);
void tokenize_sentence(Work& w);
void apply_merge_rules(Work& w, int first, int count);

// ---- scoring and reports ------------------------------------------------------
struct ReportSink {
  TokenReportCallback callback = nullptr;
  bool all = false;
  std::int64_t base = 0;          // added to every offset (chunk position in a file)
  const std::uint8_t* text = nullptr;
  std::size_t text_length = 0;
  // Wide mode: UTF-16 units up to wide_pos of text, plus the units of
  // earlier chunks.
  std::size_t wide_pos = 0;
  std::int64_t wide_units = 0;
};
ReportSink& sink();
void process_sentence(Work& w);
void reset_repeat_table();
int count_repeat(const std::uint8_t* word, std::size_t length);  // 1 may report, 0 not
// UTF-16 units of text[0, pos) from the sink's running count.
std::int64_t wide_units_to(std::size_t pos);

// ---- drivers ------------------------------------------------------------------
int check_text(const std::uint8_t* text, std::size_t length, TokenReportCallback cb, bool all);
int check_file(const char* path, TokenReportCallback cb, bool all);
int create_corpus();

}  // namespace orthel
