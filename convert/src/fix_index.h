#pragma once
// Fix lists, their index files and the fix pass. Each side fixes the output
// of one table direction: the Big5 side (b5fix.dat) after GB -> Big5, the GB
// side (GBfix.dat) after Big5 -> GB; STfix.dat (regional terms) joins both
// when EnableSTfix is on.
#include "convert/src/code_tables.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tranzel {

enum class Side { Big5, Gb };

// The file names and numbers of one side.
struct SideInfo {
  const char* list;        // "b5fix.dat"
  const char* sources;     // "b5_1.ndx"
  const char* targets;     // "b5_2.ndx"
  const char* keys;        // "key1.ndx"
  const char* age_key;     // "Ageb5fix"
  const char* missing;     // "B5fix.dat not found!"
  unsigned first_code;     // 0xA140
  unsigned last_code;      // 0xF9FE
  int slot_count;          // 22,848
};
const SideInfo& side_info(Side side);

class FixIndex {
 public:
  explicit FixIndex(Side side);

  Side side() const { return side_; }
  void clear();
  std::size_t size() const { return sources_.size(); }
  const std::vector<std::string>& sources() const { return sources_; }
  const std::vector<std::string>& targets() const { return targets_; }

  // The slot of the character that opens text (-1: none on this side).
  int slot_of(std::string_view text) const;

  // Takes rows in index order (the rows of one first character together,
  // among sources that begin one another the longer first) and fills the
  // slots. Rows whose source is empty or has no slot are kept but never match.
  void set_rows(std::vector<std::string> sources, std::vector<std::string> targets);

  // A slot as the key file stores it; first = -1 when empty.
  struct Range {
    std::int32_t first = -1, last = -1;
  };
  const std::vector<Range>& slots() const { return slots_; }

  // Loads an index saved before; false (and the index empty) when the files
  // do not fit together.
  bool load(std::string_view key_file, std::string_view source_file, std::string_view target_file);

  // The fix pass: text -> out (appended), each position trying the rows of
  // its first character, longest first; targets are not scanned again.
  void apply(std::string_view text, std::string& out) const;

 private:
  // Builds the lookup that the fix pass uses: within a slot, the rows of
  // each second character, and the rows of the one character alone, each in
  // index order.
  void build_lookup();

  Side side_;
  const SideInfo* info_;
  std::vector<std::string> sources_, targets_;
  std::vector<Range> slots_;

  struct Group {
    std::uint32_t second;            // the code of the source's second character
    std::uint32_t begin, end;        // into rows_
  };
  struct SlotLookup {
    std::uint32_t groups_begin = 0, groups_end = 0;    // into groups_
    std::uint32_t singles_begin = 0, singles_end = 0;  // into rows_
  };
  std::vector<SlotLookup> lookup_;
  // Filters that let the fix pass copy most characters after one look: a
  // bit for each hashed pair of first and second character that begins a
  // row of two or more characters, and a bit for each character that is a
  // whole source by itself.
  std::vector<std::uint64_t> pair_bits_;
  std::vector<std::uint64_t> single_bits_;
  std::vector<std::uint64_t> first_bits_;  // characters that begin any row
  std::vector<Group> groups_;
  std::vector<std::int32_t> rows_;
};

// One parsed fix row.
struct FixRow {
  std::string source, target;
};

// Rows of a fix-list file's lines (layout and title lines already dropped).
// A line of one field has an empty target (it deletes its source); empty
// lines and lines of more than two fields are broken and left out.
std::vector<FixRow> parse_fix_rows(const std::vector<std::string>& lines);

// Sorts rows into index order: by source, descending byte order, so every
// first character's rows lie together and a source comes before each of
// its prefixes; rows with equal sources keep their order (the first wins).
void sort_into_index_order(std::vector<FixRow>& rows);

// STfix rows (mainland term, Taiwan term) in Big5 -> GB-side rows (Taiwan
// term, mainland term) in GB by the table pass. Lines without exactly two
// fields or with an empty Taiwan term are dropped.
std::vector<std::string> PrepareSTfixForGB(const std::vector<std::string>& lines,
                                           const CodeTables& tables);

// A file's last-write time as a packed DOS date and time; -1 when missing.
std::int32_t file_age(const std::string& path);

}  // namespace tranzel
