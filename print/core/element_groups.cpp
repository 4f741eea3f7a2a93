/*
 * Picks bracketed groups out of Big5 text and turns their semicolon-separated fields into structs.
 * The group finder returns the text between the brackets with its leading letter still in place,
 * which is the form the picture, box and field parsers take. Nothing is shared between calls.
 * Malformed numbers never throw: a box group is then refused as a whole, while a picture group
 * keeps its file name and flags but takes no numbers.
 */
#include "element_groups.h"

#include <cstdlib>
#include <vector>

#include "common/big5.h"

namespace prentis {

namespace {

// Empty fields are kept, so n separators give n + 1 fields and empty input gives one empty field.
// The views point into s, which must outlive them.
std::vector<std::string_view> split_fields(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t p = 0;
  while (true) {
    const auto q = s.find(';', p);
    out.push_back(s.substr(p, q == std::string_view::npos ? std::string_view::npos : q - p));
    if (q == std::string_view::npos) break;
    p = q + 1;
  }
  return out;
}

// The whole field must be a number: "12a" and "" give none. Overflow needs no errno check, because
// strtol then returns its extreme value, which the range test refuses.
std::optional<int> int_field(std::string_view f) {
  std::string text(f);
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  if (v > 100000000L || v < -100000000L) return std::nullopt;
  return static_cast<int>(v);
}

std::optional<float> float_field(std::string_view f) {
  std::string text(f);
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  return v;
}

}  // namespace

// A later match replaces an earlier one: with letters "G", "[Ga][Hb][Gc]" gives "Gc". Groups do
// not nest; an opening bracket inside a group is plain content.
std::optional<std::string> last_element_group(std::string_view t, std::string_view letters) {
  std::optional<std::string> found;
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c != '[' && c != '{') {
      // Step by whole characters: the second byte of a Big5 character can equal a bracket.
      i += big5::char_length(t, i);
      continue;
    }
    const char close = c == '[' ? ']' : '}';
    std::size_t q = i + 1;
    while (q < t.size() && t[q] != close) q += big5::char_length(t, q);
    // An unclosed group runs to the end of the text.
    const std::string_view group = t.substr(i + 1, std::min(q, t.size()) - i - 1);
    if (!group.empty() && letters.find(group[0]) != std::string_view::npos) found = std::string(group);
    i = q + 1;
  }
  return found;
}

// g must hold at least its letter, since substr throws when p is past the end. V or 1 counts as a
// flag only directly after the letter; after a separator it belongs to the file name.
PictureGroup parse_picture_group(std::string_view g) {
  PictureGroup out;
  std::size_t p = 1;  // after G
  if (p < g.size() && (g[p] == 'V' || g[p] == 'v')) {
    out.screen_only = true;
    ++p;
  } else if (p < g.size() && g[p] == '1') {
    out.line_relative = true;
    ++p;
  }
  while (p < g.size() && g[p] == ';') ++p;
  const std::string_view rest = g.substr(p);
  const auto semi = rest.find(';');
  out.file = std::string(rest.substr(0, semi));
  if (semi == std::string_view::npos) return out;
  const auto f = split_fields(rest.substr(semi + 1));
  auto all_ints = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      if (!int_field(f[i])) return false;
    return true;
  };
  // Two empty fields in front give a size without a position: "G;a.bmp;;;30;40" sets w to 30 and h
  // to 40 and leaves x and y alone.
  const bool leading_empty = f.size() >= 2 && f[0].empty() && f[1].empty();
  // The number of fields alone decides their meaning, and they are all checked before the first is
  // stored. A trailing ";" counts as one more, empty field.
  switch (f.size()) {
    case 1:
      if (auto s = float_field(f[0])) out.scale = *s;
      break;
    case 2:
      if (all_ints(0, 2)) out.x = int_field(f[0]), out.y = int_field(f[1]);
      break;
    case 3:
      if (all_ints(0, 2) && float_field(f[2]))
        out.x = int_field(f[0]), out.y = int_field(f[1]), out.scale = *float_field(f[2]);
      break;
    case 4:
      if (all_ints(0, 4)) {
        out.x = int_field(f[0]), out.y = int_field(f[1]);
        out.w = int_field(f[2]), out.h = int_field(f[3]);
      } else if (leading_empty && all_ints(2, 4)) {
        out.w = int_field(f[2]), out.h = int_field(f[3]);
      }
      break;
    case 5:
      if (all_ints(0, 4) && float_field(f[4])) {
        out.x = int_field(f[0]), out.y = int_field(f[1]);
        out.w = int_field(f[2]), out.h = int_field(f[3]);
        out.scale = *float_field(f[4]);
      } else if (leading_empty && all_ints(2, 4) && float_field(f[4])) {
        out.w = int_field(f[2]), out.h = int_field(f[3]);
        out.scale = *float_field(f[4]);
      }
      break;
    default:
      break;
  }
  return out;
}

