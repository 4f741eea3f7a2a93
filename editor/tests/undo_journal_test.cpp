// The undo and redo journals where a case folder cannot show the fault: many
// keys in a row (each run() is one key, one unit), random edit sequences on a
// document spanning many blocks, closed documents and the journal's limits.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "editor/command/command_handlers.h"
#include "editor/core/errors.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/redo_journal.h"
#include "editor/document/undo_journal.h"
#include "editor/links/document_links.h"
#include "editor/tests/engine_fixture.h"

namespace {

class UndoJournalTest : public EngineTest {
 protected:
  Document* open_lines(const char* name, const std::vector<std::string>& lines) {
    return open_document_lines(name, lines);
  }
  // Every line of the document, one per entry.
  std::vector<std::string> text(Document* doc) { return document_text(doc); }
};

// The first line where two texts differ, for readable failures.
std::string first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "<none>", y = i < b.size() ? b[i] : "<none>";
    if (x != y) return "line " + std::to_string(i) + ": \"" + x + "\" vs \"" + y + "\"";
  }
  return "";
}

std::vector<std::string> numbered_lines(int count, int width) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::string s = "line " + std::to_string(i) + " ";
    while (static_cast<int>(s.size()) < width) s += static_cast<char>('a' + (i + s.size()) % 26);
    lines.push_back(s);
  }
  return lines;
}

TEST_F(UndoJournalTest, RandomEditsUndoAndRedoToIdenticalText) {
  const char* edits[] = {"'xy'",        "'\xA4\xA4'",       "[delete line]", "[split]",
                         "[join]",      "[insert line]",  "[exchange up]", "[exchange down]",
                         "[erase end line]", "[undelete line]", "[erase begin line]", "[line tab]",
                         "\\R'q'\\I",     "[split][join]"};
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    free_all_documents();
    reset_undo_state();
    // Enough text for many blocks.
    Document* doc = open_lines(".random", numbered_lines(300, 70));
    ASSERT_NE(doc->first_block, doc->last_block) << "the text should span several blocks";
    std::mt19937 random(seed);
    std::vector<std::vector<std::string>> states{text(doc)};
    std::vector<std::string> log;
    for (int step = 0; step < 60; ++step) {
      const int line = static_cast<int>(random() % static_cast<unsigned>(doc->line_count)) + 1;
      const int column = static_cast<int>(random() % 80) + 1;
      const std::string edit = edits[random() % std::size(edits)];
      run("[line " + std::to_string(line) + "][column " + std::to_string(column) + "]");
      const std::size_t before = undo_journal.record_count;
      run(edit);
      if (undo_journal.record_count == before) continue;  // refused: no unit to take back
      log.push_back(edit + " at " + std::to_string(line) + ":" + std::to_string(column));
      states.push_back(text(doc));
    }
    const int steps = static_cast<int>(log.size());
    for (int step = steps; step > 0; --step) {
      run("[undo]");
      ASSERT_EQ(first_difference(text(doc), states[static_cast<std::size_t>(step - 1)]), "")
          << "undo back to state " << step - 1 << " after " << log[static_cast<std::size_t>(step - 1)];
    }
    for (int step = 1; step <= steps; ++step) {
      run("[redo]");
      ASSERT_EQ(first_difference(text(doc), states[static_cast<std::size_t>(step)]), "")
          << "redo forward to state " << step << " after " << log[static_cast<std::size_t>(step - 1)];
    }
  }
}

TEST_F(UndoJournalTest, EachKeyIsOneUnitAndTheFirstStateIsUnmodified) {
  Document* doc = open_lines("plain.txt", {"abc"});
  run("[column 4]");
  for (const char* key : {"'x'", "'y'", "'z'"}) run(key);
  EXPECT_EQ(text(doc)[0], "abcxyz");
  run("[undo]");
  EXPECT_EQ(text(doc)[0], "abcxy");
  EXPECT_TRUE(is_document_modified(doc));
  run("[undo]");
  run("[undo]");
  EXPECT_EQ(text(doc)[0], "abc");
  EXPECT_FALSE(is_document_modified(doc)) << "back to the unmodified text";
  EXPECT_EQ(run("[undo][redo]"), 0);  // empty undo journal: nothing, no error
  EXPECT_EQ(text(doc)[0], "abcx");
  EXPECT_TRUE(is_document_modified(doc));
}

