#pragma once
// Fix lists, their index files and the fix pass. Each side fixes the output
// of one table direction: the Big5 side (b5fix.dat) after GB -> Big5, the GB
// side (GBfix.dat) after Big5 -> GB; STfix.dat (regional terms) joins both
// when EnableSTfix is on.
#include "convert/src/code_tables.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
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
  const char* image;       // "b5_map.ndx": the whole index ready to map
  const char* age_key;     // "Ageb5fix"
  const char* missing;     // "B5fix.dat not found!"
  unsigned first_code;     // 0xA140
  unsigned last_code;      // 0xF9FE
  int slot_count;          // 22,848
};
const SideInfo& side_info(Side side);

// What an index image was made from, so that a later process can tell
// whether the image is the index it would make (or load) itself.
struct ImageStamp {
  // A hash of the side's fix list, STfix.dat and the settings and tables
  // that a rebuild makes the index from.
  bool has_inputs = false;
  std::uint64_t inputs = 0;
  // What stat tells of the three index files it was loaded from or written
  // to (device, file number, size, time), hashed.
  bool has_files = false;
  std::uint64_t files = 0;
};

// The index of one side. Everything the fix pass reads lies in one block of
// bytes, its image, made when the index is built or loaded from the index
// files, and written beside them: a later process maps that file and uses
// it as it lies, with nothing to read, sort or fill.
class FixIndex {
 public:
  explicit FixIndex(Side side);

  Side side() const { return side_; }
  void clear();
  std::size_t size() const { return row_count_; }
  std::string_view source(std::size_t row) const {
    return {text_ + source_offsets_[row], source_offsets_[row + 1] - source_offsets_[row]};
  }
  std::string_view target(std::size_t row) const {
    return {text_ + target_offsets_[row], target_offsets_[row + 1] - target_offsets_[row]};
  }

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
  std::vector<Range> slots() const;
  // The key file: a record for each slot with rows.
  std::string_view key_file() const { return {key_records_.data(), key_records_.size()}; }

  // Loads an index saved before; false (and the index empty) when the files
  // do not fit together.
  bool load(std::string_view key_file, std::string_view source_file, std::string_view target_file);

  // The image, stamped and sealed: the bytes an image file holds.
  std::string image(const ImageStamp& stamp) const;
  // Sets the checksum of an image's bytes to what they hold.
  static void seal(std::string& image);
  // The stamp of an image file's bytes; false when they are no image.
  static bool stamp_of(std::string_view image, ImageStamp& stamp);
  // Takes an image file's bytes as the index (holder keeps them alive);
  // false, the index empty, when they are no image of this side. Unless
  // trusted (shipped with the library, like its code), their checksum and
  // every number in them are checked first, so that a damaged file is made
  // again rather than read out of bounds.
  bool use_image(std::shared_ptr<const void> holder, std::string_view image, bool trusted);

  // The fix pass: text -> out (appended), each position trying the rows of
  // its first character, longest first; targets are not scanned again.
  void apply(std::string_view text, std::string& out) const;

  // The fix pass over the positions from..stop of a text of n bytes, of
  // which more may follow when n is not the text's end: writes at
  // out[length] on, growing out when needed (never shrinking it), moves
  // length past what it wrote and returns where the next position starts
  // (a row may reach past stop). The positions before stop see what the
  // whole text would show them as long as n - stop is at least lookahead().
  std::size_t apply_window(const char* text, std::size_t n, std::size_t from, std::size_t stop,
                           std::string& out, std::size_t& length) const;
  // Bytes a position may look at beyond itself: the longest source and the
  // character after a first character.
  std::size_t lookahead() const { return std::max<std::size_t>(longest_source_, 4) + 2; }

