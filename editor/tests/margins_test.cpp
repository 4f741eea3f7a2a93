// Margins kept per document, the rejected [set margins] that switches them
// off, box drawing's suspension, the paragraph shape inferred from the
// lines around the cursor, the margins question, and the non-reflow lines
// marked after loading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/set_options.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/paragraph_headers.h"
#include "editor/document/paragraph_shape.h"
#include "editor/links/document_links.h"
#include "editor/tests/engine_fixture.h"

namespace {

// Sets margins by command or through the margin functions and checks that margin_state, which
// holds the margins in force, agrees with the copy kept in the current document. Commands count
// columns from 1 while margin_state counts from 0, so the expected numbers differ by one. The
// tests on paragraph shape, the margins question and non-reflow lines first fill the work document
// through the lines helper, because their results depend on the text around the cursor.
class MarginsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(run("[e .m][line 1]"), 0);
  }
  // The work document holds these lines; the cursor goes to line `at`.
  void lines(const std::vector<std::string>& texts, int at) {
    Document& doc = *current_document;
    free_document_lines(doc);
    for (const std::string& t : texts) append_line(doc, t.data(), static_cast<int>(t.size()));
    seek_line(doc, at);
    load_current_line(doc);
    doc.cursor_column = 0;
  }
};

TEST_F(MarginsTest, RefusedValuesSwitchMarginsOffAndStayInTheCommand) {
  // The right margin lies left of the left one. The values are still stored, left as 9, and the
  // missing third value is filled in from the left margin, giving "10 5 10".
  EXPECT_EQ(run("[set margins 10 5]"), ERR_BAD_MARGINS);
  EXPECT_EQ(margin_state.on, 0);
  EXPECT_EQ(current_document->margins_on, 0);
  EXPECT_EQ(margin_state.left, 9);
  EXPECT_EQ(current_document->margins_command, "[set margins 10 5 10]");
  EXPECT_EQ(run("[set margins 1 4097]"), ERR_BAD_MARGINS);  // past the last column
  EXPECT_EQ(run("[set margins (1 70]"), ERR_BAD_MARGINS);   // an expression that fails
  EXPECT_EQ(margin_state.on, 0);
}

TEST_F(MarginsTest, ExpressionsAndLongCommandsAreKept) {
  // 2*3 gives 6 and %w+40 gives 70, stored as 5 and 69. The kept command holds the results, not
  // the expressions.
  ASSERT_EQ(run("[%w=30][set margins 2*3 %w+40]"), 0);
  EXPECT_EQ(margin_state.left, 5);
  EXPECT_EQ(margin_state.right, 69);
  EXPECT_EQ(current_document->margins_command, "[set margins 6 70 6]");
  ASSERT_EQ(run("[set margins 1 72 5 ;; with a comment]"), 0);
  EXPECT_EQ(current_document->margins_command, "[set margins 1 72 5]");
  ASSERT_EQ(run("[set margins 1 72 5 9]"), 0);
  EXPECT_EQ(current_document->margins_command, "[set margins 1 72 5 9]");
}

TEST_F(MarginsTest, SuspendAndResumeAroundBoxDrawing) {
  ASSERT_EQ(run("[set margins 1 40]"), 0);
  // Set by hand to show that suspending clears this flag too and that resuming brings it back.
  current_document->flags |= DOC_VERTICAL_TYPING;
  suspend_margins();
  EXPECT_EQ(margin_state.on, 0);
  EXPECT_EQ(current_document->margins_on, 0);
  EXPECT_FALSE(current_document->flags & DOC_VERTICAL_TYPING);
  resume_margins();
  EXPECT_EQ(margin_state.on, 1);
  EXPECT_EQ(current_document->margins_on, 1);
  EXPECT_TRUE(current_document->flags & DOC_VERTICAL_TYPING);
}

TEST_F(MarginsTest, StartUpMarginsReachEveryDocumentWithoutItsOwn) {
  ASSERT_EQ(run("[e .other][line 1][set margins 3 50 7]"), 0);
  Document* other = current_document;
  Document* first = other->prev;
  ASSERT_EQ(first->margins_on, 0);
  // The current document's margins become the start-up values and are given to .m, which has none.
  // The right margin 50 becomes 49, and switching to .m later loads its paragraph indent 7 as 6.
  init_all_document_margins();
  EXPECT_EQ(first->margins_on, 1);
  EXPECT_EQ(first->margins_command, "[set margins 3 50 7]");
  EXPECT_EQ(margin_state.default_right, 49);
  ASSERT_EQ(run("[e .m]"), 0);
  EXPECT_EQ(margin_state.on, 1);
  EXPECT_EQ(margin_state.paragraph, 6);
}

