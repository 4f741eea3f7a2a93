// The matchers, the option letters and anchors, the inside-mark rule through
// the mark hooks, the change shorthand's record, the multi-file search, the
// dialog's history and [help].
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/private_copy.h"
#include "editor/editing/search_commands.h"
#include "editor/search/search_dialog_model.h"
#include "editor/document/search_mark_hooks.h"
#include "editor/search/search_state.h"
#include "editor/links/document_links.h"
#include "editor/shell/cell_screen.h"
#include "editor/tests/engine_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST(SearchMatching, FindsOnlyOnCharacterStartsAndNeverFoldsSecondBytes) {
  struct Case {
    const char* text;
    const char* pattern;
    int exact;
    int first;  // find_first_from(…, 0, …)
    int last;   // find_last_before(…, length, …)
  };
  const Case cases[] = {
      {"xx abc ABC", "abc", 0, 3, 7},
      {"xx abc ABC", "ABC", 1, 7, 7},
      {"xx abc ABC", "abd", 0, -1, -1},
      {"\xA4\x41 A", "A", 1, 3, 3},          // the first A is a second byte
      {"\xA4\x41\xA5\x61", "a", 0, -1, -1},  // second bytes never fold
      {"\xA4\x41\xA5\x61", "\xA5\x61", 0, 2, 2},
      {"\xA4\x41\xA5\x61", "\xA5\x41", 0, -1, -1},
      {"\xA4\xA4\xA4\xA4", "\xA4\xA4", 1, 0, 2},  // never from the middle byte 1
      {"aaaa", "aa", 0, 0, 2},
  };
  for (const Case& c : cases) {
    const int length = static_cast<int>(std::strlen(c.text));
    const int n = static_cast<int>(std::strlen(c.pattern));
    EXPECT_EQ(find_first_from(c.text, length, c.pattern, n, 0, c.exact), c.first) << c.text << " / " << c.pattern;
    EXPECT_EQ(find_last_before(c.text, c.pattern, length, n, c.exact), c.last) << c.text << " / " << c.pattern;
  }
  EXPECT_EQ(find_last_before("abc", "abc", 2, 3, 0), -1);  // p < n
}

TEST(SearchState, AnchorMarksAndOptionLetters) {
  struct Case {
    const char* typed;
    const char* pattern;
    int start, end;
  };
  const Case cases[] = {
      {"^abc", "abc", 1, 0},   {"^^abc", "abc", 2, 0}, {"abc$", "abc", 0, 1}, {"\\^abc", "^abc", 0, 0},
      {"abc\\$", "abc$", 0, 0}, {"^$", "", 1, 1},        {"$", "", 0, 1},       {"a^b$c", "a^b$c", 0, 0},
  };
  for (const Case& c : cases) {
    std::string copy = c.typed;
    std::uint8_t start = 9, end = 9;
    parse_pattern_anchors(copy, start, end);
    EXPECT_EQ(copy, c.pattern) << c.typed;
    EXPECT_EQ(start, c.start) << c.typed;
    EXPECT_EQ(end, c.end) << c.typed;
    EXPECT_EQ(search_state.pattern_length, static_cast<int>(copy.size()));
  }
  clear_search_state();
  parse_search_options("*-adeMqrw?x");
  const SearchState& s = search_state;
  EXPECT_EQ(s.repeat_flags, REPEAT_ALL | REPEAT_FROM_TOP);
  EXPECT_EQ(s.upward, 1);
  EXPECT_EQ(s.result_flags, RESULT_RECORD | RESULT_DELETE_LINE);
  EXPECT_EQ(s.exact_case + s.in_mark + s.query + s.whole_word, 4);
  clear_search_state();
  EXPECT_EQ(s.repeat_flags + s.upward + s.result_flags + s.exact_case + s.in_mark + s.query + s.whole_word, 0);
}

class SearchEngineTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    old_cwd_ = fs::current_path();
    work_ = fs::temp_directory_path() / ("scrivane_search_" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "sub");
    fs::current_path(work_);
  }
  void TearDown() override {
    search_mark_range = saved_range_;
    search_column_in_mark = saved_column_;
    search_copy_marked_text = saved_copy_;
    EngineTest::TearDown();
    fs::current_path(old_cwd_);
    fs::remove_all(work_);
  }
  static void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string line_of(Document& doc, int n) {
    commit_current_line();
    const int keep = doc.current_line;
    seek_line(doc, n);
    const unsigned char* r = current_record(doc);
    const LineRecord h = LineRecord::read(r);
    std::string text(reinterpret_cast<const char*>(LineRecord::text(r)), h.length);
    seek_line(doc, keep);
    if (&doc == current_document) load_current_line(doc);
    return text;
  }
  fs::path old_cwd_, work_;
  decltype(search_mark_range) saved_range_ = search_mark_range;
  decltype(search_column_in_mark) saved_column_ = search_column_in_mark;
  decltype(search_copy_marked_text) saved_copy_ = search_copy_marked_text;
};

