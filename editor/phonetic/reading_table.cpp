/*
 * Maps Big5 codes to lines of the reading table, loads the two data files, and picks one reading
 * where a character has several. A lookup runs from big5_reading_index to readings_of, and
 * choose_reading is needed only when that returns more than one code. Both loaders replace the old
 * contents only after the file has been read. Unknown codes and characters without rules are no
 * errors: they end in -1, an empty view or reading 0.
 */
#include "editor/phonetic/reading_table.h"

#include <algorithm>
#include <cstring>

#include "platform/atomic_file.h"

namespace {

// Closes the gap between the two trail ranges, giving 157 consecutive positions for each lead
// byte: 40..7E become 0..62 and A1..FE become 63..156.
int trail_offset(int trail) {
  if (trail >= 0x40 && trail <= 0x7E) return trail - 0x40;
  if (trail >= 0xA1 && trail <= 0xFE) return trail - 0x62;
  return -1;
}

bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

// The two bytes at text[pos] form a Big5 character.
bool big5_at(std::string_view text, std::size_t pos) {
  return pos + 1 < text.size() && (static_cast<unsigned char>(text[pos]) & 0x80) != 0;
}

// Symbols count as a pause: punctuation, the ETen symbol rows, kana.
bool is_symbol(int lead, int trail) {
  if (lead >= 0xA1 && lead <= 0xA3) return true;
  if (lead == 0xC6 && trail >= 0xA1) return true;
  return lead == 0xC7 || lead == 0xC8;
}

// Steps by whole characters, so the trail byte of one and the lead byte of the next cannot match
// as a pair. ch must hold two bytes.
bool holds_character(const std::string& characters, std::string_view ch) {
  for (std::size_t k = 0; k + 1 < characters.size(); k += 2)
    if (characters[k] == ch[0] && characters[k + 1] == ch[1]) return true;
  return false;
}

}  // namespace

int big5_reading_index(int lead, int trail) {
  const int t = trail_offset(trail);
  if (t < 0) return -1;
  const int code = lead << 8 | trail;
  if (code < 0xA440) return -1;
  // For example A4A4 has trail offset 66 and lead offset 0, so its index is 66. C67E gives 34 *
  // 157 + 62 = 5400.
  if (code <= 0xC67E) return (lead - 0xA4) * 157 + t;
  // The formula runs past the table for the last codes: F9FE gives 13093, beyond the 13060 lines,
  // and readings_of answers that with an empty view.
  if (lead >= 0xC9 && code <= 0xF9FE) return 5401 + (lead - 0xC9) * 157 + t;
  return -1;
}

bool is_phonetic_glyph(int lead, int trail) {
  if (lead >= 0x83 && lead <= 0x8A) return trail_offset(trail) >= 0;
  return lead == 0x8B && trail >= 0x40 && trail <= 0x6D;
}

bool ReadingTable::load(const std::string& system_path) {
  std::string bytes;
  if (!platform::read_whole_file(system_path, bytes)) return false;
  lines.clear();
  std::size_t start = 0;
  while (start < bytes.size() && lines.size() < READING_TABLE_LINES) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::size_t stop = end;
    if (stop > start && bytes[stop - 1] == '\r') --stop;
    // Halving and doubling drops an odd last byte, and the cap is 12 bytes: 3 bytes become 2, and
    // 14 become 12.
    std::size_t length = std::min<std::size_t>((stop - start) / 2 * 2, 2 * MAX_READINGS);
    std::string line = bytes.substr(start, length);
    // Only reading glyph codes belong in a line.
    std::string codes;
    for (std::size_t k = 0; k + 1 < line.size(); k += 2)
      if (is_phonetic_glyph(static_cast<unsigned char>(line[k]), static_cast<unsigned char>(line[k + 1])))
        codes += line.substr(k, 2);
    // A line is stored even when no code is left in it, because its position is the index of its
    // character.
    lines.push_back(codes);
    start = end + 1;
  }
  return true;
}

