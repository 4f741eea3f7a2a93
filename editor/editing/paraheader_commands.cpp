// What macros read of paragraph headers: %ParaHeader, %ParaHeaderNum,
// %IsSingleParaHeader, and [first paraheader] / [next paraheader], which
// continue a numbering.
#include "editor/editing/paraheader_commands.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "editor/command/arguments.h"
#include "editor/command/big5_strings.h"
#include "editor/core/system_variables.h"
#include "editor/document/chinese_numerals.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/paragraph_headers.h"

namespace {

inline bool high(char c) { return static_cast<unsigned char>(c) >= 0x80; }
const char FULLWIDTH_OPEN[] = "\xA1\x5D";   // （
const char FULLWIDTH_CLOSE[] = "\xA1\x5E";  // ）
const char IDEOGRAPHIC_COMMA[] = "\xA1\x42";  // 、
const char FULLWIDTH_BLANK[] = "\xA1\x40";    // 　
const char CIRCLE_ZERO[] = "\xA1\xB3";        // ○

// The bound makes a lone last byte no match instead of reading past the string.
bool pair_at(const std::string& s, std::size_t at, const char* pair) {
  return at + 1 < s.size() && s[at] == pair[0] && s[at + 1] == pair[1];
}

// The current line's header text (header column to body column), or false.
bool current_header(std::string& text, int& header, int& body) {
  if (!current_document) return false;
  if (detect_paragraph_header(line_buffer, line_length, &body, &header) == 0) return false;
  // Body is never less than header, so the length below cannot be negative.
  body = std::clamp(body, header, LINE_BUFFER_SIZE);
  text.assign(line_buffer + header, static_cast<std::size_t>(body - header));
  return true;
}

// The group a two-byte character of header_lists.groups belongs to: its
// place (1 for the first) and the group's characters.
bool group_of(const char* p, int& place, std::string& group) {
  // Groups are parted by "* ". With two-byte characters A to D in "AB* CD", D stands at byte 8,
  // its group starts at 6 and its place is (8 - 6) / 2 + 1 = 2.
  const std::string& groups = header_lists.groups;
  const int at = find_header_char(groups, p, false);
  if (at < 0) return false;
  std::size_t start = groups.rfind("* ", static_cast<std::size_t>(at));
  start = start == std::string::npos ? 0 : start + 2;
  std::size_t end = groups.find("* ", static_cast<std::size_t>(at) + 2);
  if (end == std::string::npos) end = groups.size();
  group = groups.substr(start, end - start);
  place = (at - static_cast<int>(start)) / 2 + 1;
  return true;
}

// Where the number of a header ends: a closing bracket, one of ":.)]>",
// "、" or the end.
std::size_t number_end(const std::string& s, std::size_t from, const char* close) {
  std::size_t k = from;
  while (k < s.size()) {
    if (close && (high(close[0]) ? pair_at(s, k, close) : s[k] == close[0])) break;
    // These separators end the number even when a bracket was opened, so "(3.)" gives "3".
    if (std::strchr(":.)]>", s[k]) && !high(s[k])) break;
    if (pair_at(s, k, IDEOGRAPHIC_COMMA)) break;
    // Two-byte characters are stepped over whole, since a second byte can equal "]".
    k += high(s[k]) && k + 1 < s.size() ? 2 : 1;
  }
  return k;
}

void get_para_header(SystemVariable& r) {
  std::string text;
  int header = 0, body = 0;
  // Macros get the word NULL, not an empty text, when the line has no header.
  r.text = current_header(text, header, body) ? text : "NULL";
}

void get_is_single_para_header(SystemVariable& r) {
  r.number = 0;
  if (!current_document) return;
  const int i = count_leading_blanks(line_buffer, line_length);
  // A header character takes two bytes, so a lone byte at the line end does not count.
  if (i + 1 >= line_length || !high(line_buffer[i])) return;
  const char* p = line_buffer + i;
  r.number = find_header_char(header_lists.characters, p, false) >= 0 || find_header_char(header_lists.groups, p, false) >= 0;
}

// Gives -1 for a character of header_lists.characters, the place within its group for a group
// character, and otherwise the value of the written number. No header and an unreadable number
// both give 0.
void get_para_header_num(SystemVariable& r) {
  r.number = 0;
  std::string text;
  int header = 0, body = 0;
  if (!current_header(text, header, body)) return;
  // Only the first 32 columns of the line count: a header starting at column 30 keeps two bytes.
  if (header + static_cast<int>(text.size()) > 32) text.resize(static_cast<std::size_t>(std::max(0, 32 - header)));
  if (text.size() >= 2 && high(text[0])) {
    if (find_header_char(header_lists.characters, text.data(), false) >= 0) {
      r.number = -1;
      return;
    }
    int place = 0;
    std::string group;
    if (group_of(text.data(), place, group)) {
      r.number = place;
      return;
    }
  }
  std::size_t from = 0;
  const char* close = nullptr;
  if (!text.empty() && text[0] == '(') {
    from = 1;
    close = ")";
  } else if (pair_at(text, 0, FULLWIDTH_OPEN)) {
    from = 2;
    close = FULLWIDTH_CLOSE;
  }
  // In "(12) " the number starts at 1 and ends at 3, which leaves "12".
  const std::size_t end = number_end(text, from, close);
  const std::string number = text.substr(from, end - from);
  if (!number.empty() && std::isdigit(static_cast<unsigned char>(number[0]))) {
    r.number = std::atoi(number.c_str());
    return;
  }
  const int value = parse_chinese_number(number.data(), static_cast<int>(number.size()));
  r.number = value < 0 ? 0 : value;
}

// The text [next paraheader] continues: its argument, or the current line's
// header (to the cursor column when the cursor stands past the line's end).
std::string header_to_continue(bool& found) {
  found = true;
  const ArgumentFrame* f = current_arguments;
  if (f && f->count >= 3 && f->words[2]) {
    // The argument runs from word 2 to the end of the command text, not just to the end of that
    // word, so blanks inside it are kept.
    std::string arg(f->words[2], static_cast<std::size_t>(f->text + f->text_length - f->words[2]));
    while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t')) arg.pop_back();
    // The quotes come off after the trimming, so a quoted "3. " keeps its last blank.
    if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') arg = arg.substr(1, arg.size() - 2);
    return arg;
  }
  Document* doc = current_document;
  int header = 0, body = 0;
  if (!doc || detect_paragraph_header(line_buffer, line_length, &body, &header) == 0) {
    found = false;
    return {};
  }
  // A cursor beyond the line end takes in the blanks up to its column, so the header that follows
  // gets the same spacing.
  int end = doc->cursor_column > line_length ? doc->cursor_column : body;
  end = std::clamp(end, header, 128);
  if (header >= end) return {};
  return std::string(line_buffer + header, static_cast<std::size_t>(end - header));
}

// Builds the header that follows h. Characters of the fixed list and bullets repeat, group
// characters move on by one and numbers grow by one in their own notation. In the bullet and
// number cases, text after the separators is dropped: "3. Title" gives "4. ".
std::string next_header(const std::string& h) {
  if (h.size() >= 2 && high(h[0])) {
    if (find_header_char(header_lists.characters, h.data(), false) >= 0) return h;
    int place = 0;
    std::string group;
    if (group_of(h.data(), place, group)) {
      // The place counts from 1, so twice its value is already the byte offset of the next
      // character: place 2 leads to bytes 4 and 5. The last character of a group has no successor,
      // and h is returned unchanged.
      const std::size_t next = static_cast<std::size_t>(place) * 2;
      if (next + 1 >= group.size()) return h;
      return group.substr(next, 2) + h.substr(2);
    }
  }
  std::string prefix;
  std::size_t at = 0;
  const char* close = nullptr;
  bool bullet = false;
  if (!h.empty() && h[0] == '(') {
    prefix = "(";
    at = 1;
    close = ")";
  } else if (pair_at(h, 0, FULLWIDTH_OPEN)) {
    prefix = FULLWIDTH_OPEN;
    at = 2;
    close = FULLWIDTH_CLOSE;
  } else if (!h.empty() && std::strchr("!@#$%?>.+*", h[0]) && h[0] != '\0') {
    // A bullet has no number to raise; it is copied with the separators behind it, so "* " gives
    // "* " again.
    prefix = h.substr(0, 1);
    at = 1;
    bullet = true;
  }
  std::string number_text;
  // The numeral helpers append to this shared result string. It is emptied before they run, read
  // into number_text and emptied again.
  std::string& out = command_results.string_value;
  out.clear();
  if (!bullet) {
    const std::size_t end = number_end(h, at, close);
    const std::string number = h.substr(at, end - at);
    at = end;
    if (is_numeric_text(number.c_str(), static_cast<int>(number.size()))) {
      // "(9) " becomes "(10) ": the bracket is the prefix, 9 turns into 10 and ") " is copied
      // below. Leading zeros are lost, so "09." gives "10.".
      number_text = std::to_string(std::atol(number.c_str()) + 1);
    } else {
      const int value = parse_chinese_number(number.data(), static_cast<int>(number.size()));
      // Text that is no number in either notation gives only the circle, without prefix or
      // separators.
      if (value < 0) return CIRCLE_ZERO;
      const std::string digits = std::to_string(value + 1);
      // A numeral written with units is continued with units, and one written as plain digits is
      // continued as digits.
      if (numeral_has_units(number.data(), static_cast<int>(number.size()))) append_chinese_numeral(digits.c_str());
      else append_fullwidth_digits(digits.c_str());
      number_text = out;
      out.clear();
    }
  }
  // The separators after the number stay as they were.
  std::size_t end = at;
  // The closing bracket is taken once, and only if it really follows the number; a header without
  // it stays without it.
  if (close && (high(close[0]) ? pair_at(h, end, close) : end < h.size() && h[end] == close[0]))
    end += high(close[0]) ? 2 : 1;
  while (end < h.size()) {
    // strchr also finds the terminating null, so a null byte has to be ruled out separately.
    if (!high(h[end]) && (std::strchr(":.)]>", h[end]) || h[end] == ' ') && h[end] != '\0') {
      ++end;
    } else if (pair_at(h, end, IDEOGRAPHIC_COMMA) || pair_at(h, end, FULLWIDTH_BLANK)) {
      end += 2;
    } else {
      break;
    }
  }
  return prefix + number_text + h.substr(at, end - at);
}

}  // namespace

