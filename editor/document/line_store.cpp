#include "editor/document/line_store.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "editor/core/errors.h"
#include "editor/document/private_copy.h"

int line_header_size = 4;

int init_text_store(int frame_count) {
  shutdown_text_store(true);  // a second start begins from a clean state
  if (init_page_pool(frame_count) != 0) return -1;
  line_header_size = 4;
  swap_file.next_slot_number = slot_base;
  swap_file.state = SwapState::NotCreated;
  swap_file.fd = -1;
  swap_file.path.clear();
  swap_file.free_slots.clear();
  return 0;
}

LineRecord LineRecord::read(const unsigned char* at) {
  return LineRecord{static_cast<std::uint16_t>(at[0] | (at[1] << 8)),
                    static_cast<std::int16_t>(at[2] | (at[3] << 8))};
}

void LineRecord::write_header(unsigned char* at, std::uint16_t flags, int length) {
  at[0] = static_cast<unsigned char>(flags & 0xFF);
  at[1] = static_cast<unsigned char>(flags >> 8);
  at[2] = static_cast<unsigned char>(length & 0xFF);
  at[3] = static_cast<unsigned char>((length >> 8) & 0xFF);
}

namespace {

int record_size(const unsigned char* at) { return line_header_size + LineRecord::read(at).length; }

int clamp_length(int length) { return std::clamp(length, 0, LINE_MAX_LENGTH); }

unsigned char* block_data(const LineBlock* block) { return frame_data(block->frame); }

// Offset of the last record that starts below limit, walking from the start.
int last_start_below(const unsigned char* page, int limit) {
  int at = 0;
  int last = 0;
  while (at < limit) {
    last = at;
    at += record_size(page + at);
  }
  return last;
}

// A null text gives a line of NUL bytes; nothing is written past the record,
// which may be followed by another one.
void copy_record_text(unsigned char* at, const char* text, int length) {
  if (length <= 0) return;
  if (text)
    std::memcpy(at + 4, text, static_cast<std::size_t>(length));
  else
    std::memset(at + 4, 0, static_cast<std::size_t>(length));
}

// Writes a record at the end of a locked block.
void put_record_at_end(LineBlock* block, const char* text, int length) {
  write_line_record(block_data(block) + block->used, text, length);
  block->used += static_cast<std::uint32_t>(line_header_size + length);
  block->line_count += 1;
  mark_frame_dirty(block->frame);
}

}  // namespace

void write_line_record(unsigned char* at, const char* text, int length) {
  LineRecord::write_header(at, 0, length);
  copy_record_text(at, text, length);
}

int record_offset_of(const unsigned char* page, int k) {
  int at = 0;
  for (int i = 0; i < k; ++i) at += record_size(page + at);
  return at;
}

namespace {

// Blocks are made a chunk at a time and kept for the whole run, a freed one
// going to a list for the next; a large document's thousands of blocks so
// cost no allocation (and no allocator overhead) each.
constexpr int BLOCKS_PER_CHUNK = 256;

struct BlockChunk {
  BlockChunk* older;
  LineBlock blocks[BLOCKS_PER_CHUNK];
};

BlockChunk* newest_chunk = nullptr;
int unused_in_chunk = 0;
LineBlock* free_blocks = nullptr;  // chained through next

LineBlock* take_block() {
  if (LineBlock* block = free_blocks) {
    free_blocks = block->next;
    return block;
  }
  if (unused_in_chunk == 0) {
    auto* chunk = new (std::nothrow) BlockChunk;
    if (!chunk) return nullptr;
    chunk->older = newest_chunk;
    newest_chunk = chunk;
    unused_in_chunk = BLOCKS_PER_CHUNK;
  }
  return &newest_chunk->blocks[BLOCKS_PER_CHUNK - unused_in_chunk--];
}

void give_back_block(LineBlock* block) {
  block->next = free_blocks;
  free_blocks = block;
}

}  // namespace

LineBlock* new_line_block(Document& doc) {
  LineBlock* block = take_block();
  if (!block) {
    error_number = ERR_OUT_OF_MEMORY;
    return nullptr;
  }
  *block = LineBlock{nullptr, nullptr, &doc, 0, 0, -1, -1};
  int index = get_page_frame();
  if (index < 0) {
    give_back_block(block);
    return nullptr;
  }
  block->frame = index;
  page_pool.frames[index].owner = block;
  unlock_page_frame(index);
  return block;
}