std::optional<BoxGroup> parse_box_group(std::string_view g) {
  if (g.size() < 2) return std::nullopt;
  const auto f = split_fields(g.substr(2));  // after H and its separator
  std::vector<int> n;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i].empty() && i + 1 == f.size() && i > 0) break;  // a trailing ";"
    const auto v = int_field(f[i]);
    if (!v) return std::nullopt;
    n.push_back(*v);
  }
  // Five numbers give shape and corners, eight add the pen and grey, nine the hatch; count records
  // which were given.
  if (n.size() != 5 && n.size() != 8 && n.size() != 9) return std::nullopt;
  BoxGroup b;
  b.count = static_cast<int>(n.size());
  b.shape = n[0], b.x1 = n[1], b.y1 = n[2], b.x2 = n[3], b.y2 = n[4];
  if (n.size() >= 8) b.pen_width = n[5], b.pen_style = n[6], b.grey = n[7];
  if (n.size() == 9) b.hatch = n[8];
  return b;
}

// Words are case-sensitive and found anywhere after the first character, so DATE wins over TIME,
// PAGE and NAME when several occur.
FieldGroup parse_field_group(std::string_view g) {
  FieldGroup out;
  const std::string_view text = g.substr(g.empty() ? 0 : 1);
  auto after = [&](std::string_view word) -> std::optional<std::string_view> {
    const auto at = text.find(word);
    if (at == std::string_view::npos) return std::nullopt;
    return text.substr(at + word.size());
  };
  if (auto rest = after("DATE")) {
    out.kind = FieldKind::Date;
    if (rest->find("LONG") != std::string_view::npos) out.date_form = DateForm::Long;
    else if (rest->find("SHORT") != std::string_view::npos) out.date_form = DateForm::Short;
    else if (!rest->empty()) out.picture = std::string(rest->substr(1));
  } else if (auto rest = after("TIME")) {
    out.kind = FieldKind::Time;
    if (!rest->empty()) out.picture = std::string(rest->substr(1));
  } else if (auto rest = after("PAGE")) {
    out.kind = FieldKind::Page;
    // The style is read right after the word, with no separator skipped: "PAGE2" and "PAGEB" both
    // give 2, "PAGE;2" gives 0.
    const char c = rest->empty() ? '0' : (*rest)[0];
    switch (c) {
      case '1': case 'A': out.page_style = 1; break;
      case '2': case 'B': out.page_style = 2; break;
      case '3': case 'C': out.page_style = 3; break;
      case '4': case 'D': out.page_style = 4; break;
      default: out.page_style = 0; break;  // Arabic digits for anything else
    }
  } else if (auto rest = after("NAME")) {
    out.kind = FieldKind::Name;
    const char c = rest->empty() ? 'S' : (*rest)[0];
    out.name_form = c == 'S' ? NameForm::Title : c == 'L' ? NameForm::FullName : NameForm::Empty;
  }
  return out;
}

}  // namespace prentis
