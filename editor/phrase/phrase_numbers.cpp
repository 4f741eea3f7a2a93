// Numbers written out by phrase input: money amounts in capital digits,
// dates and times, and full-width text. The characters come from the
// message file (messages 139-152) so that each message file may word them.
#include <cstring>
#include <string>
#include <vector>

#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/chinese_numerals.h"
#include "editor/links/edition.h"
#include "editor/phrase/phrase.h"
#include "platform/codec.h"
#include "platform/folders.h"

namespace {

// The message's text, or the fallback (UTF-8) when the file lacks it.
std::string table(int message, const char* fallback_utf8) {
  // The fallback sets the length as well as the text: a message counts when it has at least that
  // many Big5 bytes, and is cut to them. So pair() can index a table by position whichever source
  // it came from.
  const std::string fallback = platform::utf8_to_big5(fallback_utf8);
  const char* t = message_file_text(message);
  if (t && std::strlen(t) >= fallback.size()) return std::string(t, fallback.size());
  return fallback;
}

std::string pair(const std::string& t, int k) { return t.substr(static_cast<std::size_t>(k) * 2, 2); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string digits_only(const std::string& s) {
  std::string d;
  for (char c : s)
    if (is_digit(c)) d += c;
  return d;
}

}  // namespace

// Replaces command_results.string_value and returns 1. Without a digit before the point it returns
// 0 and leaves the value as it was; append_date_or_time reports the other way round, with 0 for
// success.
int append_chinese_amount(const std::string& text) {
  std::string capitals = table(146, "零壹貳參肆伍陸柒捌玖");
  // The alternate editions write 3 with a user-defined character.
  if (is_alternate_edition() || companion_edition_present(platform::program_folder()))
    capitals.replace(6, 2, "\x8E\xC3");
  // Indexed like field below: 3, 7 and 11 hold the group units 兆, 億 and 萬, and 15, the ones place,
  // is a filler that is not read.
  const std::string units = table(147, "仟佰拾兆仟佰拾億仟佰拾萬仟佰拾　");
  const std::size_t point = text.find('.');
  std::string whole;
  for (char c : text.substr(0, point)) {
    if (c == ',') continue;
    whole += c;
  }
  // The cut keeps offset below from going negative, which would write before the start of field.
  if (whole.size() > 16) whole.resize(16);
  whole = digits_only(whole);
  if (whole.empty()) return 0;
  std::string ending;
  const std::string fraction = point == std::string::npos ? std::string() : digits_only(text.substr(point + 1));
  if (!fraction.empty() && fraction != "0" && fraction != "00") {
    const std::string fraction_units = table(148, "角分");
    ending = table(139, "元");
    // Two decimals at most, cut and not rounded. A zero digit writes nothing, so 3.05 ends in
    // 元伍分整.
    for (int k = 0; k < 2 && k < static_cast<int>(fraction.size()); ++k) {
      const int d = fraction[static_cast<std::size_t>(k)] - '0';
      if (d != 0) ending += pair(capitals, d) + pair(fraction_units, k);
    }
    ending += table(140, "整");
  } else {
    ending = table(141, "元整");
  }
  // Right-aligned, so the ones digit lands in field[15]; 1001 has offset 12.
  int field[16] = {};
  const int offset = 16 - static_cast<int>(whole.size());
  for (std::size_t k = 0; k < whole.size(); ++k) field[offset + static_cast<int>(k)] = whole[k] - '0';
  int lowest = 15;
  while (lowest >= offset && field[lowest] == 0) --lowest;
  std::string amount;
  if (lowest < offset) {
    amount = pair(capitals, 0);
  } else {
    // Text grows from right to left. A flag tells that the group's unit is written: the first
    // nonzero digit met in a group puts it in, unless the digit stands on the unit's own place,
    // where units[p] is that unit. For 100000 the one nonzero digit is at 10: 萬 goes in, then 拾,
    // then 壹.
    bool group_flags[3] = {false, false, false};
    for (int p = lowest; p >= offset; --p) {
      const int d = field[p];
      if (d != 0) {
        if (p < 15) {
          for (int g = 0; g < 3; ++g) {
            const int top = 4 * g + 3;
            if (p == top) {
              group_flags[g] = true;
            } else if (p >= 4 * g && p < top && !group_flags[g]) {
              amount.insert(0, pair(units, top));
              group_flags[g] = true;
            }
          }
          amount.insert(0, pair(units, p));
        }
        amount.insert(0, pair(capitals, d));
      } else if (p - 1 >= offset && field[p - 1] != 0) {
        // Reached at the leftmost zero of a run, so 1001 gets a single 零. Zeros at the right end
        // were passed over by lowest.
        amount.insert(0, pair(capitals, 0));
      }
    }
  }
  command_results.string_value = amount + ending;
  return 1;
}

namespace {

void append_number_field(const std::string& field, int form) {
  std::string& out = command_results.string_value;
  switch (form) {
    case 0: out += field; break;
    case 1: {
      const std::string wide = table(152, "０１２３４５６７８９");
      for (char c : field)
        if (is_digit(c)) out += pair(wide, c - '0');
      break;
    }
    // One leading zero is dropped, so the seconds of 12:30:05 read 五; a lone 0 stays.
    case 2: append_chinese_numeral(field.size() > 1 && field[0] == '0' ? field.substr(1).c_str() : field.c_str()); break;
    case 3: append_fullwidth_digits(field.c_str()); break;
    default: break;  // the words alone
  }
}

}  // namespace

// The checks come before the first write, so a refused text returns 1 with string_value untouched.
int append_date_or_time(const std::string& text, int form) {
  const bool time = text.find(':') != std::string::npos;
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (c == '.' || c == ',' || c == '/' || c == ':') fields.emplace_back();
    else fields.back() += c;
  }
  if (fields.size() > 3) return 1;
  // Two fields need a slash or colon: 12.5 is left to be a plain number.
  if (fields.size() < 3 && text.find('/') == std::string::npos && !time) return 1;
  int year = -1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i];
    if (f.empty() || digits_only(f) != f) return 1;
    // The year may stand in any place: the first field of four digits, or of two digits from 32
    // up, as a day cannot be. 4/1/1999 is therefore written year first.
    if (!time && year < 0 && (f.size() == 4 || (f.size() == 2 && std::stoi(f) >= 32))) year = static_cast<int>(i);
    else if (f.size() > 2) return 1;
  }
  const std::string words = time ? table(144, "點分秒") : table(143, "年月日");
  int word = 0;
  if (year >= 0) {
    const std::string& y = fields[static_cast<std::size_t>(year)];
    // A four-digit year in form 2 is spelled digit by digit, 一九九九, not as a quantity.
    append_number_field(y, form == 2 && y.size() == 4 ? 3 : form);
    command_results.string_value += pair(words, 0);
    word = 1;
  } else if (!time && fields.size() == 2) {
    // Two fields without a year are month and day, so 年 is skipped.
    word = 1;
  }
  for (std::size_t i = 0; i < fields.size() && word < 3; ++i) {
    if (static_cast<int>(i) == year) continue;
    append_number_field(fields[i], form);
    command_results.string_value += pair(words, word++);
  }
  return 0;
}