LineBlock* new_unread_block(Document& doc, PrivateCopy* copy, const LineStart& start) {
  LineBlock* block = take_block();
  if (!block) {
    error_number = ERR_OUT_OF_MEMORY;
    return nullptr;
  }
  *block = LineBlock{nullptr, nullptr, &doc, 0, 0, -1, -1};
  hold_private_copy(copy);
  block->source = copy;
  block->source_start = start;
  return block;
}

void forget_line_source(LineBlock* block) {
  if (!block->source) return;
  release_private_copy(block->source);
  block->source = nullptr;
}

void free_line_block(LineBlock* block) {
  if (!block) return;
  if (block->frame >= 0) free_page_frame(block->frame);
  release_swap_slot(block->slot);
  forget_line_source(block);
  give_back_block(block);
}

void link_block_last(LineBlock* block, Document& doc) {
  block->owner = &doc;
  block->next = nullptr;
  block->prev = doc.last_block;
  if (doc.last_block)
    doc.last_block->next = block;
  else
    doc.first_block = block;
  doc.last_block = block;
}

void link_block_before(LineBlock* block, LineBlock* at, Document& doc) {
  block->owner = &doc;
  block->next = at;
  block->prev = at->prev;
  if (at->prev)
    at->prev->next = block;
  else
    doc.first_block = block;
  at->prev = block;
}

void link_block_after(LineBlock* block, LineBlock* at, Document& doc) {
  block->owner = &doc;
  block->prev = at;
  block->next = at->next;
  if (at->next)
    at->next->prev = block;
  else
    doc.last_block = block;
  at->next = block;
}

int unlink_block(LineBlock* block) {
  if (!block) return -1;
  Document& doc = *block->owner;
  if (!block->prev && !block->next) return 0;  // the only block stays
  if (doc.current_block == block) doc.current_block = block->prev ? block->prev : block->next;
  if (block->prev)
    block->prev->next = block->next;
  else
    doc.first_block = block->next;
  if (block->next)
    block->next->prev = block->prev;
  else
    doc.last_block = block->prev;
  free_line_block(block);
  return 0;
}

int count_block_lines(LineBlock* block) {
  if (lock_block_page(block) != 0) return -1;
  const unsigned char* page = block_data(block);
  int count = 0;
  for (std::uint32_t at = 0; at < block->used; at += static_cast<std::uint32_t>(record_size(page + at)))
    ++count;
  unlock_page_frame(block->frame);
  block->line_count = count;
  return count;
}

int last_record_offset(LineBlock* block) {
  if (lock_block_page(block) != 0) return -1;
  int at = last_start_below(block_data(block), static_cast<int>(block->used));
  unlock_page_frame(block->frame);
  return at;
}

LineBlock* split_block(LineBlock* block, int offset) {
  if (offset <= 0 || static_cast<std::uint32_t>(offset) >= block->used) return block;
  Document& doc = *block->owner;
  LineBlock* second = new_line_block(doc);
  if (!second) return nullptr;
  if (lock_block_page(block) != 0 || lock_block_page(second) != 0) {
    unlock_page_frame(block->frame);
    free_line_block(second);
    return nullptr;
  }
  std::uint32_t moved = block->used - static_cast<std::uint32_t>(offset);
  std::memcpy(block_data(second), block_data(block) + offset, moved);
  second->used = moved;
  block->used = static_cast<std::uint32_t>(offset);
  mark_frame_dirty(block->frame);
  mark_frame_dirty(second->frame);
  link_block_after(second, block, doc);
  if (doc.current_block == block && doc.current_offset >= offset) {
    doc.current_block = second;
    doc.current_offset -= offset;
  }
  // Both pages are still locked, so the recounts cannot fail.
  count_block_lines(block);
  count_block_lines(second);
  return block;
}

