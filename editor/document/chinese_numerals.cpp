/*
 * Converts decimal text to Big5 numerals or digit characters appended to the string result, and
 * reads numerals back into an int. The two writers share split_number and append_decimal_part and
 * take their characters from message texts, while the reader compares with the built-in bytes.
 * Characters are two bytes wide throughout, hence the index times two.
 */
#include "editor/document/chinese_numerals.h"

#include <cstring>
#include <string>

#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"

namespace {

constexpr int ERR_NUMBER_TOO_LONG = 64;

// The tables are message texts so that each message file may word them;
// the Big5 texts below stand in when a message file lacks them.
std::string table(int message, const char* fallback, std::size_t length) {
  // A message shorter than length is passed over whole, so the substr calls on the result stay in
  // range.
  const char* t = message_file_text(message);
  if (t && std::strlen(t) >= length) return std::string(t, length);
  return std::string(fallback, length);
}

// 零一二三四五六七八九
const char NUMERAL_DIGITS[] = "\xB9\x73\xA4\x40\xA4\x47\xA4\x54\xA5\x7C\xA4\xAD\xA4\xBB\xA4\x43\xA4\x4B\xA4\x45";
// 千百十兆千百十億千百十萬千百十 and the unused units place
const char POSITION_UNITS[] =
    "\xA4\x64\xA6\xCA\xA4\x51\xA5\xFC\xA4\x64\xA6\xCA\xA4\x51\xBB\xF5\xA4\x64\xA6\xCA\xA4\x51\xB8\x55\xA4\x64\xA6\xCA"
    "\xA4\x51\xA1\x40";
// 一十
const char ONE_TEN[] = "\xA4\x40\xA4\x51";
// 點
const char POINT_WORD[] = "\xC2\x49";
// ○一二三四五六七八九十: the places parse_chinese_number reads.
const char PLACES[] = "\xA1\xB3\xA4\x40\xA4\x47\xA4\x54\xA5\x7C\xA4\xAD\xA4\xBB\xA4\x43\xA4\x4B\xA4\x45\xA4\x51";
const char TEN[] = "\xA4\x51";
const char HUNDRED[] = "\xA6\xCA";
const char THOUSAND[] = "\xA4\x64";
const char ZERO[] = "\xB9\x73";

std::string& string_result() { return command_results.string_value; }

void append_decimal_part(const std::string& fraction, bool had_point) {
  // The point alone decides: "5." has an empty fraction but still gets the point word.
  if (!had_point) return;
  string_result() += table(142, POINT_WORD, 2);
  const std::string digits = table(151, NUMERAL_DIGITS, 20);
  for (char c : fraction)
    if (c >= '0' && c <= '9') string_result() += digits.substr(static_cast<std::size_t>(c - '0') * 2, 2);
}

void split_number(const char* text, std::string& whole, std::string& fraction, bool& had_point) {
  had_point = false;
  for (const char* p = text; p && *p; ++p) {
    if (*p == ',') continue;
    // Only the first point splits; a later one falls into the fraction, where append_decimal_part
    // skips it as no digit.
    if (*p == '.' && !had_point) {
      had_point = true;
      continue;
    }
    (had_point ? fraction : whole) += *p;
  }
}

int place_of(const char* p) {
  for (int k = 0; k < 11; ++k)
    if (p[0] == PLACES[2 * k] && p[1] == PLACES[2 * k + 1]) return k;
  return -1;
}

bool is_pair(const char* p, const char* pair) { return p[0] == pair[0] && p[1] == pair[1]; }

}  // namespace