// A block mark over lines 2-3 (0-based 1-2), columns 4 and on.
bool fake_range(SearchMarkRange& r) {
  r.top_line = 1;
  r.bottom_line = 2;
  return true;
}
int fake_column(int col) { return col >= 4 ? 1 : 0; }

TEST_F(SearchEngineTest, InsideMarkPassesOverMatchesOutsideIt) {
  write("t.txt", "ab ab\r\nab ab ab\r\nab\r\nab ab\r\n");
  search_mark_range = fake_range;
  search_column_in_mark = fake_column;
  ASSERT_EQ(run("[e t.txt][top][begin line][l/ab/m]"), 0);
  EXPECT_EQ(current_document->current_line, 1);
  EXPECT_EQ(current_document->cursor_column, 6);
  ASSERT_EQ(run("[top][begin line][l/ab/m*]"), 0);
  EXPECT_EQ(search_state.count, 1);  // line 3 has ab only at column 0
  // Without a mark nothing counts as inside.
  search_mark_range = saved_range_;
  search_column_in_mark = saved_column_;
  ASSERT_EQ(run("[top][begin line][l/ab/m]"), 0);
  EXPECT_EQ(command_results.found, 0);
}

TEST_F(SearchEngineTest, ChangeShorthandFillsTheRecord) {
  write("t.txt", "old text\r\n");
  EXPECT_EQ(run("[e t.txt][c/old/new/  *q]"), 0);  // the query takes Enter: yes
  const SearchState& s = search_state;
  EXPECT_EQ(s.search_string, "old");
  EXPECT_EQ(s.replacement, "new");
  EXPECT_EQ(s.option_text, "*q");
  EXPECT_EQ(s.mode, 2);
  EXPECT_EQ(s.query, 1);
  EXPECT_EQ(s.repeat_flags, REPEAT_ALL);
  // A locate keeps the replacement; texts are cut to 128 bytes.
  ASSERT_EQ(run("[l/" + std::string(200, 'x') + "/]"), 0);
  EXPECT_EQ(s.search_string.size(), 128u);
  EXPECT_EQ(s.replacement, "new");
  EXPECT_EQ(s.mode, 1);
}

TEST_F(SearchEngineTest, MultiFileSearchRecordsFilesWithCrLfLines) {
  write("a.txt", "one\r\nan abc here\r\nabc again abc\r\n");
  write("b.txt", "abc in a file of LF lines\n");
  write("c.dat", "abc\r\n");
  write("sub/d.txt", "x\r\n\tabc\r\n");
  fs::create_directory_symlink(work_, work_ / "sub" / "loop");  // never followed
  ASSERT_EQ(run("[e t.txt][l/abc/<*.txt]"), 0);
  EXPECT_EQ(search_state.count, 2);
  EXPECT_EQ(host.message_line, "Find 2 (abc) in 1 file");
  Document* results = find_document_by_name(".SEARCH");
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(current_document, results);
  EXPECT_EQ(line_of(*results, 1), "2:an abc here");
  EXPECT_EQ(line_of(*results, 2), "3:abc again abc");
  EXPECT_EQ(line_of(*results, 3), (work_ / "a.txt").string() + " : found 2\x02=> abc");
  ASSERT_EQ(run("[l/ABC/<e *.txt /S]"), 0);
  EXPECT_EQ(search_state.count, 0);
  ASSERT_EQ(run("[l/abc/<w *.txt /s]"), 0);
  EXPECT_EQ(search_state.count, 3);
  EXPECT_EQ(host.message_line, "Find 3 (abc) in 2 files");
  EXPECT_EQ(line_of(*results, results->line_count - 3), "2:        abc");  // the tab expanded
  // [goto found line] opens the file of the summary below.
  ASSERT_EQ(run("[line " + std::to_string(results->line_count - 2) + "][goto found line]"), 0);
  ASSERT_NE(current_document, results);
  EXPECT_EQ(current_document->current_line, 1);
  EXPECT_EQ(current_document->cursor_column, 8);  // the opened file's tab is expanded too
}

int fake_marked_text(char* buffer, int n) {
  std::snprintf(buffer, static_cast<std::size_t>(n), "%s", "marked");
  return 6;
}