TEST_F(UndoJournalTest, PartialJoinUndoesWithoutDuplicatingText) {
  Document* doc = open_lines(".join", {"ab", "one two three", "end"});
  margin_state.on = 1;
  margin_state.right = 6;  // room for part of the next line only
  ASSERT_EQ(run("[join]"), 0);
  ASSERT_EQ(doc->line_count, 3);
  ASSERT_NE(text(doc)[1], "one two three");
  run("[undo]");
  EXPECT_EQ(text(doc), (std::vector<std::string>{"ab", "one two three", "end"}));
  run("[redo]");
  run("[undo]");
  EXPECT_EQ(text(doc), (std::vector<std::string>{"ab", "one two three", "end"}));
}

TEST_F(UndoJournalTest, ClosingADocumentDropsItsStepsAndUndoSwitchesFirst) {
  Document* a = open_lines(".a", {"alpha"});
  run("[column 6]'A'");
  Document* b = open_lines(".b", {"beta"});
  run("[column 5]'B'");
  switch_document(a);
  run("[undo]");  // the newest step is in .b: only switches
  EXPECT_EQ(current_document, b);
  EXPECT_EQ(text(b)[0], "betaB");
  free_document(b);
  ASSERT_EQ(current_document, a);
  EXPECT_EQ(run("[undo]"), 0);
  EXPECT_EQ(text(a)[0], "alpha");
  EXPECT_TRUE(undo_journal.empty());
  for (const UndoGroup& g : redo_journal.groups) EXPECT_NE(g.document, b);
}

TEST_F(UndoJournalTest, AnEditMadeWithBackupOffDropsTheOlderSteps) {
  Document* doc = open_lines(".off", {"one", "two"});
  run("[line 2][delete line]");
  setopt_BACKUP("OFF");
  run("[line 1][insert line]");
  setopt_BACKUP("ON");
  // Re-inserting "two" at its old number would now land in the wrong place.
  EXPECT_EQ(run("[undo]"), 0);
  EXPECT_EQ(text(doc), (std::vector<std::string>{"one", ""}));
}

TEST_F(UndoJournalTest, SuspensionNests) {
  Document* doc = open_lines(".nest", {"abc"});
  suspend_undo_recording();
  suspend_undo_recording();
  resume_undo_recording();
  run("[column 4]'x'");  // still suspended once
  resume_undo_recording();
  EXPECT_TRUE(undo_journal.empty());
  run("'y'");
  run("[undo]");
  EXPECT_EQ(text(doc)[0], "abcx");
}

TEST_F(UndoJournalTest, TheLimitDropsTheOldestUnitsAndUndoStillWorks) {
  Document* doc = open_lines(".limit", numbered_lines(5, 10));
  undo_record_limit = 10;
  const std::vector<std::string> start = text(doc);
  std::vector<std::vector<std::string>> states{start};
  for (int i = 0; i < 30; ++i) {
    run("[line " + std::to_string(i % 5 + 1) + "][column 3]'" + std::string(1, static_cast<char>('a' + i % 26)) + "'");
    states.push_back(text(doc));
  }
  EXPECT_LE(undo_journal.record_count, 10u);
  EXPECT_GT(undo_journal.record_count, 0u);
  int undone = 0;
  while (!undo_journal.empty()) {
    run("[undo]");
    ++undone;
    ASSERT_EQ(text(doc), states[states.size() - 1 - static_cast<std::size_t>(undone)]);
  }
  EXPECT_EQ(undone, 10);
  EXPECT_EQ(run("[undo]"), 0);  // nothing left: no error, no change
  EXPECT_EQ(text(doc), states[states.size() - 11]);
}

