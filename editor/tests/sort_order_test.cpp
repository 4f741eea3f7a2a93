// [sort] against a plain stable sort of the same lines by the line
// comparison itself: random lines made to tie in their first bytes and far
// past them, to differ only in case or in trailing blanks, to hold Big5
// pairs whose second byte is a letter (never folded), to end before or
// inside a block's key, and to lead with numbers. The sort orders keys held
// apart from the lines; this holds it to the comparison, ties in their
// first order, for every switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "editor/sorting/sort_lines.h"
#include "editor/tests/engine_fixture.h"

namespace {

class SortOrder : public EngineTest {};

std::vector<std::string> random_lines(unsigned seed, int count) {
  static const std::vector<std::string> pieces = {
      "a", "A", "b", "B", "z", " ", "  ", "0", "9", "-", "12", "007",
      "\xA4\x61",  // a Big5 character whose second byte is 'a'
      "\xA4\x41",  // ... and 'A'
      "\xB0\x7A", "\xA1\x40", "common prefix ", "COMMON PREFIX "};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 7);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::string line;
    for (int n = length(rng); n > 0; --n) line += pieces[piece(rng)];
    lines.push_back(line);
  }
  return lines;
}

SortOptions options(bool descending, bool exact, bool numeric, int from = 0, int to = 4094) {
  SortOptions o;
  o.descending = descending;
  o.ignore_case = !exact;
  o.numeric = numeric;
  o.start_column = from;
  o.end_column = to;
  return o;
}

TEST_F(SortOrder, EverySwitchGivesTheStableOrderOfTheLineComparison) {
  constexpr int kLines = 3000;
  const std::string last = std::to_string(kLines);
  const std::string block = "[line 1][column 3][mark block][line " + last + "][column 12][mark block]";
  // Each command and the options it sorts by (the command resets them
  // when it is done).
  const std::vector<std::pair<std::string, SortOptions>> commands = {
      {"[sort]", options(false, false, false)},
      {"[sort /E]", options(false, true, false)},
      {"[sort /D]", options(true, false, false)},
      {"[sort /E /D]", options(true, true, false)},
      {"[sort /n]", options(false, false, true)},
      {"[sort /n /D]", options(true, false, true)},
      {block + "[sort]", options(false, false, false, 2, 11)},
      {block + "[sort /D /E]", options(true, true, false, 2, 11)},
  };
  unsigned seed = 1;
  for (const auto& [command, sorted_by] : commands) {
    SCOPED_TRACE(command);
    const std::vector<std::string> lines = random_lines(seed++, kLines);
    const std::string name = "sorted" + std::to_string(seed) + ".txt";
    Document* doc = open_document_lines(name.c_str(), lines);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(run(command), 0);
    sort_options = sorted_by;
    std::vector<std::string> expected = lines;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::string& a, const std::string& b) { return compare_line_records(a, b) < 0; });
    const std::vector<std::string> got = document_text(doc);
    ASSERT_EQ(got.size(), expected.size());
    std::size_t first_wrong = 0;
    while (first_wrong < got.size() && got[first_wrong] == expected[first_wrong]) ++first_wrong;
    EXPECT_EQ(first_wrong, got.size()) << "first out of place: [" << got[first_wrong] << "] where ["
                                       << expected[first_wrong] << "] belongs";
    sort_options = SortOptions{};
    ASSERT_EQ(run("[unmark]"), 0);
  }
}


// The comparison as the columns read one byte at a time: blanks past a
// line's end, ASCII letters folded unless they are the second byte of a
// Big5 pair, a leading number by its value. The comparison skips what two
// lines share; this holds it to the plain reading for every switch and
// every key's columns, including keys that start inside a character.
int plain_comparison(std::string a, std::string b, const SortOptions& o) {
  if (o.descending) std::swap(a, b);
  const int la = static_cast<int>(a.size()), lb = static_cast<int>(b.size());
  const int S = o.start_column, E = o.end_column;
  if (la <= S) return lb > S ? -1 : 0;
  if (lb <= S) return 1;
  const auto trails = [](const std::string& s) {
    std::vector<bool> trail(s.size(), false);
    for (std::size_t i = 0; i < s.size(); ++i)
      if (static_cast<unsigned char>(s[i]) >= 0x81 && static_cast<unsigned char>(s[i]) <= 0xFE && i + 1 < s.size())
        trail[++i] = true;
    return trail;
  };
  const std::vector<bool> ta = trails(a), tb = trails(b);
  const auto at = [&](const std::string& s, const std::vector<bool>& trail, int i) {
    unsigned char c = i < static_cast<int>(s.size()) ? static_cast<unsigned char>(s[static_cast<std::size_t>(i)]) : ' ';
    if (o.ignore_case && i < static_cast<int>(s.size()) && !trail[static_cast<std::size_t>(i)] && c >= 'a' && c <= 'z')
      c = static_cast<unsigned char>(c - 32);
    return c;
  };
  int from = S;
  const auto number_byte = [](char c) { return (c >= '0' && c <= '9') || c == '-'; };
  if (o.numeric && number_byte(a[static_cast<std::size_t>(S)]) && number_byte(b[static_cast<std::size_t>(S)])) {
    const auto value = [&](const std::string& s) {
      long long v = 0;
      bool negative = false;
      for (int i = S; i <= std::min(E, 127) && i < static_cast<int>(s.size()); ++i) {
        const char c = s[static_cast<std::size_t>(i)];
        if (c == '-' && i == S) negative = true;
        else if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
        else break;
      }
      return negative ? -v : v;
    };
    if (value(a) != value(b)) return value(a) < value(b) ? -1 : 1;
    from = S + 1;
  }
  for (int i = from; i <= E && (i < la || i < lb); ++i)
    if (at(a, ta, i) != at(b, tb, i)) return at(a, ta, i) < at(b, tb, i) ? -1 : 1;
  return 0;
}

TEST_F(SortOrder, TheLineComparisonReadsTheKeyColumnsByteByByte) {
  std::vector<std::string> lines = random_lines(99, 400);
  // Long shared runs, a Big5 pair cut by the line's end, a letter after it.
  lines.insert(lines.end(), {std::string(40, 'x') + "a", std::string(40, 'x') + "A", std::string(40, 'x') + "a  ",
                             std::string(40, 'x'), "\xA4", "\xA4" "a", "\xA4" "A", "x\xA4" "a", "x\xA4" "A"});
  const std::vector<std::pair<int, int>> columns = {{0, 4094}, {1, 4094}, {2, 11}, {3, 5}, {0, 0}, {41, 4094}};
  int checked = 0;
  for (const bool descending : {false, true})
    for (const bool ignore_case : {false, true})
      for (const bool numeric : {false, true})
        for (const auto& [from, to] : columns) {
          const SortOptions o = options(descending, !ignore_case, numeric, from, to);
          sort_options = o;
          for (std::size_t i = 0; i < lines.size(); ++i)
            for (std::size_t j = i; j < lines.size(); j += 1 + (j * 7 + i) % 5) {
              const int want = plain_comparison(lines[i], lines[j], o);
              const int got = compare_line_records(lines[i], lines[j]);
              ASSERT_EQ((got > 0) - (got < 0), want)
                  << "lines " << i << " and " << j << ", columns " << from << ".." << to << (descending ? " /D" : "")
                  << (ignore_case ? "" : " /E") << (numeric ? " /N" : "");
              ++checked;
            }
        }
  sort_options = SortOptions{};
  EXPECT_GT(checked, 100000);
}

}  // namespace
