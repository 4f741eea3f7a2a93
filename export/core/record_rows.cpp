/*
 * Gives access by position over a cursor that only moves forward. Read splits an index into block
 * and offset; Load finds the block in memory or drives the cursor through FetchRow, and Keep
 * stores it, dropping the least recently used. blocks_ and use_ must change together, since each
 * block holds the iterator of its entry in use_. end_ and failed_ outlive the cursor, so positions
 * past a known end are answered without reading.
 */
#include "export/core/record_rows.h"

#include <algorithm>

namespace dabrix {

namespace {
constexpr std::int64_t kBlocksKeptBehind = 8;

// The start of a formatted value, at most kKeptTextBytes, never half a
// UTF-8 character.
std::string kept_start(std::string text) {
  if (text.size() <= kKeptTextBytes) return text;
  // text[end] is the first byte cut off. If a three-byte character starts at 4095, byte 4096 is a
  // continuation byte, so the cut moves back to 4095.
  std::size_t end = kKeptTextBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}
}  // namespace

// Both sizes are at least 1: Read divides by block_rows_, and with no block allowed the eviction
// loop in Keep would run on an empty list.
RecordRows::RecordRows(Opener opener, std::int64_t block_rows, std::size_t kept_blocks)
    : opener_(std::move(opener)), block_rows_(std::max<std::int64_t>(block_rows, 1)),
      kept_blocks_(std::max<std::size_t>(kept_blocks, 1)) {}

RecordRow RecordRows::Read(std::int64_t index) {
  RecordRow past_end;
  if (index < 0) return past_end;
  if (end_ && index >= *end_) {
    if (failed_) {
      past_end.status = RecordRow::kFailed;
      past_end.readable_records = *end_;
    }
    return past_end;
  }
  const Block* block = Load(index / block_rows_);
  const std::size_t at = static_cast<std::size_t>(index % block_rows_);
  if (block && at < block->rows.size()) return block->rows[at];
  // The read stopped inside this block.
  if (end_ && failed_ && index >= *end_) {
    past_end.status = RecordRow::kFailed;
    past_end.readable_records = *end_;
  }
  return past_end;
}

// Leaves use_ alone, so looking at a row here does not delay its block's eviction.
std::optional<RecordRow> RecordRows::Kept(std::int64_t index) const {
  if (index < 0) return std::nullopt;
  const auto it = blocks_.find(index / block_rows_);
  const std::size_t at = static_cast<std::size_t>(index % block_rows_);
  if (it == blocks_.end() || at >= it->second.rows.size()) return std::nullopt;
  return it->second.rows[at];
}

bool RecordRows::FetchRow(RecordRow& row, bool keep_texts) {
  std::optional<EngineError> error;
  if (cursor_->fetch(values_, error)) {
    row.status = RecordRow::kRecord;
    row.texts.clear();
    if (keep_texts)
      for (const auto& v : values_) row.texts.push_back(kept_start(format_value(v)));
    ++next_;
    return true;
  }
  // A deleted record still takes up a position, so the rows after it keep their numbers.
  if (error && error->code == kRecordDeleted) {
    row.status = RecordRow::kDeleted;
    row.texts.clear();
    ++next_;
    return true;
  }
  end_ = next_;
  failed_ = error.has_value();
  cursor_.reset();
  return false;
}

RecordRows::Block* RecordRows::Load(std::int64_t block) {
  if (auto it = blocks_.find(block); it != blocks_.end()) {
    // splice moves the entry without invalidating the iterator stored in the block.
    use_.splice(use_.begin(), use_, it->second.use);
    return &it->second;
  }
  const std::int64_t start = block * block_rows_;
  // Going back (or after the query ended) means reading from the start again.
  const bool reopen = !cursor_ || next_ > start;
  if (reopen) {
    EngineError error;
    cursor_ = opener_(error);
    next_ = 0;
    if (!cursor_) {
      end_ = 0;
      failed_ = true;
      return nullptr;
    }
  }
  // When reading again from the start, the blocks just before the wanted one
  // are kept too; a forward read only passes over what is skipped.
  const std::int64_t keep_from = reopen ? std::max<std::int64_t>(block - kBlocksKeptBehind, 0) * block_rows_ : start;
  RecordRow row;
  std::vector<RecordRow> rows;
  while (cursor_ && next_ < start + block_rows_) {
    const std::int64_t index = next_;
    const bool keep = index >= keep_from;
    if (!FetchRow(row, keep)) break;
    if (!keep) continue;
    if (index % block_rows_ == 0) rows.clear();
    rows.push_back(row);
    // Completes the earlier blocks only. After reopening for block 10, blocks 2 to 9 are stored
    // here and block 10 below, even when it is short.
    if (rows.size() == static_cast<std::size_t>(block_rows_) && index < start + block_rows_ - 1)
      Keep(index / block_rows_, std::move(rows)), rows = {};
  }
  if (next_ <= start) return nullptr;  // the query ended before this block
  Keep(block, std::move(rows));
  // Keep evicts before it inserts, so the block just stored is there.
  return &blocks_.at(block);
}

void RecordRows::Keep(std::int64_t block, std::vector<RecordRow> rows) {
  if (auto it = blocks_.find(block); it != blocks_.end()) {
    // The list entry goes first, as its iterator lives in the map entry erased next.
    use_.erase(it->second.use);
    blocks_.erase(it);
  }
  while (blocks_.size() >= kept_blocks_) {
    blocks_.erase(use_.back());
    use_.pop_back();
  }
  use_.push_front(block);
  blocks_[block] = Block{std::move(rows), use_.begin()};
}

}  // namespace dabrix