void register_paraheader_variables() {
  set_system_variable_getter("ParaHeader", get_para_header);
  set_system_variable_getter("ParaHeaderNum", get_para_header_num);
  set_system_variable_getter("IsSingleParaHeader", get_is_single_para_header);
}

// Looks at the character under the cursor and returns the first character of its group, so that a
// numbering can start over. The result stays NULL for a character outside the groups.
int cmd_first_paraheader(const char*, int) {
  std::string& out = command_results.string_value;
  out = "NULL";
  Document* doc = current_document;
  if (!doc) return 0;
  const int c = doc->cursor_column;
  // Two bytes are needed at the cursor, so the last column of the line is refused as well.
  if (c < 0 || c + 1 >= line_length) return 0;
  int place = 0;
  std::string group;
  if (group_of(line_buffer + c, place, group) && group.size() >= 2) out = group.substr(0, 2);
  return 0;
}

int cmd_next_paraheader(const char*, int) {
  bool found = false;
  const std::string h = header_to_continue(found);
  if (!found) {
    // With nothing to continue, a new numbering starts at 1.
    command_results.string_value = "1. ";
    return 0;
  }
  // next_header uses string_value as working space, so the result is assigned only after it has
  // returned.
  command_results.string_value = next_header(h);
  return 0;
}