TEST_F(SearchEngineTest, DialogHistoryKeepsNineteenAndConfirmFillsTheRecord) {
  search_history = SearchHistory{};
  for (int i = 0; i < 20; ++i) {
    open_search_dialog_model();
    search_history.working.search_text = "text" + std::to_string(i);
    search_history.selected = -1;
    confirm_search_dialog(false);
  }
  std::vector<SearchHistoryEntry> entries = search_history_in_order();
  ASSERT_EQ(entries.size(), 19u);
  EXPECT_EQ(entries.front().search_text, "text1");
  EXPECT_EQ(entries.back().search_text, "text19");
  choose_search_history_item(3);
  EXPECT_EQ(search_history.working.search_text, "text4");

  search_history.working = SearchHistoryEntry{"", 4, "mE*x", "*.txt /s"};
  search_history.selected = -1;
  confirm_search_dialog(true);
  const SearchState& s = search_state;
  EXPECT_EQ(s.option_text, "mE*");
  EXPECT_EQ(s.start_anchor, 1);
  EXPECT_EQ(s.end_anchor, 1);
  EXPECT_EQ(s.pattern_source, 1);
  EXPECT_EQ(s.file_pattern, "*.txt/S");
  EXPECT_EQ(s.in_mark + s.exact_case, 2);

  // A one-line mark fills the text; an entry with that text is taken whole.
  search_copy_marked_text = fake_marked_text;
  open_search_dialog_model();
  EXPECT_EQ(search_history.working.search_text, "marked");
  EXPECT_EQ(search_history.selected, -1);
  EXPECT_EQ(s.search_string, "marked");
  search_history.working.option_letters = "W";
  confirm_search_dialog(false);
  open_search_dialog_model();
  EXPECT_EQ(search_history.selected, 18);
  EXPECT_EQ(search_history.working.option_letters, "W");
}

int confirm_with_anchor() {
  search_history.working = SearchHistoryEntry{"", 3, "", ""};
  search_history.selected = -1;
  confirm_search_dialog(false);
  return 1;
}

TEST_F(SearchEngineTest, SearchDialogRunsAnEmptyTextWithAnAnchor) {
  write("t.txt", "abc\r\ndef\r\n");
  const auto keep = show_search_dialog;
  show_search_dialog = confirm_with_anchor;
  EXPECT_EQ(run("[e t.txt][top][search]"), 0);
  show_search_dialog = keep;
  EXPECT_EQ(current_document->cursor_column, 3);
  EXPECT_EQ(command_results.found, 1);
  // Without a front end the dialog cannot be shown: nothing happens.
  EXPECT_EQ(run("[line 2][search]"), 0);
  EXPECT_EQ(current_document->current_line, 1);
  EXPECT_EQ(current_document->cursor_column, 3);
}

TEST_F(SearchEngineTest, HelpFindsTheTopicAndKeepsTheUserSearch) {
  write("SCRIVANE.TXT", "Help\r\n\r\nsave  writes the file\r\n");
  platform::set_program_folder(work_);
  ASSERT_EQ(run("[e t.txt][l/mine/][help save]"), 0);
  EXPECT_EQ(current_document->current_line, 2);
  EXPECT_EQ(search_state.search_string, "mine");
  EXPECT_EQ(run("[help nothing]"), 54);
  EXPECT_EQ(current_document->current_line, 0);
}

TEST_F(SearchEngineTest, MatchComparesScreenCells) {
  ensure_cell_screen();
  put_cell_string(2, 3, "hello world", 7);
  struct Case {
    const char* command;
    int found;
    int error;
  };
  const Case cases[] = {
      {"[match 3 4 hello]", 1, 0},         {"[match 3 10 world]", 1, 0}, {"[match 3 4 help]", 0, 0},
      {"[match 3 5000 hello]", 0, 0},      {"[match 500 4 hello]", 0, 0},  // outside the grid
      {"[match 0 4 hello]", 0, ERR_BAD_COMMAND}, {"[match 3 4]", 0, ERR_BAD_COMMAND},
  };
  for (const Case& c : cases) {
    command_results.found = 7;
    EXPECT_EQ(run(c.command), c.error) << c.command;
    if (c.error == 0) {
      EXPECT_EQ(command_results.found, c.found) << c.command;
    }
  }
}