namespace {

// Moves next's records to the end of block when both fit one page, and lets
// next go; the current position follows its record. -1 when a page cannot
// be read.
int merge_pair(Document& doc, LineBlock* block, LineBlock* next, bool& merged) {
  merged = false;
  if (block->used + next->used > static_cast<std::uint32_t>(PAGE_SIZE)) return 0;
  if (lock_block_page(block) != 0) return -1;
  if (lock_block_page(next) != 0) {
    unlock_page_frame(block->frame);
    return -1;
  }
  std::memcpy(block_data(block) + block->used, block_data(next), next->used);
  if (doc.current_block == next) {
    doc.current_block = block;
    doc.current_offset += static_cast<std::int32_t>(block->used);
  }
  block->used += next->used;
  block->line_count += next->line_count;
  mark_frame_dirty(block->frame);
  unlock_page_frame(block->frame);
  unlink_block(next);
  merged = true;
  return 0;
}

}  // namespace

int merge_blocks(Document& doc) {
  LineBlock* block = doc.first_block;
  while (block && block->next) {
    bool merged = false;
    if (merge_pair(doc, block, block->next, merged) != 0) return -1;
    if (!merged) block = block->next;
  }
  return 0;
}

int merge_around(Document& doc, LineBlock* block) {
  if (!block) return 0;
  // Two blocks either side: a split or a line moved to a neighbour changes
  // no block further away.
  for (int i = 0; i < 2 && block->prev; ++i) block = block->prev;
  for (int pairs = 0; block && block->next && pairs < 4;) {
    bool merged = false;
    if (merge_pair(doc, block, block->next, merged) != 0) return -1;
    if (!merged) {
      block = block->next;
      ++pairs;
    }
  }
  return 0;
}

int append_line(Document& doc, const char* text, int length) {
  length = clamp_length(length);
  const int size = line_header_size + length;
  if (!doc.first_block) {
    LineBlock* first = new_line_block(doc);
    if (!first) return -1;
    link_block_last(first, doc);
    doc.current_block = first;
  }
  LineBlock* block = doc.last_block;
  if (block->used + static_cast<std::uint32_t>(size) > static_cast<std::uint32_t>(PAGE_SIZE)) {
    block = new_line_block(doc);
    if (!block) return -2;
    link_block_last(block, doc);
  }
  if (lock_block_page(block) != 0) return -3;
  doc.current_block = block;
  doc.current_offset = static_cast<std::int32_t>(block->used);
  put_record_at_end(block, text, length);
  unlock_page_frame(block->frame);
  doc.total_bytes += size;
  doc.line_count += 1;
  return 0;
}

int LineAppender::append(const char* text, int length) {
  if (!doc_.first_block) return append_line(doc_, text, length);
  length = clamp_length(length);
  const int size = line_header_size + length;
  LineBlock* block = doc_.last_block;
  if (block->used + static_cast<std::uint32_t>(size) > static_cast<std::uint32_t>(PAGE_SIZE)) {
    // The full page is let go first, so that a small pool still has a
    // frame for the new one.
    release();
    block = new_line_block(doc_);
    if (!block) return -2;
    link_block_last(block, doc_);
  }
  if (locked_ != block) {
    release();
    if (lock_block_page(block) != 0) return -3;
    locked_ = block;
    page_ = block_data(block);
    // A locked page is never written out, so it stays dirty until released.
    mark_frame_dirty(block->frame);
  }
  doc_.current_block = block;
  doc_.current_offset = static_cast<std::int32_t>(block->used);
  write_line_record(page_ + block->used, text, length);
  block->used += static_cast<std::uint32_t>(size);
  block->line_count += 1;
  doc_.total_bytes += size;
  doc_.line_count += 1;
  return 0;
}

void LineAppender::release() {
  if (locked_) unlock_page_frame(locked_->frame);
  locked_ = nullptr;
}

