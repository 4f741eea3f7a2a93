#pragma once
// The records of a query by position, for the row view. The recordsets are
// read forward only, so rows are read in blocks and the blocks kept most
// recently used stay in memory as formatted texts; going back before the
// current read position opens the query again and skips forward, keeping
// a few blocks before the wanted one on the way, since a view moving
// backwards will soon want them.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/core/recordset.h"

namespace dabrix {

// The engine's code for a record deleted since the query ran: that record
// is shown as deleted and the others stay.
constexpr long kRecordDeleted = 3167;

// A value's text is kept up to this many bytes, cut between characters:
// a row shows only the start of each value (a column is at most some fifty
// characters wide), and rows of megabyte-long values would hold gigabytes.
constexpr std::size_t kKeptTextBytes = 4096;

struct RecordRow {
  enum Status { kRecord, kDeleted, kPastEnd, kFailed };
  Status status = kPastEnd;
  std::vector<std::string> texts;  // kRecord: each value formatted, UTF-8, its start only
  // kFailed: the records that could be read before the failure.
  std::int64_t readable_records = 0;
};

class RecordRows {
 public:
  using Opener = std::function<std::unique_ptr<Recordset>(EngineError&)>;
  RecordRows(Opener opener, std::int64_t block_rows = 256, std::size_t kept_blocks = 64);

  // Record `index` (0-based).
  RecordRow Read(std::int64_t index);
  // The record when a kept block holds it; nothing is read.
  std::optional<RecordRow> Kept(std::int64_t index) const;
  // Closes the open statement; the next read that needs rows not kept
  // opens the query again.
  void ReleaseCursor() { cursor_.reset(); }

 private:
  struct Block {
    std::vector<RecordRow> rows;  // fewer than block_rows_: the query ends or fails there
    std::list<std::int64_t>::iterator use;
  };
  Block* Load(std::int64_t block);
  void Keep(std::int64_t block, std::vector<RecordRow> rows);
  bool FetchRow(RecordRow& row, bool keep_texts);

  Opener opener_;
  std::int64_t block_rows_;
  std::size_t kept_blocks_;
  std::unique_ptr<Recordset> cursor_;
  std::int64_t next_ = 0;              // the record the cursor reads next
  std::optional<std::int64_t> end_;    // where the query ends or fails
  bool failed_ = false;
  std::map<std::int64_t, Block> blocks_;
  std::list<std::int64_t> use_;        // most recently used first
  std::vector<FieldValue> values_;
};

}  // namespace dabrix