// A forward search passes over lines a page at a time and lets the matcher
// decide only where the pattern's bytes turn up: each search must land on
// the line and column the line-by-line matcher gives, across many pages
// (more than one scan's budget), where a second byte starts the bytes, and
// with letters in either case. The file is large enough to be read through
// a private copy, whose bytes tell which pages need not be read again.
TEST_F(SearchEngineTest, ForwardSearchOverManyPagesFindsWhatTheMatcherFinds) {
  std::vector<std::string> lines;
  for (int i = 0; i < 80000; ++i) lines.push_back("filler text \xA4\xA4\xA4\xE5 line " + std::to_string(i));
  lines[7] = "x \xA4nEEdle";          // "nEEdle" starts on a second byte: no match
  lines[30000] = "y \xA4needle";      // the same, far into the copy
  lines[9000] = "a NeEdLe here";      // found without exact case only
  lines[20000] = "and needle there";  // found in either case
  lines[39990] = "needl";             // the bytes run into the next line's header
  lines[39991] = "e";
  std::string file;
  for (const std::string& l : lines) file += l + "\r\n";
  write("many.txt", file);
  ASSERT_EQ(run("[e many.txt]"), 0);
  ASSERT_EQ(current_document->line_count, 80000);
  ASSERT_EQ(private_copies_alive(), 1);

  auto expected = [&](int from_line, const char* pattern, int exact) {
    for (int i = from_line; i < static_cast<int>(lines.size()); ++i) {
      const std::string& l = lines[static_cast<std::size_t>(i)];
      if (int c = find_first_from(l.data(), static_cast<int>(l.size()), pattern, static_cast<int>(std::strlen(pattern)),
                                  0, exact);
          c >= 0)
        return std::pair{i, c};
    }
    return std::pair{-1, -1};
  };
  struct Case {
    const char* macro;
    const char* pattern;
    int exact;
  };
  for (const Case& c : {Case{"[top][l/needle/]", "needle", 0}, Case{"[top][l/needle/e]", "needle", 1},
                        Case{"[top][l/\xA4\xE5 line 39999/]", "\xA4\xE5 line 39999", 0}}) {
    const auto [line, column] = expected(0, c.pattern, c.exact);
    ASSERT_EQ(run(c.macro), 0) << c.macro;
    EXPECT_EQ(command_results.found, 1) << c.macro;
    EXPECT_EQ(current_document->current_line, line) << c.macro;
    EXPECT_EQ(current_document->cursor_column, column) << c.macro;
    EXPECT_EQ(std::string(line_buffer, line_length), lines[static_cast<std::size_t>(line)]) << c.macro;
  }
  // Found from the last find on, then nothing more; the cursor stays.
  ASSERT_EQ(run("[top][l/needle/][find next]"), 0);
  EXPECT_EQ(current_document->current_line, 20000);
  ASSERT_EQ(run("[find next]"), 0);
  EXPECT_EQ(command_results.found, 0);
  EXPECT_EQ(current_document->current_line, 20000);
  ASSERT_EQ(run("[top][l/needle/*]"), 0);
  EXPECT_EQ(search_state.count, 2);
  ASSERT_EQ(run("[top][l/absent/]"), 0);
  EXPECT_EQ(command_results.found, 0);
  EXPECT_EQ(current_document->current_line, 0);
}

// The byte search looks at many places at once; it must land where the
// plain matcher does, wherever in its stride the pattern lies, on letters
// in either case beside bytes that differ from a letter only in the case
// bit ('@' and '`', 0xC1 and 0xE1), on second bytes, with short and long
// patterns, and on a line whose first candidate is refused.
TEST_F(SearchEngineTest, ForwardSearchLandsWhereThePlainMatcherDoesOnRandomLines) {
  std::mt19937 random(7);
  const std::string alphabet = "aAbB@`1 \xA4\xA5\xC1\xE1";
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<std::string> lines(3000);
  for (std::string& l : lines)
    for (int i = pick(90); i > 0; --i) l += alphabet[static_cast<std::size_t>(pick(static_cast<int>(alphabet.size())))];
  std::string file;
  for (const std::string& l : lines) file += l + "\r\n";
  write("random.txt", file);
  ASSERT_EQ(run("[e random.txt]"), 0);
  ASSERT_EQ(current_document->line_count, static_cast<int>(lines.size()));

  for (int round = 0; round < 150; ++round) {
    // A piece of a line, so that most patterns are found somewhere.
    const std::string& from = lines[static_cast<std::size_t>(pick(static_cast<int>(lines.size())))];
    if (from.empty()) continue;
    const int at = pick(static_cast<int>(from.size()));
    std::string pattern = from.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(1 + pick(round % 3 == 0 ? 24 : 4)));
    while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
    if (pattern.empty() || pattern.front() == ' ') continue;
    const int exact = round % 4 == 0;
    const int start = pick(static_cast<int>(lines.size()));
    int line = -1, column = -1;
    for (int i = start; i < static_cast<int>(lines.size()) && line < 0; ++i) {
      const std::string& l = lines[static_cast<std::size_t>(i)];
      column = find_first_from(l.data(), static_cast<int>(l.size()), pattern.data(), static_cast<int>(pattern.size()), 0, exact);
      if (column >= 0) line = i;
    }
    seek_current_line(start);
    load_current_line(*current_document);
    current_document->cursor_column = 0;
    const std::string macro = "[l/" + pattern + (exact ? "/e]" : "/]");
    ASSERT_EQ(run(macro), 0) << macro;
    SCOPED_TRACE(macro + " from line " + std::to_string(start));
    EXPECT_EQ(command_results.found, line >= 0 ? 1 : 0);
    if (line < 0) continue;
    EXPECT_EQ(current_document->current_line, line);
    EXPECT_EQ(current_document->cursor_column, column);
  }
}

}  // namespace
