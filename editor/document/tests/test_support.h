#pragma once
// Shared fixture of the store's tests: a fresh text store with a small pool,
// so eviction to the swap file happens with a few pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/errors.h"
#include "editor/document/line_store.h"

class TextStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    error_number = 0;
    ASSERT_EQ(init_text_store(kFrames), 0);
  }
  void TearDown() override {
    for (Document* d : docs_) free_document_lines(*d);
    for (Document* d : docs_) delete d;
    docs_.clear();
    shutdown_text_store();
    free_frame_table();
    set_swap_folder({});
  }
  Document& new_document() {
    docs_.push_back(new Document);
    return *docs_.back();
  }

  static constexpr int kFrames = 8;
  std::vector<Document*> docs_;
};

// The text of the current record.
inline std::string current_text(Document& doc) {
  const unsigned char* r = current_record(doc);
  if (!r) return "<unreadable>";
  return std::string(reinterpret_cast<const char*>(LineRecord::text(r)),
                     static_cast<std::size_t>(LineRecord::read(r).length));
}

// Every line of the document, read by stepping from the first; the
// position is restored afterwards.
inline std::vector<std::string> all_lines(Document& doc) {
  std::vector<std::string> lines;
  const int keep = doc.current_line;
  if (seek_line(doc, 0) != 0) return lines;
  do {
    lines.push_back(current_text(doc));
  } while (next_line(doc) == 0);
  seek_line(doc, keep);
  return lines;
}

// Checks the block-list invariants; returns a description of the first one
// broken, or an empty string.
inline std::string check_invariants(Document& doc, bool merged) {
  int lines = 0;
  std::int64_t bytes = 0;
  bool current_found = false;
  int base = 0;
  for (LineBlock* b = doc.first_block; b; b = b->next) {
    if (b->owner != &doc) return "block owner";
    if (b->next && b->next->prev != b) return "back link";
    if (!b->next && doc.last_block != b) return "last_block";
    if (b->used > PAGE_SIZE) return "used above a page";
    if (b->line_count < 1) return "empty block";
    if (merged && b->next && b->used + b->next->used <= PAGE_SIZE) return "mergeable neighbours";
    if (lock_block_page(b) != 0) return "lock";
    const unsigned char* page = frame_data(b->frame);
    int count = 0;
    std::uint32_t at = 0;
    while (at < b->used) {
      if (b == doc.current_block && static_cast<int>(at) == doc.current_offset) {
        current_found = true;
        if (base + count != doc.current_line) {
          unlock_page_frame(b->frame);
          return "current_line " + std::to_string(doc.current_line) + " vs " +
                 std::to_string(base + count);
        }
      }
      at += 4 + static_cast<std::uint32_t>(LineRecord::read(page + at).length);
      ++count;
    }
    unlock_page_frame(b->frame);
    if (at != b->used) return "records overrun used";
    if (count != b->line_count) return "block line_count";
    if (page_pool.frames[b->frame].owner != b) return "frame owner";
    if (b->slot >= swap_file.next_slot_number) return "slot number";
    lines += count;
    base += count;
    bytes += b->used;
  }
  if (doc.first_block && doc.first_block->prev) return "first_block";
  if (lines != doc.line_count) return "document line_count";
  if (bytes != doc.total_bytes) return "total_bytes";
  if (!current_found) return "current position is not a record";
  return "";
}
