/*
 * Tests for the line store, which keeps a document's lines as length-prefixed records packed into
 * pages owned by a chain of blocks. Most cases append lines, seek to one, edit there, then compare
 * the store's text, current line and block structure with what a plain vector of strings predicts.
 * Edits act on the document's current line, so a seek or step has to come first. One long random
 * run also pushes pages through the swap file, while the short cases pin down single boundaries
 * such as a full page or the last line.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using LineStoreTest = TextStoreTest;

std::string text_of(int n, char fill) { return std::string(static_cast<std::size_t>(n), fill); }

// A line of mixed content: ASCII, Big5 pairs and blanks.
std::string sample_line(std::mt19937& rng, int length) {
  std::string s;
  while (static_cast<int>(s.size()) < length) {
    // A two-byte pair is added only when both bytes still fit, so the result has exactly the
    // requested length: with length 5 and 4 bytes written, only a letter can follow. The second
    // byte runs from 0x40 to 0x7B and so overlaps the ASCII letters.
    if (rng() % 3 == 0 && static_cast<int>(s.size()) + 2 <= length) {
      s += static_cast<char>(0xA4 + rng() % 4);
      s += static_cast<char>(0x40 + rng() % 60);
    } else {
      s += static_cast<char>('a' + rng() % 26);
    }
  }
  return s;
}

int block_count(const Document& doc) {
  int n = 0;
  for (LineBlock* b = doc.first_block; b; b = b->next) ++n;
  return n;
}

int append_all(Document& doc, const std::vector<std::string>& lines) {
  for (const auto& l : lines)
    if (int r = append_line(doc, l.data(), static_cast<int>(l.size())); r != 0) return r;
  return seek_line(doc, 0);
}

// Random edits checked against a plain vector after every step, with a pool
// small enough that pages keep moving through the swap file.
TEST_F(LineStoreTest, RandomEditsMatchAPlainModel) {
  Document& doc = new_document();
  // The fixed seed makes every run repeat the same edits, so a failing step number can be
  // reproduced. Adding or removing a draw changes everything after it.
  std::mt19937 rng(20261214);
  std::vector<std::string> model;
  auto length = [&] {
    switch (rng() % 4) {
      case 0: return 0;
      case 1: return static_cast<int>(rng() % 40);
      case 2: return static_cast<int>(rng() % 1000);
      default: return 3000 + static_cast<int>(rng() % 1097);  // up to 4096
    }
  };
  for (int i = 0; i < 40; ++i) {
    model.push_back(sample_line(rng, length()));
    ASSERT_EQ(append_line(doc, model.back().data(), static_cast<int>(model.back().size())), 0);
  }
  ASSERT_EQ(seek_line(doc, 0), 0);
  for (int step = 0; step < 1500; ++step) {
    const int op = static_cast<int>(rng() % 7);
    // Saved before the operation, because the edit may change the current line while the model
    // still needs the old index.
    const int at = doc.current_line;
    std::string text = sample_line(rng, length());
    switch (op) {
      case 0:
        ASSERT_EQ(insert_line(doc, text.data(), static_cast<int>(text.size())), 0);
        // An insert goes in front of the current line and the new line becomes current, so the
        // model inserts at the same index.
        model.insert(model.begin() + at, text);
        break;
      case 1:
        ASSERT_EQ(delete_line(doc), 0);
        // The store never drops below one line: deleting the only one empties it. The model
        // therefore keeps at least one entry too.
        if (model.size() == 1) {
          model[0].clear();
        } else {
          model.erase(model.begin() + at);
        }
        break;
      case 2:
        ASSERT_EQ(replace_line(doc, text.data(), static_cast<int>(text.size())), 0);
        model[static_cast<std::size_t>(at)] = text;
        break;
      case 3:
        // The target can lie up to two past the last line; the store must still end on a valid
        // line.
        ASSERT_EQ(seek_line(doc, static_cast<int>(rng() % (model.size() + 3))), 0);
        break;
      case 4:
        step_line(doc, static_cast<int>(rng() % 9) - 4);
        break;
      case 5:
        ASSERT_EQ(append_line(doc, text.data(), static_cast<int>(text.size())), 0);
        model.push_back(text);
        ASSERT_EQ(seek_line(doc, static_cast<int>(model.size()) - 1), 0);
        break;
      default:
        if (next_line(doc) != 0) {
          EXPECT_EQ(doc.current_line, static_cast<int>(model.size()) - 1);
        }
        break;
    }
    // True after insert, delete and replace only; appends and plain moves pass false.
    const bool merged = op <= 2;
    ASSERT_EQ(check_invariants(doc, merged), "") << "step " << step << " op " << op;
    ASSERT_EQ(current_text(doc), model[static_cast<std::size_t>(doc.current_line)]) << "step " << step;
  }
  EXPECT_EQ(all_lines(doc), model);
  EXPECT_EQ(swap_file.state, SwapState::Open) << "the test should have used the swap file";
}

TEST_F(LineStoreTest, DeletingTheOnlyLineLeavesOneEmptyLine) {
  Document& doc = new_document();
  ASSERT_EQ(append_all(doc, {"only"}), 0);
  ASSERT_EQ(delete_line(doc), 0);
  EXPECT_EQ(doc.line_count, 1);
  // An empty line still costs its 4-byte record header.
  EXPECT_EQ(doc.total_bytes, 4);
  EXPECT_EQ(all_lines(doc), std::vector<std::string>{""});
}

TEST_F(LineStoreTest, DeletingTheLastLineMakesThePreviousOneCurrent) {
  // Last line sharing its block, and last line alone in its block.
  for (bool alone : {false, true}) {
    Document& doc = new_document();
    // With 4-byte headers the first five lines take 5 + 4 * 4004 = 16021 bytes of a 16384-byte
    // page. A final "e" adds 5 and fits, while 4000 more bytes of text need a second block.
    std::vector<std::string> lines = {"a", text_of(4000, 'b'), text_of(4000, 'c'), text_of(4000, 'd'),
                                      text_of(4000, 'f')};
    lines.push_back(alone ? text_of(4000, 'e') : "e");
    ASSERT_EQ(append_all(doc, lines), 0);
    ASSERT_EQ(block_count(doc), alone ? 2 : 1);
    ASSERT_EQ(seek_line(doc, 5), 0);
    ASSERT_EQ(delete_line(doc), 0);
    EXPECT_EQ(doc.current_line, 4);
    EXPECT_EQ(current_text(doc), lines[4]);
    EXPECT_EQ(check_invariants(doc, true), "");
  }
}

TEST_F(LineStoreTest, StepsBackExactlyOverLinesOfAnyContent) {
  Document& doc = new_document();
  // A byte that looks like a record header inside text must not mislead
  // the backward walk.
  std::vector<std::string> lines = {"", text_of(4096, 'x'), "\xA4\x40\xA4\x41", std::string("\x05\x00\x03\x00", 4),
                                    "", text_of(1234, ' '), "tail"};
  for (int i = 0; i < 10; ++i) lines.push_back(text_of(3000 + i, static_cast<char>('A' + i)));
  ASSERT_EQ(append_all(doc, lines), 0);
  ASSERT_EQ(seek_line(doc, static_cast<int>(lines.size()) - 1), 0);
  for (int i = static_cast<int>(lines.size()) - 1; i > 0; --i) {
    ASSERT_EQ(previous_line(doc), 0);
    ASSERT_EQ(doc.current_line, i - 1);
    ASSERT_EQ(current_text(doc), lines[static_cast<std::size_t>(i - 1)]);
  }
  EXPECT_EQ(previous_line(doc), -1);
  EXPECT_EQ(doc.current_line, 0);
  // A seek past the end stops at the last line.
  ASSERT_EQ(seek_line(doc, 1000), 0);
  EXPECT_EQ(doc.current_line, static_cast<int>(lines.size()) - 1);
  EXPECT_EQ(next_line(doc), -1);
}

TEST_F(LineStoreTest, AppendFillsPagesExactlyWhileInsertKeepsThemBelowFull) {
  Document& doc = new_document();
  // Four records of 4096 bytes fill one page exactly.
  const std::string big = text_of(4092, 'p');
  for (int i = 0; i < 4; ++i) ASSERT_EQ(append_line(doc, big.data(), 4092), 0);
  EXPECT_EQ(block_count(doc), 1);
  EXPECT_EQ(doc.first_block->used, static_cast<std::uint32_t>(PAGE_SIZE));

  // Inserting into the full block's middle splits it at the current line.
  ASSERT_EQ(seek_line(doc, 2), 0);
  ASSERT_EQ(insert_line(doc, "new", 3), 0);
  EXPECT_EQ(doc.current_line, 2);
  EXPECT_EQ(current_text(doc), "new");
  // The five records need 4 * 4096 + 7 = 16391 bytes, 7 more than one page holds.
  for (LineBlock* b = doc.first_block; b; b = b->next) EXPECT_LT(b->used, static_cast<std::uint32_t>(PAGE_SIZE));
  EXPECT_EQ(check_invariants(doc, true), "");
  EXPECT_EQ(all_lines(doc), (std::vector<std::string>{big, big, "new", big, big}));
}

TEST_F(LineStoreTest, LongerReplacementInAFullBlockKeepsPositionNumberAndFlag) {
  struct Case {
    std::vector<std::string> lines;  // all in one nearly full block
    int index;
  };
  // Each replacement overflows the page. In the first case 16313 bytes are used and the line grows
  // by 4091; in the second, 12305 grows by 4095 to 16400.
  const Case cases[] = {
      {{text_of(4000, 'a'), "short", text_of(4096, 'c'), text_of(4096, 'd'), text_of(4096, 'e')}, 1},
      {{text_of(4096, 'a'), text_of(4096, 'b'), text_of(4096, 'c'), "x"}, 3},  // the last line
  };
  const std::string longer = text_of(4096, 'L');
  for (const Case& c : cases) {
    Document& doc = new_document();
    ASSERT_EQ(append_all(doc, c.lines), 0);
    ASSERT_EQ(block_count(doc), 1);
    ASSERT_EQ(seek_line(doc, c.index), 0);
    unsigned char* record = current_record(doc);
    // Sets the flag directly in the record and keeps its length, so the text stays readable.
    LineRecord::write_header(record, LINE_NON_REFLOW, LineRecord::read(record).length);
    ASSERT_EQ(replace_line(doc, longer.data(), 4096), 0);
    EXPECT_EQ(doc.current_line, c.index);
    EXPECT_EQ(current_text(doc), longer);
    // The record is looked up again because the replacement may have moved it, leaving the earlier
    // pointer stale.
    EXPECT_EQ(LineRecord::read(current_record(doc)).flags, LINE_NON_REFLOW);
    std::vector<std::string> expected = c.lines;
    expected[static_cast<std::size_t>(c.index)] = longer;
    EXPECT_EQ(all_lines(doc), expected);
    EXPECT_EQ(check_invariants(doc, true), "");
  }
}

TEST_F(LineStoreTest, EmptyLineWithoutTextLeavesTheNextRecordAlone) {
  Document& doc = new_document();
  ASSERT_EQ(append_all(doc, {"header", "body"}), 0);
  LineRecord::write_header(current_record(doc), LINE_NON_REFLOW, 6);
  // A null text with length 0 is a valid empty line. It lands before "header", whose flag must
  // survive the shift.
  ASSERT_EQ(insert_line(doc, nullptr, 0), 0);
  ASSERT_EQ(next_line(doc), 0);
  EXPECT_EQ(LineRecord::read(current_record(doc)).flags, LINE_NON_REFLOW);
  EXPECT_EQ(all_lines(doc), (std::vector<std::string>{"", "header", "body"}));
}

TEST_F(LineStoreTest, MergePassAfterDeletionsLeavesNoMergeableNeighbours) {
  Document& doc = new_document();
  std::vector<std::string> lines;
  for (int i = 0; i < 60; ++i) lines.push_back(text_of(1500 + 37 * i, static_cast<char>('a' + i % 26)));
  ASSERT_EQ(append_all(doc, lines), 0);
  const int before = block_count(doc);
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(seek_line(doc, i), 0);
    ASSERT_EQ(delete_line(doc), 0);
    lines.erase(lines.begin() + i);
  }
  EXPECT_LT(block_count(doc), before);
  EXPECT_EQ(check_invariants(doc, true), "");
  EXPECT_EQ(all_lines(doc), lines);
}

}  // namespace