int insert_line(Document& doc, const char* text, int length, bool no_merge) {
  if (!doc.first_block) return append_line(doc, text, length);
  length = clamp_length(length);
  const std::uint32_t size = static_cast<std::uint32_t>(line_header_size + length);
  LineBlock* block = doc.current_block;
  for (;;) {
    if (lock_block_page(block) != 0) return -3;
    if (block->used + size < static_cast<std::uint32_t>(PAGE_SIZE) || doc.current_offset == 0) break;
    unlock_page_frame(block->frame);
    if (!split_block(block, doc.current_offset)) return -4;
    block = doc.current_block;  // the second half, starting with the current line
  }
  if (block->used + size < static_cast<std::uint32_t>(PAGE_SIZE)) {
    unsigned char* page = block_data(block);
    std::memmove(page + doc.current_offset + size, page + doc.current_offset,
                 block->used - static_cast<std::uint32_t>(doc.current_offset));
    write_line_record(page + doc.current_offset, text, length);
    block->used += size;
    block->line_count += 1;
    mark_frame_dirty(block->frame);
    unlock_page_frame(block->frame);
  } else {
    // The current record opens a full block: the new line goes at the end of
    // the previous block when it fits there, else into a block of its own.
    unlock_page_frame(block->frame);
    LineBlock* prev = block->prev;
    if (prev && prev->used + size < static_cast<std::uint32_t>(PAGE_SIZE)) {
      if (lock_block_page(prev) != 0) return -3;
      doc.current_block = prev;
      doc.current_offset = static_cast<std::int32_t>(prev->used);
      put_record_at_end(prev, text, length);
      unlock_page_frame(prev->frame);
    } else {
      LineBlock* fresh = new_line_block(doc);
      if (!fresh) return -2;
      link_block_before(fresh, block, doc);
      if (lock_block_page(fresh) != 0) return -3;
      doc.current_block = fresh;
      doc.current_offset = 0;
      put_record_at_end(fresh, text, length);
      unlock_page_frame(fresh->frame);
    }
  }
  doc.line_count += 1;
  doc.total_bytes += static_cast<std::int32_t>(size);
  if (!no_merge && merge_around(doc, doc.current_block) != 0) return -5;
  return 0;
}

int delete_line(Document& doc, bool no_merge) {
  LineBlock* block = doc.current_block;
  if (!block || lock_block_page(block) != 0) return -1;
  unsigned char* page = block_data(block);
  unsigned char* record = page + doc.current_offset;
  if (doc.line_count <= 1) {
    LineRecord::write_header(record, 0, 0);
    block->used = static_cast<std::uint32_t>(line_header_size);
    doc.total_bytes = line_header_size;
    mark_frame_dirty(block->frame);
    unlock_page_frame(block->frame);
    return 0;
  }
  const std::uint32_t size = static_cast<std::uint32_t>(record_size(record));
  doc.total_bytes -= static_cast<std::int32_t>(size);
  block->used -= size;
  doc.line_count -= 1;
  block->line_count -= 1;
  if (block->line_count > 0) {
    const std::uint32_t at = static_cast<std::uint32_t>(doc.current_offset);
    if (at < block->used) {
      std::memmove(record, record + size, block->used - at);
    } else if (block->next) {
      doc.current_block = block->next;
      doc.current_offset = 0;
    } else {
      doc.current_offset = last_start_below(page, static_cast<int>(block->used));
      doc.current_line -= 1;
    }
    mark_frame_dirty(block->frame);
    unlock_page_frame(block->frame);
  } else {
    unlock_page_frame(block->frame);
    if (block->next) {
      doc.current_block = block->next;
      doc.current_offset = 0;
    } else if (block->prev) {
      int at = last_record_offset(block->prev);
      if (at < 0) return -2;
      doc.current_block = block->prev;
      doc.current_offset = at;
      doc.current_line -= 1;
    } else {
      error_number = ERR_DOCUMENT_INCONSISTENT;
      return -3;
    }
    unlink_block(block);
  }
  if (!no_merge && merge_around(doc, doc.current_block) != 0) return -4;
  return 0;
}

int replace_line(Document& doc, const char* text, int length) {
  length = clamp_length(length);
  LineBlock* block = doc.current_block;
  if (!block || lock_block_page(block) != 0) return -1;
  unsigned char* page = block_data(block);
  unsigned char* record = page + doc.current_offset;
  const LineRecord old = LineRecord::read(record);
  const int delta = length - old.length;
  if (delta == 0) {
    copy_record_text(record, text, length);
    mark_frame_dirty(block->frame);
    unlock_page_frame(block->frame);
    return 0;
  }
  if (static_cast<std::int64_t>(block->used) + delta <= PAGE_SIZE) {
    const std::uint32_t tail = static_cast<std::uint32_t>(doc.current_offset + line_header_size + old.length);
    std::memmove(record + line_header_size + length, page + tail, block->used - tail);
    write_line_record(record, text, length);
    LineRecord::write_header(record, old.flags, length);
    block->used = static_cast<std::uint32_t>(static_cast<std::int64_t>(block->used) + delta);
    doc.total_bytes += delta;
    mark_frame_dirty(block->frame);
    unlock_page_frame(block->frame);
    if (merge_around(doc, block) != 0) return -2;
    return 0;
  }
  unlock_page_frame(block->frame);
  const int number = doc.current_line;
  const bool was_last = number == doc.line_count - 1;
  if (delete_line(doc, true) != 0) return -3;
  if (was_last) {
    if (append_line(doc, text, length) != 0) return -4;
  } else if (insert_line(doc, text, length, true) != 0) {
    return -4;
  }
  doc.current_line = number;
  if (lock_block_page(doc.current_block) != 0) return -4;
  LineRecord::write_header(block_data(doc.current_block) + doc.current_offset, old.flags, length);
  mark_frame_dirty(doc.current_block->frame);
  unlock_page_frame(doc.current_block->frame);
  // A line that left its page: seldom, and it may have moved to a block
  // apart from the one it left.
  if (merge_blocks(doc) != 0) return -5;
  return 0;
}