  // The table pass and the fix pass in one sweep over the input itself: the
  // table pass gives every character as many bytes as it had, so a position
  // of the input is the same position of the table's output. Runs from pos
  // while the look-ahead is there, writing at out (room bytes) or, without
  // out, only counting.
  struct Sweep {
    std::size_t pos;         // where it stopped, a character boundary
    std::size_t made;        // bytes written (or counted)
    std::uint16_t last_two;  // the last two bytes made, and those before
    bool full;               // stopped because the next bytes did not fit
  };
  Sweep sweep(const CodeTables::Lookup& table, std::string_view in, std::size_t pos, char* out,
              std::size_t room, std::uint16_t last_two) const;

  // What sweep gives without out, found with less work: nearly every row
  // puts out as many bytes as its source takes, so only the rows that do
  // not (and those whose source ends inside a character) can make the
  // count differ from the input's length. The text is read for the places
  // where one of those may begin, and only around each of them is it swept
  // the full way, from a position the full sweep certainly reaches. sweep
  // counts this way when the text is long enough to pay for the filter.
  Sweep count(const CodeTables::Lookup& table, std::string_view in, std::size_t pos,
              std::uint16_t last_two) const;

  // The input characters where a row that changes the count may begin,
  // for one table: the pairs of input codes that the first two characters
  // of such a row come from, hashed, and the codes that may begin one
  // whatever follows (rows of one character, and first characters with
  // too many pairs to list).
  struct CountFilter {
    std::vector<std::uint64_t> pairs, firsts;
    // Every code that begins one of those pairs or is one of those firsts:
    // a small table that most characters of a text fail at once.
    std::vector<std::uint64_t> starts;
    bool any_firsts = false;
    // Asked only for the codes in starts.
    bool may_change(unsigned cur, unsigned next) const;
  };
  CountFilter count_filter(const CodeTables::Lookup& table) const;

  // One part of a text cut where no row reaches across, from pos (which
  // the whole sweep reaches) looking at no position from until on: counted
  // with the filter, or written at out. The result's pos is until unless
  // the part needs the general way (a source that ends inside a character),
  // out was too small, or a row reached across until.
  Sweep count_part(const CodeTables::Lookup& table, const CountFilter& filter, std::string_view in,
                   std::size_t pos, std::size_t until) const;
  Sweep write_part(const CodeTables::Lookup& table, std::string_view in, std::size_t pos, std::size_t until,
                   char* out, std::size_t room) const;
  // Whether no source holds the byte: then no row reaches across a
  // single-byte character of that byte.
  bool in_no_source(unsigned char byte) const { return !source_bytes_[byte]; }

 private:
  Sweep count_with(const CodeTables::Lookup& table, const CountFilter& filter, std::string_view in,
                   std::size_t pos, std::uint16_t last_two, std::size_t until) const;
  // Gate: try the table of first characters before the pair filter.
  template <bool Write, bool Gate>
  Sweep sweep_as(const CodeTables::Lookup& table, std::string_view in, std::size_t pos, char* out,
                 std::size_t room, std::uint16_t last_two, std::size_t until) const;

  // The row that matches at in[pos] (whose first character has the image
  // first and the next one the image second): its source's length and its
  // target; a source_size of 0 when none matches.
  struct Found {
    std::size_t source_size = 0, target_size = 0;
    const char* target = nullptr;
  };
  Found match_in_input(const CodeTables::Lookup& table, const unsigned char* in, std::size_t pos,
                                unsigned first, unsigned first_len, unsigned second) const;

  // The writing sweep over one block of the input, in two steps: every
  // character through the table, noting the places the filters pass,
  // then those places looked up in turn, each row's target written over
  // its source's characters. Noting the places without a branch and
  // looking them up together keeps the processor busy where a test and
  // a jump at every character stalls it. Returns false, changing
  // nothing, unless a block (whole, or the last one before end, not too
  // short) lies before end and fits with room to spare; otherwise i, w and grown move past what it wrote, and stopped
  // says a row ended inside a character there (the general way takes it
  // on from i).
  struct Block {
    std::size_t i;
    unsigned char* w;
    std::ptrdiff_t grown;
    bool stopped;
  };
  // Singles: whether any row's source is one character (as a rule none
  // is, and step one then reads one table less for each character).
  template <bool Singles>
  bool write_block(const CodeTables::Lookup& table, const unsigned char* p, std::size_t end, std::size_t room_left,
                   Block& b) const;