// Characters outside the cases below are dropped. The text must not be string_value itself, which
// is cleared before the text is read.
void to_fullwidth_text(const std::string& text) {
  std::string& out = command_results.string_value;
  out.clear();
  const auto code = [&](unsigned value) {
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xFF);
  };
  for (char c : text) {
    // The lower-case letters need two ranges: v lands on 0xA2FE, the last trail byte of its Big5
    // row, and w goes on at 0xA340.
    if (c >= '0' && c <= '9') code(0xA2AF + static_cast<unsigned>(c - '0'));
    else if (c >= 'A' && c <= 'Z') code(0xA2CF + static_cast<unsigned>(c - 'A'));
    else if (c >= 'a' && c <= 'v') code(0xA2E9 + static_cast<unsigned>(c - 'a'));
    else if (c >= 'w' && c <= 'z') code(0xA340 + static_cast<unsigned>(c - 'w'));
    else if (c == ' ') code(0xA140);
    else if (c == '(') code(0xA15D);
    else if (c == ')') code(0xA15E);
    else if (c == '*') code(0xA1AF);
    else if (c == '+') code(0xA1CF);
    else if (c == '-') code(0xA1D0);
    else if (c == '.') code(0xA144);
    else if (c == '/') code(0xA1FE);
    else if (c == '=') code(0xA1D7);
  }
}