int next_line(Document& doc) {
  LineBlock* block = doc.current_block;
  if (!block) return -1;
  if (lock_block_page(block) != 0) return -2;
  const int after = doc.current_offset + record_size(block_data(block) + doc.current_offset);
  unlock_page_frame(block->frame);
  if (static_cast<std::uint32_t>(after) < block->used) {
    doc.current_offset = after;
  } else if (block->next) {
    doc.current_block = block->next;
    doc.current_offset = 0;
  } else {
    return -1;
  }
  doc.current_line += 1;
  return 0;
}

int previous_line(Document& doc) {
  LineBlock* block = doc.current_block;
  if (!block) return -1;
  if (doc.current_offset > 0) {
    if (lock_block_page(block) != 0) return -2;
    doc.current_offset = last_start_below(block_data(block), doc.current_offset);
    unlock_page_frame(block->frame);
  } else {
    if (!block->prev) return -1;
    int at = last_record_offset(block->prev);
    if (at < 0) return -1;
    doc.current_block = block->prev;
    doc.current_offset = at;
  }
  doc.current_line -= 1;
  return 0;
}

int step_line(Document& doc, int n) {
  for (; n > 0; --n)
    if (int r = next_line(doc); r != 0) return r;
  for (; n < 0; ++n)
    if (int r = previous_line(doc); r != 0) return r;
  return 0;
}

int seek_line(Document& doc, int n) {
  if (!doc.first_block) return -1;
  n = std::clamp(n, 0, std::max(doc.line_count - 1, 0));
  int base = 0;
  LineBlock* block = doc.first_block;
  while (block->next && n >= base + block->line_count) {
    base += block->line_count;
    block = block->next;
  }
  if (lock_block_page(block) != 0) return -1;
  const int k = n - base;
  doc.current_offset = k == 0 ? 0 : record_offset_of(block_data(block), k);
  unlock_page_frame(block->frame);
  doc.current_block = block;
  doc.current_line = n;
  return 0;
}

unsigned char* current_record(Document& doc) {
  LineBlock* block = doc.current_block;
  if (!block) return nullptr;
  if (block->frame < 0) {
    if (lock_block_page(block) != 0) return nullptr;
    unlock_page_frame(block->frame);
  }
  return block_data(block) + doc.current_offset;
}

