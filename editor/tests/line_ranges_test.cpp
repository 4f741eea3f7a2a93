// Line ranges moved as whole blocks, on documents spanning many blocks:
// cutting, deleting, copying and inserting a whole document, each undone
// and redone back to the same text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_ranges.h"
#include "editor/document/line_store.h"
#include "editor/document/undo_journal.h"
#include "editor/links/document_links.h"
#include "editor/tests/engine_fixture.h"

namespace {

// Builds documents of several hundred numbered lines, applies a range operation and compares the
// result with the same change made on a plain vector of strings. Each line has its own number in
// its text, so a lost, doubled or misplaced line shows up. The sum of the blocks' line counts must
// also match the document's own count, which catches a split or splice that updates one but not
// the other.
class LineRanges : public EngineTest {
 protected:
  Document* open_lines(const char* name, int count, const char* prefix) {
    Document* doc = load_document(name);
    EXPECT_NE(doc, nullptr);
    for (int i = 0; i < count; ++i) {
      const std::string s = prefix + std::to_string(i) + std::string(60, '.');
      // A new document already has one line, so the first text replaces it; appending it would
      // leave an extra line at the top.
      if (i == 0) replace_line(*doc, s.data(), static_cast<int>(s.size()));
      else append_line(*doc, s.data(), static_cast<int>(s.size()));
    }
    seek_line(*doc, 0);
    doc->flags &= ~DOC_IN_COMMAND_LINE;
    load_current_line(*doc);
    return doc;
  }
  std::vector<std::string> text(Document* doc) { return document_text(doc); }
  static int blocks(const Document* doc) {
    int n = 0;
    for (LineBlock* b = doc->first_block; b; b = b->next) ++n;
    return n;
  }
  static int counted_lines(const Document* doc) {
    int n = 0;
    for (LineBlock* b = doc->first_block; b; b = b->next) n += b->line_count;
    return n;
  }
};

TEST_F(LineRanges, SplittingAtABlockStartChangesNothing) {
  Document* doc = open_lines(".split", 800, "s");
  ASSERT_GT(blocks(doc), 2);
  const auto before = text(doc);
  LineBlock* b = nullptr;
  ASSERT_EQ(split_blocks_at_line(*doc, 0, &b), 0);
  EXPECT_EQ(b, doc->first_block);
  const int count = blocks(doc);
  ASSERT_EQ(split_blocks_at_line(*doc, 333, &b), 0);
  EXPECT_EQ(blocks(doc), count + 1);
  ASSERT_EQ(split_blocks_at_line(*doc, 333, &b), 0);  // now a block start
  EXPECT_EQ(blocks(doc), count + 1);
  // The last line is 799, so 800 is the end of the document: the call succeeds but there is no
  // block to return.
  ASSERT_EQ(split_blocks_at_line(*doc, 800, &b), 0);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(text(doc), before);
  EXPECT_EQ(counted_lines(doc), doc->line_count);
}

TEST_F(LineRanges, DeletingRangesUndoesAndRedoes) {
  struct Case {
    int top, bottom, cursor;
  };
  // The cases are a range above the cursor, the whole document, the tail with the cursor on the
  // last line, and a single line holding the cursor.
  for (const Case c : {Case{100, 500, 600}, Case{0, 799, 10}, Case{700, 799, 799}, Case{5, 5, 5}}) {
    SCOPED_TRACE(std::to_string(c.top) + ".." + std::to_string(c.bottom));
    free_all_documents();
    reset_undo_state();
    Document* doc = open_lines(".del", 800, "d");
    run("[line " + std::to_string(c.cursor + 1) + "]");
    const auto before = text(doc);
    ASSERT_EQ(delete_line_range(*doc, c.top, c.bottom), 0);
    auto expected = before;
    // The bottom line is included, hence the + 1: 100 to 500 removes 401 lines and leaves 399.
    // Removing everything still leaves one empty line.
    expected.erase(expected.begin() + c.top, expected.begin() + c.bottom + 1);
    if (expected.empty()) expected.push_back("");
    const auto after = text(doc);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(counted_lines(doc), doc->line_count);
    run("[undo]");
    EXPECT_EQ(text(doc), before);
    run("[redo]");
    EXPECT_EQ(text(doc), after);
  }
}

TEST_F(LineRanges, CopyingOnTheLastLineAppends) {
  Document* doc = open_lines(".copy", 600, "c");
  run("[bottom]");
  const auto before = text(doc);
  ASSERT_EQ(copy_line_range(*doc, 10, 409, *doc), 0);
  auto expected = before;
  expected.insert(expected.end(), before.begin() + 10, before.begin() + 410);
  EXPECT_EQ(text(doc), expected);
  EXPECT_EQ(counted_lines(doc), doc->line_count);
  run("[undo]");
  EXPECT_EQ(text(doc), before);
  run("[line 300]");
  EXPECT_EQ(copy_line_range(*doc, 200, 400, *doc), -1);  // the target lies inside
  EXPECT_EQ(error_number, 44);
  error_number = 0;
  EXPECT_EQ(text(doc), before);
}

TEST_F(LineRanges, InsertingADocumentLandsAfterOrBeforeTheCurrentLine) {
  for (const int at : {599, 250}) {
    SCOPED_TRACE(at);
    free_all_documents();
    reset_undo_state();
    Document* source = open_lines(".src", 500, "i");
    // Opened last so that it is the current document, which insert_document takes as its target.
    Document* doc = open_lines(".dst", 600, "t");
    run("[line " + std::to_string(at + 1) + "]");
    const auto before = text(doc);
    LineBlock* first = nullptr;
    ASSERT_EQ(split_blocks_at_line(*source, 0, &first), 0);
    Document* carrier = copy_block_range(source->first_block, source->last_block);
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->line_count, 500);
    EXPECT_EQ(insert_document(carrier), 1);
    // The text is compared after this call, so the inserted lines must not depend on the carrier's
    // record.
    free_document_record(carrier);
    auto expected = before;
    const auto inserted = text(source);
    expected.insert(expected.begin() + (at == 599 ? 600 : at), inserted.begin(), inserted.end());
    EXPECT_EQ(text(doc), expected);
    EXPECT_EQ(doc->current_line, at == 599 ? 1099 : at + 499);
    EXPECT_EQ(counted_lines(doc), doc->line_count);
    run("[undo]");
    EXPECT_EQ(text(doc), before);
  }
}

}  // namespace