// One key's change larger than the limit is never taken back in part: the
// journal keeps one step for it that [undo] refuses, every time, leaving the
// text as it is; the next key's unit is kept and taken back whole.
TEST_F(UndoJournalTest, AUnitLargerThanTheLimitIsRefusedWholeAndTheNextKeyIsKept) {
  Document* doc = open_lines(".big", {"x"});
  undo_record_limit = 10;
  ASSERT_EQ(run("[repeat 25]'line'[split][end]"), 0);
  const std::vector<std::string> after_big = text(doc);
  ASSERT_EQ(host.boxes.size(), 1u);  // said once, when it outgrew the journal
  ASSERT_EQ(run("'m'[split]"), 0);
  EXPECT_EQ(run("[undo]"), 0);
  EXPECT_EQ(text(doc), after_big);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(run("[undo]"), ERR_UNDO_NOT_KEPT);
    EXPECT_EQ(text(doc), after_big);
  }
  EXPECT_EQ(host.boxes.size(), 1u);
}

// A change known to be too large is asked about before it is made: No
// leaves text and journal as they were, Yes makes it without a step to
// take back.
TEST_F(UndoJournalTest, AChangeKnownTooLargeIsAskedFirst) {
  Document* doc = open_lines("big.txt", numbered_lines(40, 30));
  undo_byte_limit = 200;
  ASSERT_EQ(run("[line 2]'z'"), 0);
  const std::vector<std::string> before = text(doc);
  host.yes_no_answers = {false};
  EXPECT_EQ(run("[top][mark line][bottom][mark line][delete mark]"), ERR_CANCELLED);
  EXPECT_EQ(text(doc), before);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(run("[undo]"), 0);  // the typed z, still there to take back
  EXPECT_EQ(text(doc)[1], numbered_lines(40, 30)[1]);
  host.yes_no_answers = {true};
  EXPECT_EQ(run("[top][mark line][bottom][mark line][delete mark]"), 0);
  EXPECT_EQ(doc->line_count, 1);
  EXPECT_EQ(run("[undo]"), ERR_UNDO_NOT_KEPT);
  EXPECT_EQ(doc->line_count, 1);
}

// The undo of a paste takes it back whatever its size; its redo is kept
// only while the pasted lines fit the journal.
TEST_F(UndoJournalTest, APastedRangeIsTakenBackAndRedoneWhileItFits) {
  for (const bool fits : {true, false}) {
    SCOPED_TRACE(fits ? "fits" : "larger than the journal");
    free_all_documents();
    Document* doc = open_lines("paste.txt", numbered_lines(40, 30));
    const std::vector<std::string> before = text(doc);
    undo_byte_limit = fits ? 8u << 20 : 200;
    ASSERT_EQ(run("[top][mark line][bottom][mark line][copy clipboard][unmark][line 2]"), 0);
    ASSERT_EQ(run("[paste clipboard]"), 0);
    const std::vector<std::string> pasted = text(doc);
    ASSERT_EQ(pasted.size(), 80u);
    EXPECT_EQ(run("[undo]"), 0);
    EXPECT_EQ(text(doc), before);
    EXPECT_EQ(run("[redo]"), 0);
    EXPECT_EQ(text(doc), fits ? pasted : before);
  }
}

TEST_F(UndoJournalTest, AWrappingKeystrokeIsTakenBackByOneUndo) {
  struct Case {
    const char* line;
    int column;
    const char* typed;
    const char* first;
    const char* second;
    int cursor;  // column on the second line
  };
  // Right margin at column 10 (0-based 9).
  for (const Case c : {Case{"one two three", 14, "'x'", "one two", "threex", 6},
                       Case{"\xA4\xA4\xA4\xE5\xA6\x72\xA4\xA4\xA4\xE5", 11, "'\xA6\x72'",
                            "\xA4\xA4\xA4\xE5\xA6\x72\xA4\xA4\xA4\xE5", "\xA6\x72", 2},
                       Case{"abcdefghijkl", 13, "'m'", "abcdefghijklm", nullptr, 13}}) {
    SCOPED_TRACE(c.line);
    free_all_documents();
    reset_undo_state();
    Document* doc = open_lines(".wrap", {c.line});
    margin_state.on = 1;
    margin_state.right = 9;
    run("[column " + std::to_string(c.column) + "]");
    run(c.typed);
    const auto lines = text(doc);
    EXPECT_EQ(lines[0], c.first);
    if (c.second) {
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[1], c.second);
      EXPECT_EQ(doc->current_line, 1);
    } else {
      EXPECT_EQ(lines.size(), 1u);  // no blank and no Chinese character: no break
    }
    EXPECT_EQ(doc->cursor_column, c.cursor);
    run("[undo]");
    EXPECT_EQ(text(doc), std::vector<std::string>{c.line});
    margin_state = MarginState{};
  }
}

