// The proof mark list and the operations that keep it on its text while
// lines are edited: each case starts from a few marks and a cursor, runs one
// operation and compares the marks left (line, column) in list order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/document/document.h"
#include "editor/document/document_ring.h"
#include "editor/document/marks.h"
#include "editor/document/proof_marks.h"

namespace {

using Places = std::vector<std::pair<int, int>>;

class ProofMarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    current_document = &doc_;
    current_mark = &mark_;
    proof_state = ProofState{};
    proof_state.on = true;
    proof_state.document = &doc_;
  }
  void TearDown() override {
    free_proof_marks();
    proof_state = ProofState{};
    current_document = nullptr;
    current_mark = nullptr;
  }
  void marks(const Places& places, int length = 4) {
    for (auto [line, column] : places) append_proof_mark(line, column, PROOF_CHINESE, length);
  }
  void cursor(int line, int column) {
    doc_.current_line = line;
    doc_.cursor_column = column;
  }
  static Places left() {
    Places out;
    for (const ProofMark& p : proof_state.marks) out.emplace_back(p.line, p.column);
    return out;
  }
  Document doc_;
  Document other_;
  Mark mark_;
};

TEST_F(ProofMarksTest, ProofingIsForTheProofedDocumentOnly) {
  EXPECT_EQ(is_proofing_document(), 1);
  current_document = &other_;
  EXPECT_EQ(is_proofing_document(), 0);
  current_document = &doc_;
  proof_state.on = false;
  EXPECT_EQ(is_proofing_document(), 0);
}

struct Case {
  const char* name;
  Places before;
  int line, column;  // the cursor
  std::function<void()> edit;
  Places after;
};

TEST_F(ProofMarksTest, EachEditMovesOrDropsTheMarksItTouches) {
  const Case cases[] = {
      // Typing one byte at a mark's own column moves it right.
      {"insert at a mark", {{0, 4}, {0, 10}}, 0, 4, [] { proof_marks_shift_columns(-1, -1, 1); }, {{0, 5}, {0, 11}}},
      // Deleting at a mark's column drops it; the marks after it move left.
      {"delete at a mark", {{0, 4}, {0, 10}}, 0, 4, [] { proof_marks_shift_columns(-1, -1, -1); }, {{0, 9}}},
      {"other lines stay", {{0, 4}, {1, 4}}, 1, 0, [] { proof_marks_shift_columns(-1, -1, 2); }, {{0, 4}, {1, 6}}},
      {"overwrite", {{0, 2}, {0, 4}, {0, 6}}, 0, 2, [] { proof_marks_drop_span(-1, -1, 4); }, {{0, 6}}},
      {"drop line", {{0, 2}, {1, 2}, {2, 2}}, 1, 0, [] { proof_marks_drop_line(-1); }, {{0, 2}, {2, 2}}},
      {"delete lines", {{0, 2}, {1, 2}, {2, 2}, {5, 1}}, 0, 0, [] { proof_marks_delete_lines(1, 2); },
       {{0, 2}, {3, 1}}},
      {"delete cursor line", {{0, 2}, {1, 2}, {2, 2}}, 1, 0, [] { proof_marks_delete_lines(-1, -1); },
       {{0, 2}, {1, 2}}},
      {"erase line end", {{0, 2}, {0, 6}, {1, 0}}, 0, 6, [] { proof_marks_erase_line_end(); }, {{0, 2}, {1, 0}}},
      {"erase line begin", {{0, 2}, {0, 6}, {0, 9}}, 0, 6, [] { proof_marks_erase_line_begin(); }, {{0, 0}, {0, 3}}},
      // With the indentation kept, the rest of the line lands after it.
      {"erase line begin kept indent", {{0, 2}, {0, 6}}, 0, 6, [] { proof_marks_erase_line_begin(2); }, {{0, 2}}},
      {"split", {{0, 2}, {0, 8}, {1, 0}}, 0, 6, [] { proof_marks_split_line(6, 2); }, {{0, 2}, {1, 4}, {2, 0}}},
      {"insert line", {{0, 2}, {1, 0}, {2, 0}}, 0, 0, [] { proof_marks_insert_lines(1); }, {{0, 2}, {2, 0}, {3, 0}}},
      // The whole next line comes up after column 10; the line itself goes
      // with [delete line] later.
      {"join whole", {{0, 2}, {1, 3}, {2, 0}}, 0, 0, [] { proof_marks_join_lines(11, 3); }, {{0, 2}, {0, 11}, {2, 0}}},
      // Only the text left of column 7 moved: the rest stays, moved to column 3.
      {"join part", {{1, 3}, {1, 9}}, 0, 0, [] { proof_marks_join_lines(11, 3, 7); }, {{0, 11}, {1, 5}}},
      {"exchange down", {{0, 2}, {1, 4}, {2, 0}}, 0, 0, [] { proof_marks_exchange_down(); }, {{0, 4}, {1, 2}, {2, 0}}},
      {"exchange up", {{0, 2}, {1, 4}, {2, 0}}, 1, 0, [] { proof_marks_exchange_up(); }, {{0, 4}, {1, 2}, {2, 0}}},
      {"shift line", {{0, 2}, {0, 8}}, 0, 4, [] { proof_marks_shift_line(4, -8); }, {{0, 2}, {0, 0}}},
      // The span 6..9 before column 10 is deleted: its first column too.
      {"delete span", {{0, 5}, {0, 6}, {0, 7}, {0, 9}, {0, 12}}, 0, 0, [] { proof_marks_delete_span(0, 10, 4); },
       {{0, 5}, {0, 8}}},
      {"replace span", {{0, 2}, {0, 4}, {0, 8}}, 0, 4, [] { proof_marks_replace_span(6, 4); }, {{0, 2}, {0, 10}}},
      {"lines inserted", {{0, 2}, {3, 0}}, 0, 0, [] { proof_marks_lines_inserted(proof_state.document, 1, 2); },
       {{0, 2}, {5, 0}}},
      {"lines deleted", {{0, 2}, {1, 0}, {3, 0}}, 0, 0,
       [] { proof_marks_lines_deleted(proof_state.document, 1, 2); }, {{0, 2}, {1, 0}}},
  };
  for (const Case& c : cases) {
    free_proof_marks();
    proof_state.document = &doc_;
    marks(c.before);
    cursor(c.line, c.column);
    c.edit();
    EXPECT_EQ(left(), c.after) << c.name;
  }
}