  // The same with the group of the first two characters found before
  // (null: none).
  Found match_group(const CodeTables::Lookup& table, const unsigned char* in, std::size_t pos, unsigned first,
                    unsigned first_len, unsigned second, const char* group) const;

  // Makes the image of rows in index order and their slots, and takes it.
  void build(const std::vector<std::string>& sources, const std::vector<std::string>& targets,
             const std::vector<Range>& slots);
  // Points the views at an image (checked first when it comes from a file).
  bool attach(std::shared_ptr<const void> holder, std::string_view image, bool check);
  bool image_holds_together() const;

  Side side_;
  const SideInfo* info_;

  struct Group {
    std::uint32_t second;            // the code of the source's second character
    std::uint32_t begin, end;        // into rows_
  };
  // The first row (in index order) whose source is the one character,
  // by the character's code, sorted; read only where single_bits_ says
  // there is one.
  struct SingleRow {
    std::uint32_t code;
    std::int32_t row;
  };
  // That row, or -1.
  std::int32_t single_row(std::uint32_t code) const;
  // The group of each pair of first and second character, found by hash
  // in place of a search in the slot: buckets of one cache line, at most
  // half full, each holding the keys it takes and then their groups, so
  // that a look-up compares one line's keys at once. A bucket that is
  // full sends the pairs that hash to it on to the next one.
  static constexpr std::uint32_t kNoPair = 0xFFFFFFFF;
  static constexpr std::size_t kBucketKeys = 8;
  struct PairBucket {
    std::uint32_t keys[kBucketKeys];   // first << 16 | second; kNoPair after the last
    std::uint32_t rests[kBucketKeys];  // each group's place in group_rests_
  };
  // The group's place in group_rests_, or null.
  const char* find_group(std::uint32_t first, std::uint32_t second) const;
  // The same behind the second pair filter, which most pairs that passed
  // the first by chance fail.
  const char* group_of(std::uint32_t first, std::uint32_t second) const;

  // The image and what keeps its bytes (built, or a mapped file); the
  // views below point into it, or at zeros when the index is empty.
  std::shared_ptr<const void> holder_;
  std::string_view image_;
  std::uint32_t row_count_ = 0;
  // Row r's source is text_[source_offsets_[r] .. source_offsets_[r + 1]),
  // its target the same with target_offsets_.
  std::span<const std::uint32_t> source_offsets_, target_offsets_;
  const char* text_ = nullptr;
  std::span<const SingleRow> single_rows_;
  // Filters that let the fix pass copy most characters after one look: a
  // bit for each hashed pair of first and second character that begins a
  // row of two or more characters, and a bit for each character that is a
  // whole source by itself.
  std::span<const std::uint64_t> pair_bits_, second_pair_bits_;
  std::span<const std::uint64_t> single_bits_;
  std::span<const std::uint64_t> first_bits_;  // characters that begin any row
  bool few_firsts_ = false;  // few enough that the sweep looks there first
  std::span<const PairBucket> pair_buckets_;
  unsigned pair_bucket_bits_ = 0;
  // Within a slot, the rows of each second character, and the rows of the
  // one character alone, each in index order.
  std::span<const std::int32_t> rows_;
  // Each group as its rows' range in rows_ (begin, end), then its rows in
  // turn, each as what its source holds after its first two characters
  // (length, bytes), the source's length and its target (length, bytes),
  // numbers in four bytes: a position that finds its group reads one
  // place more, and a row that matches is written from there.
  std::span<const char> group_rests_;
  std::span<const char> key_records_;
  std::size_t longest_source_ = 0;
  std::bitset<256> source_bytes_;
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
