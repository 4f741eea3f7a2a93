/*
 * Turns the field groups of a print token into Big5 text and lays that text out as runs.
 * build_field walks the token, hands the groups that begin with F or f to field_text, then cuts
 * the resulting text into runs and sets the element's size from them. field_text picks the source
 * of the text: the clock through a date or time picture, the current page through a numeral style,
 * or the document's names. The clock pointer and the numeral strings are the shared state; the
 * strings are converted to Big5 once, at first use.
 */
#include "field_element.h"

#include <algorithm>
#include <array>

#include "element_groups.h"
#include "platform/codec.h"
#include "print_document.h"
#include "run_options.h"

namespace prentis {

namespace {

std::time_t (*g_clock)() = nullptr;

std::time_t now() { return g_clock ? g_clock() : std::time(nullptr); }

// The program's numeral strings, Big5, two bytes a character.
struct NumeralStrings {
  std::string s108, s109, s110, s112, s113, s114, s115;
  NumeralStrings()
      : s108(platform::utf8_to_big5("一十")),
        s109(platform::utf8_to_big5("零壹貳參肆伍陸柒捌玖")),
        s110(platform::utf8_to_big5("仟佰拾兆仟佰拾億仟佰拾萬仟佰拾")),
        s112(platform::utf8_to_big5("千百十兆千百十億千百十萬千百十")),
        s113(platform::utf8_to_big5("零一二三四五六七八九")),
        s114(platform::utf8_to_big5("○一二三四五六七八九")),
        s115(platform::utf8_to_big5("０１２３４５６７８９")) {}
  // The digit strings hold 0 to 9 in order, so a digit is its own index; the unit strings hold the
  // unit of each of place_value's slots 0 to 14. An id not listed gives the full-width digits.
  const std::string& by_id(int id) const {
    switch (id) {
      case 108: return s108;
      case 109: return s109;
      case 110: return s110;
      case 112: return s112;
      case 113: return s113;
      case 114: return s114;
      default: return s115;
    }
  }
};

const NumeralStrings& strings() {
  static const NumeralStrings s;
  return s;
}

// The i-th character, counted in two-byte steps; empty when i lies outside the string, so a caller
// can insert the result unchecked.
std::string char_at(const std::string& s, int i) {
  if (i < 0 || static_cast<std::size_t>(2 * i + 1) >= s.size()) return {};
  return s.substr(2 * i, 2);
}

// Digits without commas, up to a decimal point, at most 16, without
// leading zeros.
std::string clean_digits(std::string_view in) {
  std::string d;
  for (char c : in) {
    if (c == '.') break;
    if (c >= '0' && c <= '9') d += c;
  }
  // Zeros are stripped first, then the low-order 16 digits are kept, one for each slot of
  // place_value. "0,012.50" gives "12", and a text of zeros gives an empty string.
  const auto nz = d.find_first_not_of('0');
  d = nz == std::string::npos ? std::string() : d.substr(nz);
  if (d.size() > 16) d = d.substr(d.size() - 16);
  return d;
}

// Lays the digits right-aligned in 16 slots, slot 15 the ones, and builds the text from the low
// end by putting each piece in front. Slots fall in groups of four: slot 14 is the tens, slot 11
// the 萬 digit. In capitals, 101000 fills slots 10 to 15 and the walk starts at slot 12, past the
// trailing zeros: 壹仟, then 零 for slot 11, then 萬, 拾 and 壹, giving 壹拾萬零壹仟. Zero gives an empty
// text, which the callers replace.
std::string place_value(std::string_view input, int digit_id, int unit_id, bool with_units) {
  const std::string d = clean_digits(input);
  if (d.empty()) return {};
  std::array<int, 16> digit{};
  const int first = 16 - static_cast<int>(d.size());
  for (int i = 0; i < static_cast<int>(d.size()); ++i) digit[first + i] = d[i] - '0';
  int last = 15;
  while (last > first && digit[last] == 0) --last;
  const std::string& digits = strings().by_id(digit_id);
  const std::string& units = strings().by_id(unit_id);
  bool mark_written[3] = {false, false, false};  // 兆, 億, 萬
  int last_unit = last;
  std::string out;
  for (int p = last; p >= first; --p) {
    if (p != 15 && digit[p] != 0) {
      const int group = p / 4;  // 0..2 carry a mark, 3 has none
      if (group < 3) {
        if (p % 4 == 3) {
          mark_written[group] = true;
        } else if (!mark_written[group]) {
          // The digit in the group's own mark slot is 0, so that slot wrote no mark. It goes in
          // once, before the group's lowest unit: 100000 gets 萬 first and then 拾 in front of it.
          out.insert(0, char_at(units, group * 4 + 3));
          mark_written[group] = true;
        }
      }
      out.insert(0, char_at(units, p));
      last_unit = p;
    }
    bool write = digit[p] != 0;
    // A run of zeros writes at most one zero, at its highest slot, where the next digit up is not
    // 0. With units even that one is left out after a thousands unit (slots 0, 4, 8, 12), so
    // 101000 reads 十萬一千. Testing p > 0 first keeps the index from reaching -1.
    if (!write && p > 0 && digit[p - 1] != 0) write = !with_units || last_unit % 4 != 0;
    if (write) out.insert(0, char_at(digits, digit[p]));
  }
  return out;
}

std::string weekday_name(int wday, bool abbreviated) {
  static const char* const kLong[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
  static const char* const kShort[] = {"週日", "週一", "週二", "週三", "週四", "週五", "週六"};
  const int i = std::clamp(wday, 0, 6);
  return platform::utf8_to_big5(abbreviated ? kShort[i] : kLong[i]);
}

std::string two(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

// Shared walk over a picture: runs of one picture letter are handed to
// `field`, quoted text and other bytes are copied (Big5 characters whole).
template <typename Field>
std::string format_picture(std::string_view pic, std::string_view letters, Field field) {
  std::string out;
  std::size_t i = 0;
  while (i < pic.size()) {
    const unsigned char c = static_cast<unsigned char>(pic[i]);
    // The second byte of a Big5 character can have the value of a letter such as d or M, so this
    // test must come before the one for picture letters.
    if (c >= 0x81 && i + 1 < pic.size()) {
      out.append(pic.substr(i, 2));
      i += 2;
    } else if (c == '\'') {
      const auto end = pic.find('\'', i + 1);
      // A quote left open runs to the end of the picture; the quotes themselves are not copied.
      const auto stop = end == std::string_view::npos ? pic.size() : end;
      out.append(pic.substr(i + 1, stop - i - 1));
      i = stop + 1;
    } else if (letters.find(static_cast<char>(c)) != std::string_view::npos) {
      std::size_t n = 1;
      while (i + n < pic.size() && pic[i + n] == pic[i]) ++n;
      out += field(static_cast<char>(c), static_cast<int>(n));
      i += n;
    } else {
      out += static_cast<char>(c);
      ++i;
    }
  }
  return out;
}

}  // namespace

void set_field_clock(std::time_t (*clock)()) { g_clock = clock; }

// Digit by digit, zeros included. Other characters are skipped, and from the 16th digit on the
// rest is dropped, so a long number keeps its front here, not its end as in place_value.
std::string chinese_digits(std::string_view digits, int string_id) {
  const std::string& s = strings().by_id(string_id);
  std::string out;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') continue;
    if (++n > 15) break;
    out += char_at(s, c - '0');
  }
  return out;
}

std::string chinese_capital_numerals(std::string_view digits) {
  std::string out = place_value(digits, 109, 110, false);
  return out.empty() ? char_at(strings().s109, 0) : out;
}

std::string chinese_numerals_with_units(std::string_view digits) {
  std::string out = place_value(digits, 113, 112, true);
  if (out.empty()) return char_at(strings().s113, 0);
  // A leading 一十 is shortened to 十, two bytes less: 12 gives 十二 and 120000 gives 十二萬. Inside a
  // number it stays, as in 一百一十.
  if (out.compare(0, 4, strings().s108) == 0) out.erase(0, 2);
  return out;
}

std::optional<std::string> format_page_number(std::string_view decimal, int style) {
  std::string out;
  switch (style) {
    case 1: out = chinese_digits(decimal, 115); break;
    case 2: out = chinese_digits(decimal, 114); break;
    case 3: out = chinese_capital_numerals(decimal); break;
    case 4: out = chinese_numerals_with_units(decimal); break;
    default: out = std::string(decimal); break;
  }
  // Only the plain style can get this long: the others stop at 15 or 16 digits, and 16 digits with
  // their 15 units take 62 bytes.
  if (out.size() > 80) return std::nullopt;
  return out;
}

std::string format_date_picture(const std::tm& t, std::string_view pic) {
  return format_picture(pic, "dMyg", [&](char c, int n) -> std::string {
    switch (c) {
      case 'd':
        if (n == 1) return std::to_string(t.tm_mday);
        if (n == 2) return two(t.tm_mday);
        return weekday_name(t.tm_wday, n == 3);
      case 'M':
        if (n == 1) return std::to_string(t.tm_mon + 1);
        if (n == 2) return two(t.tm_mon + 1);
        return std::to_string(t.tm_mon + 1) + platform::utf8_to_big5("月");
      case 'y': {
        const int y = t.tm_year + 1900;
        // For 2005, y gives 5, yy gives 05, and three or more letters give 2005.
        if (n <= 2) return n == 1 ? std::to_string(y % 100) : two(y % 100);
        return std::to_string(y);
      }
      default:  // era
        return platform::utf8_to_big5("西元");
    }
  });
}

std::string format_time_picture(const std::tm& t, std::string_view pic) {
  return format_picture(pic, "hHmst", [&](char c, int n) -> std::string {
    // Hours 0 and 12 both show as 12; the t letters tell them apart.
    const int h12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    switch (c) {
      case 'h': return n == 1 ? std::to_string(h12) : two(h12);
      case 'H': return n == 1 ? std::to_string(t.tm_hour) : two(t.tm_hour);
      case 'm': return n == 1 ? std::to_string(t.tm_min) : two(t.tm_min);
      case 's': return n == 1 ? std::to_string(t.tm_sec) : two(t.tm_sec);
      default:
        return platform::utf8_to_big5(t.tm_hour < 12 ? (n == 1 ? "上" : "上午")
                                                     : (n == 1 ? "下" : "下午"));
    }
  });
}

std::string long_date_text(const std::tm& t) {
  return format_date_picture(t, platform::utf8_to_big5("yyyy'年'M'月'd'日'"));
}
std::string short_date_text(const std::tm& t) { return format_date_picture(t, "yyyy/M/d"); }
std::string default_time_text(const std::tm& t) { return format_time_picture(t, "tt hh:mm"); }

std::string field_text(std::string_view group, CPrentisDoc& doc) {
  const FieldGroup g = parse_field_group(group);
  const std::time_t now_t = now();
  std::tm t{};
  localtime_r(&now_t, &t);
  std::string out;
  switch (g.kind) {
    case FieldKind::Date:
      if (g.date_form == DateForm::Long) out = long_date_text(t);
      else if (g.date_form == DateForm::Short) out = short_date_text(t);
      // Nothing after DATE: the short date.
      else out = g.picture.empty() ? short_date_text(t) : format_date_picture(t, g.picture);
      // A text of 80 bytes or more is dropped whole, not cut, so the field prints nothing.
      if (out.size() >= 80) out.clear();
      break;
    case FieldKind::Time:
      out = g.picture.empty() ? default_time_text(t) : format_time_picture(t, g.picture);
      if (out.size() >= 80) out.clear();
      break;
    case FieldKind::Page: {
      long long n = doc.current_page ? doc.current_page->index + 1 : 1;
      // The base is the number of the first page: with base 5, the page of index 0 is 5 and that
      // of index 2 is 7.
      if (doc.options && doc.options->page_base_set) n = n + doc.options->page_base - 1;
      out = format_page_number(std::to_string(n), g.page_style).value_or(std::string());
      break;
    }
    case FieldKind::Name:
      if (g.name_form == NameForm::Title) out = doc.title;
      else if (g.name_form == NameForm::FullName)
        out = doc.display_name.empty() ? doc.full_path : doc.display_name;
      break;
    case FieldKind::None:
      break;
  }
  return out;
}

void build_field(FieldElement& el, std::string_view token, const CodeState& state,
                 CPrentisDoc& doc) {
  // Each group gives the text; a later group replaces an earlier one.
  std::size_t i = 0;
  while (i < token.size()) {
    const char open = token[i];
    if (open != '[' && open != '{') {
      ++i;
      continue;
    }
    const char close = open == '[' ? ']' : '}';
    const auto end = token.find(close, i + 1);
    const std::string_view group =
        token.substr(i + 1, (end == std::string_view::npos ? token.size() : end) - i - 1);
    // Other groups are passed over and leave the text of an earlier group in place. A group that
    // lacks its closing bracket runs to the end of the token.
    if (!group.empty() && (group[0] == 'F' || group[0] == 'f')) el.text = field_text(group, doc);
    i = end == std::string_view::npos ? token.size() : end + 1;
  }
  // The caller must have set bounds.left and bounds.top; right and bottom are worked out below
  // from the runs.
  const int x0 = el.bounds.left;
  int x = x0;
  long long width = 0;
  int height = 0;
  PrintTokenizer tokens(el.text, doc.state_region->lead, true);
  PrintToken tok;
  while (next_field_token(tokens, tok)) {
    auto run = std::make_unique<TextRun>(tok.kind, tok.text, x, el.bounds.top);
    measure_text_run(*run, state, doc);
    // A run without width is still kept in the element, but its height does not make the field
    // taller.
    if (run->width > 0) {
      width += run->width;
      height = std::max(height, run->height);
    }
    x = clamp_coord(static_cast<long long>(x) + run->width);
    el.runs.push_back(std::move(run));
  }
  el.width = clamp_coord(width);
  el.height = height;
  el.pos_x = x0;
  el.pos_y = el.bounds.top;
  el.bounds.right = clamp_coord(x0 + width);
  el.bounds.bottom = el.bounds.top + height;
}

}  // namespace prentis
