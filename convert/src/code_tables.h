#pragma once
// The GB <-> Big5 character tables and the table pass that every GB/Big5
// conversion starts with. A double-byte character is the 16-bit value
// lead * 256 + trail; a byte 0x81 or above opens one, bytes 0x00..0x80 stand
// alone.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tranzel {

// GB2312 proper (mode 0) or GBK (mode 1); any other mode answers false.
bool IsGB2312Code(unsigned code, int mode);
bool IsBig5Code(unsigned code);

constexpr unsigned kGbFirst = 0x8140;
constexpr unsigned kGbEntries = 32192;     // 0x8140..0xFEFF
constexpr unsigned kBig5First = 0xA140;
constexpr unsigned kBig5Entries = 22720;   // 0xA140..0xF9FF
constexpr std::uint16_t kBig5WhiteSquare = 0xA1BC;
constexpr std::uint16_t kGbWhiteSquare = 0xA1F5;

enum Direction { GbToBig5 = 0, Big5ToGb = 1 };

// Why loading the table resource stopped early; the line is 0-based.
struct TableLoadProblem {
  enum Kind { None, BadGbCode, BadBig5Code } kind = None;
  int line = 0;
};

class CodeTables {
 public:
  CodeTables();  // every entry holds the white square of its side

  // Fills both tables from the table resource: lines of one GBK code followed
  // by the Big5 codes it stands for (preferred first). Later lines overwrite
  // earlier ones; a bad code stops loading and keeps what was set.
  TableLoadProblem load(std::string_view strtbl);

  std::uint16_t gb_to_big5(unsigned gb) const;
  std::uint16_t big5_to_gb(unsigned b5) const;

  // One direction's table as the passes read it: the image of a
  // double-byte code, the white square outside the table.
  struct Lookup {
    const std::uint16_t* table;
    unsigned first, count;
    std::uint16_t square;
    // The image of every double-byte code (lead 0x81 and above) at
    // code - 0x8100: one load without a range check.
    const std::uint16_t* by_code;
    unsigned image(unsigned code) const {
      const unsigned k = code - first;
      return k < count ? table[k] : square;
    }
  };
  Lookup lookup(Direction d) const;

  // The table pass: converts in into out (appended). A lone lead byte at the
  // end is dropped; characters out of range or without a counterpart become
  // the white square of the target side.
  void table_pass(std::string_view in, Direction d, std::string& out) const;
  // The same into a buffer of at least in.size() bytes; returns the length.
  std::size_t table_pass(std::string_view in, Direction d, char* out) const;
  // The table pass over the whole characters of a piece of a longer text:
  // a lead byte at the piece's end is left for the next piece. Every byte
  // converted gives one byte, so out needs in.size() bytes; returns the
  // bytes converted.
  std::size_t table_pass_piece(std::string_view in, Direction d, char* out) const;

  // The same rule written over the text itself; a lone last byte stays.
  void rewrite_in_place(std::string& text, Direction d) const;

 private:
  TableLoadProblem read(std::string_view strtbl);
  void fill_by_code();

  std::vector<std::uint16_t> gb2b5_;
  std::vector<std::uint16_t> b52gb_;
  // Lookup::by_code of each direction.
  std::vector<std::uint16_t> gb2b5_by_code_, b52gb_by_code_;
};

}  // namespace tranzel
