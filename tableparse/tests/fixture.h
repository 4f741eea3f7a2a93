#pragma once
// Big5 table fixtures for the parser tests: drawings written in UTF-8 with
// box characters, turned into Big5 bytes through the glyph table.
#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/box_style.h"
#include "quadrell.h"

namespace fixture {

// The Unicode look of styles 0 to 4 (style 5 looks like style 4).
inline const std::u32string kLooks[5] = {
    U"─└┴┘├┼┤┌┬┐││", U"═╚╩╝╠╬╣╔╦╗║║", U"═╘╧╛╞╪╡╒╤╕││", U"─╙╨╜╟╫╢╓╥╖║║", U"─╰┴╯├┼┤╭┬╮││",
};

inline const std::map<char32_t, std::string>& glyph_map() {
  static const std::map<char32_t, std::string> map = [] {
    std::map<char32_t, std::string> m;
    const auto& table = box::BoxStyleTable::standard();
    for (int s = 0; s < 5; ++s)
      for (int k = 0; k < box::kGlyphKinds; ++k)
        m.emplace(kLooks[s][static_cast<std::size_t>(k)], std::string(table.glyph(s, k)));
    m.emplace(U'　', "\xA1\x40");  // full-width space
    m.emplace(U'中', "\xA4\xA4");
    m.emplace(U'文', "\xA4\xE5");
    return m;
  }();
  return map;
}

// UTF-8 drawing to Big5 bytes; ASCII passes through.
inline std::string big5(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t cp = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<std::size_t>(extra) + 1;
    auto it = glyph_map().find(cp);
    if (it == glyph_map().end()) throw std::runtime_error("no Big5 form in the fixture map");
    out += it->second;
  }
  return out;
}

// The records of one parse, as GetFormField hands them out.
struct Table {
  int count = -1;
  std::vector<tag_FIELD> fields;
};

inline Table parse(quadrell::LineFile& file) {
  Table t;
  t.count = BeginTableParse(&file);
  t.fields.reserve(static_cast<std::size_t>(std::max(t.count, 0)));
  for (int i = 0; i < t.count; ++i) {
    t.fields.emplace_back();
    GetFormField(static_cast<unsigned short>(i), &t.fields.back());
  }
  return t;
}

// The line records of a parsed table, released on destruction.
class Lines {
 public:
  Lines(quadrell::LineFile& file, Table& t) {
    if (t.fields.empty()) return;
    int room = std::max(t.fields.back().nBottomLine, 0);
    ptr_.assign(static_cast<std::size_t>(room) + 1, nullptr);
    count_ = GenerateLineCell(&file, ptr_.data(), static_cast<unsigned short>(t.fields.size()),
                              t.fields.data());
  }
  ~Lines() { FreeLineArray(count_, ptr_.data()); }
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  int count() const { return count_; }
  const tag_LINE& operator[](int i) const { return *ptr_.at(static_cast<std::size_t>(i)); }
  tag_LINE** data() { return ptr_.data(); }

 private:
  std::vector<tag_LINE*> ptr_;
  int count_ = -1;
};

}  // namespace fixture