namespace {

// Whether the lines of a block that is not in memory may hold a candidate
// of the finder, told from the bytes of the private copy it was read from
// without building its page: false only when none of them can. True for a
// block the copy cannot tell of (changed since, or not from a copy).
bool copy_may_hold(const LineBlock& block, const CandidateFinder& finder) {
  // The block's bytes run from where its first line begins to where the
  // next block's does; the last block's to the end of the text.
  if (!block.source || block.frame >= 0) return true;
  const PrivateCopy& copy = *block.source;
  const std::int64_t text_end = std::min(copy.end, copy.copied.load());
  std::int64_t end = text_end;
  if (block.next) {
    if (block.next->source != block.source || block.next->source_start.offset < block.source_start.offset) return true;
    end = std::min(end, block.next->source_start.offset);
  }
  // A line may begin with the lead byte its line before had no room for.
  std::int64_t at = block.source_start.offset - (block.source_start.carry ? 1 : 0);
  // Every line of the block is its bytes there as they stand, cut at its
  // ends, unless a NUL byte (dropped) or an expanded TAB lies among them.
  const bool tabs = copy.rules.expand_tabs && copy.rules.tab_width > 0;
  const auto changed = [&](const unsigned char* bytes, std::size_t n) {
    return std::memchr(bytes, 0, n) || (tabs && std::memchr(bytes, '\t', n));
  };
  const std::size_t overlap = static_cast<std::size_t>(std::max(finder.length() - 1, 0));
  std::vector<unsigned char> seam;
  while (at < end) {
    std::size_t n = 0;
    // Windows as large as the copy gives: the blocks after this one read
    // their bytes from the same window.
    const unsigned char* bytes = peek_private_copy(copy, at, text_end, n);
    n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), end - at));
    if (!bytes || changed(bytes, n) || finder.find(bytes, bytes + n) != bytes + n) return true;
    // A candidate across the end of one window and the start of the next.
    const std::size_t head = std::min(n, overlap);
    if (!seam.empty()) {
      seam.insert(seam.end(), bytes, bytes + head);
      if (finder.find(seam.data(), seam.data() + seam.size()) != seam.data() + seam.size()) return true;
    }
    seam.assign(bytes + n - head, bytes + n);
    at += static_cast<std::int64_t>(n);
  }
  return false;
}

}  // namespace

int seek_candidate_line(Document& doc, int last, const CandidateFinder& finder, int max_pages, int* column) {
  LineBlock* block = doc.current_block;
  if (!block || doc.current_line >= last || static_cast<std::uint32_t>(doc.current_offset) >= block->used) return -1;
  if (lock_block_page(block) != 0) return -2;
  const unsigned char* page = block_data(block);
  // The scan starts at the record after the current one. Line numbers come
  // from the records passed in the first block, then from the blocks' counts.
  int start = doc.current_offset + record_size(page + doc.current_offset);
  int start_line = doc.current_line + 1;
  bool first_block = true;
  const int n = finder.length();
  for (int pages = 0;; ++pages) {
    page = block_data(block);
    const int used = static_cast<int>(block->used);
    const unsigned char* end = page + used;
    // The record at `record` (line `line`) and those after it are not passed.
    int record = start, line = start_line;
    for (const unsigned char* from = page + start; from < end;) {
      const unsigned char* hit = finder.find(from, end);
      if (hit == end) break;
      const int at = static_cast<int>(hit - page);
      while (record + record_size(page + record) <= at) {
        record += record_size(page + record);
        ++line;
      }
      if (line > last) break;
      if (at >= record + line_header_size && at + n <= record + record_size(page + record)) {
        if (column) *column = at - record - line_header_size;
        unlock_page_frame(block->frame);
        doc.current_block = block;
        doc.current_offset = record;
        doc.current_line = line;
        return 0;
      }
      from = hit + 1;
    }
    int next_first = start_line + block->line_count;
    if (first_block) {
      for (next_first = line; record < used; record += record_size(page + record)) ++next_first;
      first_block = false;
    }
    if (!block->next || next_first > last) {
      unlock_page_frame(block->frame);
      return -1;
    }
    if (pages + 1 >= max_pages && next_first - 1 > doc.current_line) {
      // Stop on the block's last line, which holds no candidate.
      doc.current_offset = last_start_below(page, used);
      unlock_page_frame(block->frame);
      doc.current_block = block;
      doc.current_line = next_first - 1;
      return 1;
    }
    unlock_page_frame(block->frame);
    block = block->next;
    start = 0;
    start_line = next_first;
    // A block not in memory whose bytes in the file's private copy hold no
    // candidate is passed without reading its page; it counts as a page
    // looked through, and the page after the last one passed is read.
    while (pages + 2 < max_pages && !copy_may_hold(*block, finder)) {
      ++pages;
      start_line += block->line_count;
      if (!block->next || start_line > last) return -1;
      block = block->next;
    }
    if (lock_block_page(block) != 0) return -2;
  }
}

void free_document_lines(Document& doc) {
  LineBlock* block = doc.first_block;
  while (block) {
    LineBlock* next = block->next;
    free_line_block(block);
    block = next;
  }
  doc.first_block = doc.current_block = doc.last_block = nullptr;
  doc.total_bytes = doc.line_count = doc.current_line = doc.current_offset = 0;
}