std::string_view ReadingTable::readings_of(int index) const {
  if (index < 0 || index >= static_cast<int>(lines.size())) return {};
  return lines[static_cast<std::size_t>(index)];
}

// The file starts with a two-byte entry count, low byte first, then four bytes for each entry;
// rule data follows. With one entry the rule data begins at byte 6. A file too short for its entry
// list fails and leaves no entries.
bool ReadingRules::load(const std::string& system_path) {
  std::string bytes;
  if (!platform::read_whole_file(system_path, bytes)) return false;
  entries.clear();
  if (bytes.size() < 2) return false;
  const auto u8 = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  const std::size_t n = u8(0) | u8(1) << 8;
  const std::size_t data = 2 + 4 * n;
  if (data > bytes.size()) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = 2 + 4 * i;
    Entry e;
    e.lead = u8(at);
    e.trail = u8(at + 1);
    // The offset is signed and counts from the start of the rule data. A negative one, or one past
    // the file, leaves the entry without rules.
    const auto offset = static_cast<std::int16_t>(u8(at + 2) | u8(at + 3) << 8);
    std::size_t p = data + static_cast<std::size_t>(offset);
    if (offset >= 0 && p < bytes.size()) {
      // The rule count is a signed byte too, so a negative one reads no rules.
      const int k = static_cast<signed char>(bytes[p++]);
      for (int r = 0; r < k && p < bytes.size(); ++r) {
        Rule rule;
        rule.number = static_cast<signed char>(bytes[p++]);
        const std::size_t end = bytes.find('\0', p);
        // Rules read completely before this point stay in the entry.
        if (end == std::string::npos) break;  // a rule cut off by the end of the file
        rule.characters = bytes.substr(p, end - p);
        p = end + 1;
        e.rules.push_back(std::move(rule));
      }
    }
    entries.push_back(std::move(e));
  }
  return true;
}

// The first entry for a character wins. The pointer is valid only until entries changes, as on
// another load.
const ReadingRules::Entry* ReadingRules::find(int lead, int trail) const {
  for (const Entry& e : entries)
    if (e.lead == lead && e.trail == trail) return &e;
  return nullptr;
}

int choose_reading(const ReadingRules& rules, std::string_view text, std::size_t pos, std::string_view next_line,
                   std::string_view previous, int count) {
  static const char PAUSE[] = "\xA1\x41";  // ，
  std::string_view next;
  std::size_t p = pos + 2;
  while (p < text.size() && is_blank_or_tab(text[p])) ++p;
  // The next line is consulted only when nothing but blanks follows on this one. A letter here
  // leaves next empty, which then counts as a pause.
  if (p < text.size()) {
    if (big5_at(text, p)) next = text.substr(p, 2);
  } else {
    std::size_t q = 0;
    while (q < next_line.size() && is_blank_or_tab(next_line[q])) ++q;
    if (big5_at(next_line, q)) next = next_line.substr(q, 2);
  }
  if (next.empty() || is_symbol(static_cast<unsigned char>(next[0]), static_cast<unsigned char>(next[1])))
    next = std::string_view(PAUSE, 2);
  const ReadingRules::Entry* e =
      rules.find(static_cast<unsigned char>(text[pos]), static_cast<unsigned char>(text[pos + 1]));
  if (!e) return 0;
  // Rules are tried in file order and the first match decides. Numbers count from 1 and the sign
  // picks the neighbour, so 2 and -2 both choose index 1. A rule numbered 0 never matches.
  for (const ReadingRules::Rule& rule : e->rules) {
    int chosen = -1;
    if (rule.number >= 1 && holds_character(rule.characters, next)) chosen = rule.number - 1;
    else if (rule.number <= -1 && previous.size() == 2 && holds_character(rule.characters, previous))
      chosen = -rule.number - 1;
    // A match beyond the available readings falls back to the first one, and later rules are not
    // tried.
    if (chosen >= 0) return chosen < count ? chosen : 0;
  }
  return 0;
}