// Inside one key's macro an [undo] or [redo] closes the unit: a second
// [undo] takes back only what came after the first, never the unit of an
// older key; undo and redo in a loop each take back one round.
TEST_F(UndoJournalTest, UndoAndRedoInsideOneMacroEndTheUnit) {
  Document* doc = open_lines(".m", {"start"});
  ASSERT_EQ(run("'X'"), 0);
  ASSERT_EQ(run("'ab'[undo]'cd'[undo]"), 0);
  EXPECT_EQ(text(doc), std::vector<std::string>{"Xstart"});

  free_all_documents();
  reset_undo_state();
  doc = open_lines(".m", {"start"});
  ASSERT_EQ(run("[repeat 60]'a'[undo][redo][end]"), 0);
  EXPECT_EQ(text(doc), std::vector<std::string>{std::string(60, 'a') + "start"});
  EXPECT_EQ(undo_journal.record_count, 60u);
  // Each round is a unit of its own: 60 [undo]s restore the text and 60
  // [redo]s bring every round back.
  for (int i = 0; i < 60; ++i) ASSERT_EQ(run("[undo]"), 0);
  EXPECT_EQ(text(doc), std::vector<std::string>{"start"});
  for (int i = 0; i < 60; ++i) ASSERT_EQ(run("[redo]"), 0);
  EXPECT_EQ(text(doc), std::vector<std::string>{std::string(60, 'a') + "start"});
}

TEST_F(UndoJournalTest, RefusedJoinLeavesNoStep) {
  Document* doc = open_lines(".refused", {"abcdef", "\xA4\xA4\xA4\xE5"});
  margin_state.on = 1;
  margin_state.right = 5;  // room for one byte: half a character, refused
  const std::size_t before = undo_journal.record_count;
  run("[join]");
  EXPECT_EQ(undo_journal.record_count, before);
  EXPECT_EQ(doc->line_count, 2);
}