TEST_F(MarginsTest, ParagraphShapeFromTheLinesAround) {
  struct Row {
    const char* margins;
    std::vector<std::string> texts;  // before, current, next, second next
    // Expected indents counted from 0: of the paragraph's first line, then of its other lines.
    // Margins "1 72 5" thus stand for 4 and 0, and "3 72 5" for 4 and 2.
    int first, other;
  } rows[] = {
      {"1 72 5", {"x", "abc", std::string(24, ' ') + "x", "y"}, 0, 0},          // 1: far indented next line
      {"1 72 5", {"", "1. text", "   more", ""}, 0, 3},                          // 2: a header hangs
      {"1 72 5", {"1. head", "   body", "   more", ""}, 3, 3},                   // 3: after a header
      {"1 72 5", {"  x", "  y", "z", ""}, 2, 2},                                 // 4
      {"1 72 5", {"", "    a", "    b", "c"}, 4, 0},                             // 5: the margins' shape
      {"1 72 5", {"x", "  a", "  b", ""}, 2, 2},                                 // 5'
      {"1 72 5", {"        x", "    y", "", ""}, 4, 4},                          // 6
      {"1 72 5", {"x", "    a", "b", ""}, 4, 0},                                 // 7
      {"1 72 5", {"x", "  a", "", ""}, 2, 2},                                    // 8
      {"1 72 5", {"  x", "a b c", "  d", ""}, 0, 2},                             // 9
      {"3 72 5", {"    x", "  a", "b", ""}, 2, 2},                               // 10
      {"3 72 5", {"   x", "abc", "  b", "  c"}, 0, 2},                           // 11
      {"3 72 5", {"   x", "abcdefg", "     b", "d"}, 4, 2},                      // 12: the margins
      {"3 72 5", {"x", "", "y", ""}, 4, 2},                                      // an empty line
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE("row " + std::to_string(++n));
    ASSERT_EQ(run(std::string("[set margins ") + row.margins + "]"), 0);
    lines(row.texts, 1);
    int first = -1, other = -1;
    // The indent of the other lines is the first argument, the reverse of the order in Row. Both
    // start at -1, so a value left unset fails the check.
    paragraph_indents(other, first, 1);
    EXPECT_EQ(first, row.first);
    EXPECT_EQ(other, row.other);
    EXPECT_EQ(current_document->current_line, 1) << "the cursor stays";
  }
}

TEST_F(MarginsTest, MarginsQuestion) {
  ASSERT_EQ(run("[set margins 1 72 5]"), 0);
  lines({"flush paragraph", "of two lines"}, 0);
  ASSERT_EQ(run("[set marginquery change]"), 0);
  // A result of 1 means the margins' shape is taken, here indents 4 and 0. A result of 0 keeps the
  // shape found in the lines, which for this flush paragraph puts the first indent back to 0.
  EXPECT_EQ(confirm_margin_change(), 1);
  EXPECT_EQ(margin_state.first_indent, 4);
  EXPECT_EQ(margin_state.other_indent, 0);
  ASSERT_EQ(run("[set marginquery nochange]"), 0);
  EXPECT_EQ(confirm_margin_change(), 0);
  EXPECT_EQ(margin_state.first_indent, 0);
  ASSERT_EQ(run("[set marginquery on]"), 0);
  host.yes_no_answers.push_back(true);
  EXPECT_EQ(confirm_margin_change(), 1);
  EXPECT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(margin_state.margin_answer, 1);
  // Already in the margins' shape: no question.
  lines({"    indented first", "then flush"}, 0);
  // The lines already have indents 4 and 0, so the result is -2 and the count of boxes stays at 1.
  EXPECT_EQ(confirm_margin_change(), -2);
  EXPECT_EQ(host.boxes.size(), 1u);
  lines({"1. header", "   body"}, 0);
  EXPECT_EQ(confirm_margin_change(), 0);
  EXPECT_EQ(margin_state.first_indent, 0);
  // The other lines hang under the header's text: "1. " is three bytes wide.
  EXPECT_EQ(margin_state.other_indent, 3);
  lines({""}, 0);
  EXPECT_EQ(confirm_margin_change(), 0);
}

TEST_F(MarginsTest, LeadingLinesMarkedNonReflow) {
  editor_options.reflow_chars = "\xA1\xAF";  // a two-byte character is what is compared
  // The literal is split before "body" because "b" is a hex digit and would otherwise be read as
  // part of the \xAF escape.
  lines({"Title", "Author", "  indented", "\xA1\xAF" "body", "more"}, 2);
  mark_header_lines(current_document);
  EXPECT_EQ(current_document->non_reflow_lines, 4);
  EXPECT_EQ(current_document->current_line, 0);
  Document& doc = *current_document;
  for (int k = 0; k < 5; ++k) {
    ASSERT_EQ(seek_line(doc, k), 0);
    const bool flagged = LineRecord::read(current_record(doc)).flags & LINE_NON_REFLOW;
    EXPECT_EQ(flagged, k < 3) << "line " << k;
  }
  // Without a REFLOWCHAR line after the indented ones nothing is marked.
  lines({"Title", "  indented", "body"}, 0);
  mark_header_lines(current_document);
  EXPECT_EQ(current_document->non_reflow_lines, 0);
}

}  // namespace
