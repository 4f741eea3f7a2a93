#include "convert/src/code_tables.h"

#include <algorithm>
#include <array>

namespace tranzel {

bool IsGB2312Code(unsigned code, int mode) {
  unsigned trail = code & 0xFF;
  if (mode == 0) return code >= 0xA1A1 && code <= 0xF7FE && trail >= 0xA1;
  if (mode == 1) return code >= 0x8140 && code <= 0xFEFE && trail >= 0x40;
  return false;
}

bool IsBig5Code(unsigned code) {
  return code >= 0xA140 && code <= 0xF9FE && (code & 0xFF) >= 0x40;
}

namespace {

// A lead byte before a byte that cannot follow it, by code.
constexpr void set_stray_leads(std::uint16_t* by_code) {
  for (unsigned lead = 0x81; lead <= 0xFF; ++lead)
    for (unsigned next = 0; next < 0x80; ++next)
      if (CannotTrail(next)) by_code[(lead << 8 | next) - 0x8100] = StrayLeadImage(next);
}

// Tables that hold nothing but the white square (and the stray leads):
// what each direction holds before it is loaded. Made by the compiler, so
// that a state made at start-up neither fills nor touches them.
constexpr std::array<std::uint16_t, kByCodeEntries> squares(std::uint16_t square) {
  std::array<std::uint16_t, kByCodeEntries> table{};
  table.fill(square);
  set_stray_leads(table.data());
  return table;
}
constexpr std::array<std::uint16_t, kByCodeEntries> kAllBig5Squares = squares(kBig5WhiteSquare);
constexpr std::array<std::uint16_t, kByCodeEntries> kAllGbSquares = squares(kGbWhiteSquare);

}  // namespace

CodeTables::CodeTables() : gb2b5_by_code_(kAllBig5Squares.data()), b52gb_by_code_(kAllGbSquares.data()) {}

CodeTables CodeTables::prebuilt(const std::uint16_t* gb_to_big5_by_code, const std::uint16_t* big5_to_gb_by_code) {
  CodeTables t;
  t.gb2b5_by_code_ = gb_to_big5_by_code;
  t.b52gb_by_code_ = big5_to_gb_by_code;
  return t;
}

TableLoadProblem CodeTables::load(std::string_view strtbl) {
  auto storage = std::make_shared<std::vector<std::uint16_t>>(2 * kByCodeEntries);
  std::copy_n(gb2b5_by_code_, kByCodeEntries, storage->begin());
  std::copy_n(b52gb_by_code_, kByCodeEntries, storage->begin() + kByCodeEntries);
  const TableLoadProblem problem = read(strtbl, storage->data(), storage->data() + kByCodeEntries);
  set_stray_leads(storage->data());
  set_stray_leads(storage->data() + kByCodeEntries);
  gb2b5_by_code_ = storage->data();
  b52gb_by_code_ = storage->data() + kByCodeEntries;
  storage_ = std::move(storage);
  return problem;
}

TableLoadProblem CodeTables::read(std::string_view strtbl, std::uint16_t* gb2b5, std::uint16_t* b52gb) {
  std::size_t pos = 0;
  int line_no = 0;
  while (pos < strtbl.size()) {
    std::size_t end = strtbl.find('\n', pos);
    if (end == std::string_view::npos) end = strtbl.size();
    std::string_view line = strtbl.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    auto code_at = [&](std::size_t i) {
      return static_cast<unsigned>(static_cast<unsigned char>(line[i])) << 8 |
             static_cast<unsigned char>(line[i + 1]);
    };
    // A line too short for even the GB code has nothing to set.
    if (line.size() >= 2) {
      unsigned g = code_at(0);
      if (!IsGB2312Code(g, 1)) return {TableLoadProblem::BadGbCode, line_no};
      std::size_t count = line.size() / 2 - 1;  // a stray odd byte is ignored
      for (std::size_t k = 0; k < count; ++k) {
        unsigned b = code_at(2 + 2 * k);
        if (!IsBig5Code(b)) return {TableLoadProblem::BadBig5Code, line_no};
        b52gb[b - 0x8100] = static_cast<std::uint16_t>(g);
      }
      if (count > 0) gb2b5[g - 0x8100] = static_cast<std::uint16_t>(code_at(2));
    }
    ++line_no;
  }
  return {};
}

std::uint16_t CodeTables::gb_to_big5(unsigned gb) const {
  if (gb < 0x8100 || gb > 0xFFFF) return kBig5WhiteSquare;
  return gb2b5_by_code_[gb - 0x8100];
}

std::uint16_t CodeTables::big5_to_gb(unsigned b5) const {
  if (b5 < 0x8100 || b5 > 0xFFFF) return kGbWhiteSquare;
  return b52gb_by_code_[b5 - 0x8100];
}

CodeTables::Lookup CodeTables::lookup(Direction d) const {
  if (d == GbToBig5)
    return {gb2b5_by_code_ + (0x8140 - 0x8100), 0x8140, 0xFEFE - 0x8140 + 1, kBig5WhiteSquare, gb2b5_by_code_};
  return {b52gb_by_code_ + (0xA140 - 0x8100), 0xA140, 0xF9FE - 0xA140 + 1, kGbWhiteSquare, b52gb_by_code_};
}

void CodeTables::table_pass(std::string_view in, Direction d, std::string& out) const {
  std::size_t start = out.size();
  out.resize(start + in.size());
  out.resize(start + table_pass(in, d, out.data() + start));
}

std::size_t CodeTables::table_pass(std::string_view in, Direction d, char* out) const {
  // A lone lead byte at the end is dropped.
  return table_pass_piece(in, d, out);
}

std::size_t CodeTables::table_pass_piece(std::string_view in, Direction d, char* out) const {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  // Every double-byte code has its image by code: the white square outside
  // the table, "?" and the byte kept for a lead before a byte that cannot
  // follow it.
  const std::uint16_t* by_code = lookup(d).by_code;
  auto* w = reinterpret_cast<unsigned char*>(out);
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x81) {
      w[i] = c;
      ++i;
      continue;
    }
    if (i + 1 >= n) break;
    unsigned code = static_cast<unsigned>(c) << 8 | p[i + 1];
    std::uint16_t r = by_code[code - 0x8100];
    w[i] = static_cast<unsigned char>(r >> 8);
    w[i + 1] = static_cast<unsigned char>(r & 0xFF);
    i += 2;
  }
  return i;
}

void CodeTables::rewrite_in_place(std::string& text, Direction d) const {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x81) {
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) break;  // a lone last byte stays as it is
    unsigned code = static_cast<unsigned>(c) << 8 | static_cast<unsigned char>(text[i + 1]);
    std::uint16_t r = d == GbToBig5 ? gb_to_big5(code) : big5_to_gb(code);
    text[i] = static_cast<char>(r >> 8);
    text[i + 1] = static_cast<char>(r & 0xFF);
    i += 2;
  }
}

}  // namespace tranzel