// A replace of every occurrence is one unit, taken back whole and redone
// while the journal holds it, older units going first to make room, and
// refused whole (said once) when it alone is larger than the journal.
TEST_F(UndoJournalTest, AReplaceOfEveryOccurrenceIsTakenBackWholeWhileTheJournalHoldsIt) {
  // 使用 -> 採用 in Big5; 10 occurrences, two lines holding two, one line
  // whose bytes hold the word's across a character boundary (not replaced).
  const std::string use = "\xA8\xCF\xA5\xCE", adopt = "\xB1\xC4\xA5\xCE";
  std::vector<std::string> lines;
  for (int i = 0; i < 8; ++i) lines.push_back("\xA4\xA4" + use + (i % 4 == 0 ? " x " + use : " abc") + "\xA4\xE5");
  lines.push_back("\xA4\xA8\xCF\xA5\xCE\xA4");  // three characters across whose bounds the bytes lie
  lines.push_back("");
  constexpr std::size_t occurrences = 10;
  struct Case {
    const char* name;
    std::size_t records, bytes;
    bool kept, older_kept;
  };
  for (const Case c : {Case{"room for both", 100, 8u << 20, true, true},
                       Case{"room for the replace alone", occurrences, 8u << 20, true, false},
                       Case{"one record short", occurrences - 1, 8u << 20, false, false},
                       Case{"bytes short", 100, 100, false, false}}) {
    SCOPED_TRACE(c.name);
    free_all_documents();
    host.boxes.clear();
    undo_record_limit = c.records;
    undo_byte_limit = c.bytes;
    Document* doc = open_lines("replace.txt", lines);
    ASSERT_EQ(run("[line 10]'z'"), 0);
    const std::vector<std::string> typed = text(doc);
    ASSERT_EQ(run("[top][c/" + use + "/" + adopt + "/*A]"), 0);
    const std::vector<std::string> replaced = text(doc);
    std::vector<std::string> expected = typed;
    for (std::size_t i = 0; i < 8; ++i)
      expected[i] = "\xA4\xA4" + adopt + (i % 4 == 0 ? " x " + adopt : " abc") + "\xA4\xE5";
    ASSERT_EQ(replaced, expected) << first_difference(replaced, expected);
    EXPECT_EQ(host.boxes.size(), c.kept ? 0u : 1u);
    if (!c.kept) {
      EXPECT_EQ(run("[undo]"), ERR_UNDO_NOT_KEPT);
      EXPECT_EQ(text(doc), replaced);
      continue;
    }
    ASSERT_EQ(run("[undo]"), 0);
    EXPECT_EQ(text(doc), typed) << first_difference(text(doc), typed);
    ASSERT_EQ(run("[redo]"), 0);
    EXPECT_EQ(text(doc), replaced);
    ASSERT_EQ(run("[undo]"), 0);
    EXPECT_EQ(run("[undo]"), 0);
    EXPECT_EQ(text(doc), c.older_kept ? lines : typed);
  }
}

TEST_F(UndoJournalTest, AReplaceHoldingMegabytesOfLinesIsTakenBackWhole) {
  // 4,000 replacements in lines of some 1,200 bytes: the steps held run
  // through several pieces before they go into the journal.
  const std::string use = "\xA8\xCF\xA5\xCE", adopt = "\xB1\xC4\xA5\xCE";
  std::vector<std::string> lines = numbered_lines(2000, 1200);
  for (std::string& line : lines) line.replace(100, 4, use).replace(900, 4, use);
  Document* doc = open_lines("large.txt", lines);
  ASSERT_EQ(run("[top][c/" + use + "/" + adopt + "/*A]"), 0);
  std::vector<std::string> expected = lines;
  for (std::string& line : expected) line.replace(100, 4, adopt).replace(900, 4, adopt);
  const std::vector<std::string> replaced = text(doc);
  ASSERT_EQ(replaced, expected) << first_difference(replaced, expected);
  EXPECT_TRUE(host.boxes.empty());
  ASSERT_EQ(run("[undo]"), 0);
  EXPECT_EQ(text(doc), lines) << first_difference(text(doc), lines);
  ASSERT_EQ(run("[redo]"), 0);
  EXPECT_EQ(text(doc), replaced) << first_difference(text(doc), replaced);
}

TEST_F(UndoJournalTest, AHeldStepCancelledNeverReachesTheJournal) {
  Document* doc = open_lines("held.txt", {"first", "second", "third"});
  seek_current_line(0);
  load_current_line(*doc);
  undo_journal.clear();
  raise_undo_boundary();
  hold_undo_steps(UNDO_REPLACE_CHANGE);
  record_undo_step(UNDO_REPLACE_CHANGE);
  seek_current_line(1);
  load_current_line(*doc);
  record_undo_step(UNDO_REPLACE_CHANGE);
  cancel_undo_step();
  seek_current_line(2);
  load_current_line(*doc);
  record_undo_step(UNDO_REPLACE_CHANGE);
  release_held_undo_steps();
  ASSERT_EQ(undo_journal.record_count, 2u);
  const std::deque<UndoRecord>& records = undo_journal.groups.back().records;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text, "first");
  EXPECT_EQ(records[0].line, 0);
  EXPECT_TRUE(records[0].flags & UNDO_UNIT_START);
  EXPECT_EQ(records[1].text, "third");
  EXPECT_EQ(records[1].line, 2);
}

}  // namespace