TEST_F(ProofMarksTest, AfterAnExchangeTheCursorLineStillFindsItsMarks) {
  marks({{0, 2}, {1, 4}});
  cursor(0, 0);
  proof_marks_exchange_down();
  // The mark now on line 0 came from later in the list; a walk that stops
  // beyond line 0 must still reach it.
  cursor(0, 4);
  proof_marks_erase_line_end();
  EXPECT_EQ(left(), (Places{{1, 2}}));
}

TEST_F(ProofMarksTest, MarkedTextDeletedDropsItsMarks) {
  marks({{0, 2}, {1, 1}, {1, 6}, {2, 3}, {3, 0}});
  mark_.type = BLOCK_MARK;
  mark_.document = &doc_;
  mark_.top_line = 1;
  mark_.bottom_line = 2;
  mark_.left_column = 0;
  mark_.right_column = 3;
  proof_marks_drop_marked();
  EXPECT_EQ(left(), (Places{{0, 2}, {1, 6}, {3, 0}}));
  mark_.type = LINE_MARK;
  proof_marks_drop_marked();
  EXPECT_EQ(left(), (Places{{0, 2}, {3, 0}}));
  // A mark in another document says nothing about the proofed one.
  mark_.document = &other_;
  mark_.top_line = 0;
  mark_.bottom_line = 3;
  proof_marks_drop_marked();
  EXPECT_EQ(left(), (Places{{0, 2}, {3, 0}}));
}

TEST_F(ProofMarksTest, ALineEditedKeepsTheMarksOnTextThatDidNotChange) {
  // "AAAABBBBCCCC": marks on AAAA (0), BBBB (4), CCCC (8).
  const std::string before = "AAAABBBBCCCC";
  const std::vector<std::pair<std::string, Places>> cases = {
      {"AAAAxxBBBBCCCC", {{0, 0}, {0, 6}, {0, 10}}},  // inserted before BBBB
      {"AAAAxxxxCCCC", {{0, 0}, {0, 8}}},              // BBBB replaced
      {"AAAACCCC", {{0, 0}, {0, 4}}},                  // BBBB deleted
      {"  AAAABBBBCCCC", {{0, 2}, {0, 6}, {0, 10}}},   // indented
  };
  for (const auto& [after, expected] : cases) {
    free_proof_marks();
    proof_state.document = &doc_;
    marks({{0, 0}, {0, 4}, {0, 8}});
    proof_marks_line_edited(&doc_, 0, before, after);
    EXPECT_EQ(left(), expected) << after;
  }
  // Another document's lines never touch the marks.
  proof_marks_line_edited(&other_, 0, "x", "yy");
  proof_marks_lines_deleted(&other_, 0, 5);
  EXPECT_EQ(left(), (Places{{0, 2}, {0, 6}, {0, 10}}));
}

TEST_F(ProofMarksTest, FreeingTheProofedDocumentEndsProofing) {
  marks({{0, 0}});
  forget_proofed_document(&other_);
  EXPECT_TRUE(proof_state.on);
  forget_proofed_document(&doc_);
  EXPECT_FALSE(proof_state.on);
  EXPECT_TRUE(proof_state.marks.empty());
  EXPECT_EQ(proof_state.document, nullptr);
}

}  // namespace
