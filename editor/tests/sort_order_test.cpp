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

TEST_F(SortOrder, EverySwitchGivesTheStableOrderOfTheLineComparison) {
  constexpr int kLines = 3000;
  const std::string last = std::to_string(kLines);
  const std::string block = "[line 1][column 3][mark block][line " + last + "][column 12][mark block]";
  // Each command and the options it sorts by (the command resets them
  // when it is done).
  const auto options = [](bool descending, bool exact, bool numeric, int from = 0, int to = 4094) {
    SortOptions o;
    o.descending = descending;
    o.ignore_case = !exact;
    o.numeric = numeric;
    o.start_column = from;
    o.end_column = to;
    return o;
  };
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

}  // namespace