int append_chinese_numeral(const char* text) {
  std::string whole, fraction;
  bool had_point = false;
  split_number(text, whole, fraction, had_point);
  std::string digits;
  for (char c : whole)
    if (c >= '0' && c <= '9') digits += c;
  const std::string numerals = table(150, NUMERAL_DIGITS, 20);
  if (whole == "0") {
    string_result() += numerals.substr(0, 2);
    append_decimal_part(fraction, had_point);
    return 1;
  }
  // Text such as ".5" ends here too, with nothing appended.
  if (digits.empty()) return 0;
  if (digits.size() > 16) {
    error_number = ERR_NUMBER_TOO_LONG;
    return 0;
  }
  const std::string units = table(149, POSITION_UNITS, 32);
  int field[16] = {};
  // Right-aligns the digits so that the index tells the place: 305 has offset 13 and fills fields
  // 13 to 15 with 3, 0, 5.
  const int offset = 16 - static_cast<int>(digits.size());
  for (std::size_t k = 0; k < digits.size(); ++k) field[offset + static_cast<int>(k)] = digits[k] - '0';
  // Trailing zeros are not spoken, so the walk starts at the lowest nonzero digit.
  int lowest = 15;
  while (lowest >= offset && field[lowest] == 0) --lowest;
  if (lowest < offset) {  // all zeros
    string_result() += numerals.substr(0, 2);
    append_decimal_part(fraction, had_point);
    return 1;
  }
  bool group_flags[3] = {false, false, false};  // the 10^12, 10^8 and 10^4 groups
  int last_nonzero = lowest;
  std::string numeral;  // built from the right
  auto prepend = [&](const std::string& s) { numeral.insert(0, s); };
  auto unit = [&](int p) { return units.substr(static_cast<std::size_t>(p) * 2, 2); };
  for (int p = lowest; p >= offset; --p) {
    const int d = field[p];
    if (d != 0) {
      if (p < 15) {
        for (int g = 0; g < 3; ++g) {
          const int top = 4 * g + 3;  // 3, 7, 11: the group's own unit
          if (p == top) {
            group_flags[g] = true;
          } else if (p >= 4 * g && p < top && !group_flags[g]) {
            // The group's own place holds zero, so its unit must come from the first nonzero digit
            // met in the group: for 200000 the 2 stands at field 10, 萬 goes in first, then 十 and
            // 二, giving 二十萬.
            prepend(unit(top));
            group_flags[g] = true;
          }
        }
        prepend(unit(p));
        last_nonzero = p;
      }
      prepend(numerals.substr(static_cast<std::size_t>(d) * 2, 2));
    } else if (p - 1 >= offset && field[p - 1] != 0 && last_nonzero % 4 != 0) {
      // A run of zeros gives one 零, written at its leftmost zero: 3005 becomes 三千零五. None is
      // written when the nearest nonzero digit to the right is in a thousands place (index
      // divisible by 4), so 105000 becomes 十萬五千.
      prepend(numerals.substr(0, 2));
    }
  }
  const std::string one_ten = table(145, ONE_TEN, 4);
  // A leading 一十 loses its 一, so 12 reads 十二; inside a numeral it stays, as in 一萬零一十.
  if (numeral.compare(0, 4, one_ten) == 0) numeral.erase(0, 2);
  string_result() += numeral;
  append_decimal_part(fraction, had_point);
  return 1;
}

void append_fullwidth_digits(const char* text) {
  std::string whole, fraction;
  bool had_point = false;
  split_number(text, whole, fraction, had_point);
  const std::string digits = table(151, NUMERAL_DIGITS, 20);
  int written = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') continue;
    // Whole digits after the fifteenth are left out without an error, and the fraction still
    // follows.
    if (written++ >= 15) break;
    string_result() += digits.substr(static_cast<std::size_t>(c - '0') * 2, 2);
  }
  append_decimal_part(fraction, had_point);
}

bool numeral_has_units(const char* text, int length) {
  if (length == 2 && is_pair(text, TEN)) return true;
  if (length < 3) return false;
  for (int k = 0; k + 1 < length; k += 2)
    if (is_pair(text + k, TEN) || is_pair(text + k, HUNDRED)) return true;
  return false;
}

int parse_chinese_number(const char* text, int length) {
  if (numeral_has_units(text, length)) {
    // v is the part being built and total the finished parts. 三百二十五 runs v = 3, 300; total = 300,
    // v = 2, 20; total = 320, v = 5; the sum is 325. A leading 十 counts as 10, so 十五 gives 15.
    long long v = 0, total = 0;
    for (int k = 0; k + 1 < length; k += 2) {
      const char* p = text + k;
      if (is_pair(p, THOUSAND)) v *= 1000;
      else if (is_pair(p, HUNDRED)) v *= 100;
      else if (is_pair(p, TEN)) v = k == 0 ? 10 : v * 10;
      else if (is_pair(p, ZERO)) continue;
      else {
        const int place = place_of(p);
        if (place < 0) return -1;
        total += v;
        v = place;
      }
      // Checked after each step, the cap keeps the products within long long and the final sum, at
      // most 2000000000, within int.
      if (v > 1000000000 || total > 1000000000) return -1;
    }
    return static_cast<int>(total + v);
  }
  // Without units the characters are plain decimal places: 一二三 runs 1, 12, 123. A length of 0
  // gives 0.
  long long value = 0;
  for (int k = 0; k + 1 < length; k += 2) {
    const int place = place_of(text + k);
    if (place < 0) return -1;
    value = value * 10 + place;
    if (value > 1000000000) return -1;
  }
  return static_cast<int>(value);
}
