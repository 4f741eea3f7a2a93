// Line commands where a case folder cannot show the fault: the undo and mark
// hooks, the pool failing underneath, margins, and the buffer's padding.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor/command/command_handlers.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/marks.h"
#include "editor/document/margins.h"
#include "editor/document/undo_journal.h"
#include "editor/links/document_links.h"
#include "editor/tests/engine_fixture.h"

namespace {

// Drives the engine with bracketed commands or direct calls and compares stored lines, the
// document ring and global counters with worked-out values. Edits to the current line stay in
// line_buffer until commit_current_line writes them to its record. The line helper therefore
// commits first, copies the wanted record's text, then returns to the old line and reloads the
// buffer, so a check leaves the position as it was.
class LineCommands : public EngineTest {
 protected:
  Document* open_lines(const std::vector<std::string>& lines) { return open_document_lines(".lines", lines); }
  std::string line(Document* doc, int n) {
    commit_current_line();
    const int keep = doc->current_line;
    seek_line(*doc, n);
    const unsigned char* r = current_record(*doc);
    std::string text(reinterpret_cast<const char*>(LineRecord::text(r)), LineRecord::read(r).length);
    seek_line(*doc, keep);
    load_current_line(*doc);
    return text;
  }
};

TEST_F(LineCommands, RecordUndoStepsAndMoveMarksAsTheyChangeLines) {
  Document* doc = open_lines({"one", "two", "three"});
  // Both are running totals, so the checks count from these values. Deleting shifts marks by -1
  // and inserting by +1, yet each of the three commands adds one undo step.
  const int steps = static_cast<int>(undo_journal.record_count), marks = mark_line_shift_total;
  ASSERT_EQ(run("[line 2][delete line]"), 0);
  EXPECT_EQ(static_cast<int>(undo_journal.record_count), steps + 1);
  EXPECT_EQ(mark_line_shift_total, marks - 1);
  ASSERT_EQ(run("[undelete line]"), 0);  // recorded as an inserted line
  EXPECT_EQ(static_cast<int>(undo_journal.record_count), steps + 2);
  EXPECT_EQ(mark_line_shift_total, marks);
  ASSERT_EQ(run("[insert line]"), 0);
  EXPECT_EQ(static_cast<int>(undo_journal.record_count), steps + 3);
  EXPECT_EQ(mark_line_shift_total, marks + 1);
  EXPECT_EQ(doc->line_count, 4);
}

TEST_F(LineCommands, RefusedDeletionLeavesNoUndoStepOrMovedMarks) {
  // A pool of four frames, every one locked by other blocks: the current
  // line's page cannot be had.
  shutdown_text_store();
  free_frame_table();
  ASSERT_EQ(init_text_store(4), 0);
  std::vector<std::string> lines(4000, std::string(60, 'x'));
  Document* doc = open_lines(lines);
  ASSERT_GT(doc->line_count, 3999);
  std::vector<LineBlock*> locked;
  // The current block is skipped because locking its page would bring it into a frame, and the
  // deletion could then succeed.
  for (LineBlock* b = doc->last_block; b && locked.size() < 4; b = b->prev) {
    if (b == doc->current_block) continue;
    ASSERT_EQ(lock_block_page(b), 0);
    locked.push_back(b);
  }
  ASSERT_LT(doc->current_block->frame, 0) << "the current block should have been paged out";
  const int steps = static_cast<int>(undo_journal.record_count), marks = mark_line_shift_total;
  error_number = 0;
  // The direct call exposes the return value; 11 is the length of the command text. An undo step
  // or mark shift left here would describe a deletion that never happened.
  EXPECT_EQ(cmd_delete_line("delete line", 11), -1);
  EXPECT_EQ(error_number, ERR_ALL_FRAMES_LOCKED);
  EXPECT_EQ(static_cast<int>(undo_journal.record_count), steps);
  EXPECT_EQ(mark_line_shift_total, marks);
  EXPECT_EQ(doc->line_count, 4000);
  for (LineBlock* b : locked) unlock_page_frame(b->frame);
  error_number = 0;
  EXPECT_EQ(cmd_delete_line("delete line", 11), 0);
  EXPECT_EQ(doc->line_count, 3999);
}

TEST_F(LineCommands, JoinNeverSplitsABig5Character) {
  Document* doc = open_lines({"ab", "\xA4\xA4\xA4\xE5\xA6\x72", "end"});
  margin_state.on = 1;
  margin_state.right = 3;  // room for three bytes after column 1
  // "ab" takes the character A4 A4, which ends at column 3; the next one would need columns 4 and
  // 5, past the right margin. The rest keeps its own line, so the count stays 3, and the cursor
  // rests at the joint, column 2.
  ASSERT_EQ(run("[join]"), 0);
  EXPECT_EQ(line(doc, 0), "ab\xA4\xA4");
  EXPECT_EQ(line(doc, 1), "\xA4\xE5\xA6\x72");
  EXPECT_EQ(doc->line_count, 3);
  EXPECT_EQ(doc->cursor_column, 2);
}

TEST_F(LineCommands, SplitWithMarginsUsesTheParagraphIndents) {
  Document* doc = open_lines({"  first part"});
  margin_state.on = 1;
  margin_state.left = 4;       // other lines of the paragraph
  margin_state.paragraph = 2;  // its first line
  // Command columns count from 1, so the split falls at byte 8, the "p"; the blank before it is
  // dropped from the upper line.
  ASSERT_EQ(run("[column 9][split]"), 0);
  EXPECT_EQ(line(doc, 0), "  first");
  EXPECT_EQ(line(doc, 1), "    part");  // the indent equalled the first-line indent
  EXPECT_EQ(doc->cursor_column, 4);
}

TEST_F(LineCommands, LoadingPadsWithBlanksOrEndsWithNul) {
  Document* doc = open_lines({"abc"});
  pad_line_buffer = false;
  load_current_line(*doc);
  EXPECT_EQ(line_buffer[3], '\0');
  pad_line_buffer = true;
  load_current_line(*doc);
  // The blanks run from byte 3 through byte 4095, since 3 + 4093 is 4096.
  EXPECT_EQ(std::string(line_buffer + 3, 4093), std::string(4093, ' '));
  EXPECT_EQ(line_buffer[LINE_BUFFER_SIZE], '\0');
}

TEST_F(LineCommands, CommitWritesBackOnlyChangedLines) {
  Document* doc = open_lines({"abc", "def"});
  EXPECT_EQ(commit_current_line(), 0);
  EXPECT_EQ(doc->flags & DOC_MODIFIED, 0u);
  line_buffer[0] = 'X';
  // A direct write to line_buffer needs this flag set by hand, or the commit would return 0 and
  // store nothing.
  line_changed = true;
  EXPECT_EQ(commit_current_line(), 1);
  EXPECT_EQ(line(doc, 0), "Xbc");
  EXPECT_FALSE(line_changed);
  EXPECT_EQ(doc->flags & DOC_MODIFIED, 0u);  // a work document is never marked modified
}

TEST_F(LineCommands, NewDocumentLandsAfterTheCurrentOne) {
  EXPECT_EQ(cursor_in_command_line(), 0);
  Document* a = load_document(".a");
  Document* b = load_document(".b");
  // With .a current again, .c goes between .a and .b, giving the ring a, c, b, a.
  switch_document(a);
  Document* c = load_document(".c");
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->next, b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(document_count, 3);
  EXPECT_EQ(cursor_in_command_line(), 1);
  free_document(c);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(document_count, 2);
  EXPECT_EQ(first_document, a);
  free_document(a);
  EXPECT_EQ(first_document, b);
}

}  // namespace

namespace {

TEST_F(LineCommands, EraseBeginLineKeepsIndentWithMarginsOn) {
  Document* doc = open_lines({"    abc def"});
  margin_state.on = 1;
  // Byte 8 is the "d", so "abc " goes and the indent of 4 stays. With margins off, column 7 is the
  // "f" and everything before it goes, indent included.
  ASSERT_EQ(run("[column 9][erase begin line]"), 0);
  EXPECT_EQ(line(doc, 0), "    def");
  EXPECT_EQ(doc->cursor_column, 4);
  margin_state.on = 0;
  ASSERT_EQ(run("[column 7][erase begin line]"), 0);
  EXPECT_EQ(line(doc, 0), "f");
}

}  // namespace
