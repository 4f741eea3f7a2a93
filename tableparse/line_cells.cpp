#include "line_cells.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/big5.h"
#include "common/box_style.h"
#include "corner_scan.h"

namespace quadrell {
namespace {

constexpr std::size_t kMaxText = QUADRELL_TEXT_BYTES - 1;

// One allocation: this header, the line records (each after a word that
// leads back here), then the cell texts.
struct Block {
  std::size_t capacity;  // bytes after the header
  std::size_t live;      // records not yet released
};

struct alignas(std::max_align_t) RecordHead {
  Block* block;
};

constexpr std::size_t kRecordSize =
    (sizeof(RecordHead) + sizeof(tag_LINE) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
    alignof(std::max_align_t);

// The allocation of the last generation once all its records were released.
Block* g_kept = nullptr;

Block* block_of(tag_LINE* line) {
  return reinterpret_cast<RecordHead*>(reinterpret_cast<char*>(line) - sizeof(RecordHead))->block;
}

char* records_of(Block* b) { return reinterpret_cast<char*>(b + 1); }

// A block with room for size bytes: the kept one when it is large enough.
Block* take_block(std::size_t size) {
  Block* b = g_kept;
  g_kept = nullptr;
  if (b && b->capacity >= size) return b;
  std::free(b);
  b = static_cast<Block*>(std::malloc(sizeof(Block) + size));
  if (b) b->capacity = size;
  return b;
}

void give_back(Block* b) {
  if (g_kept && g_kept->capacity >= b->capacity) {
    std::free(b);
    return;
  }
  std::free(g_kept);
  g_kept = b;
}

// Cell texts while the lines are built: kept one after another, each ended
// by a zero byte; a cell holds its text's place (plus one) in pszText until
// the texts find their final place.
class Texts {
 public:
  std::size_t size() const { return bytes_.size(); }
  const char* data() const { return bytes_.data(); }

  char* start() {
    mark_ = bytes_.size();
    return ref(mark_);
  }
  std::string& bytes() { return bytes_; }
  // Ends the text begun by start(); returns its reference.
  char* end_text() {
    bytes_ += '\0';
    return ref(mark_);
  }
  void drop_text() { bytes_.resize(mark_); }
  std::string_view text_of(const char* r) const {
    return std::string_view(bytes_.data() + offset(r), std::strlen(bytes_.data() + offset(r)));
  }
  // A copy of a text, for a cell copied to another line.
  char* copy(const char* r) {
    if (!r) return nullptr;
    const std::size_t from = offset(r);
    const std::size_t length = std::strlen(bytes_.data() + from);
    start();
    bytes_.reserve(bytes_.size() + length + 1);
    bytes_.append(bytes_.data() + from, length);
    return end_text();
  }
  void clear() { bytes_.clear(); }

  static char* ref(std::size_t offset) { return reinterpret_cast<char*>(offset + 1); }
  static std::size_t offset(const char* r) { return reinterpret_cast<std::uintptr_t>(r) - 1; }

 private:
  std::string bytes_;
  std::size_t mark_ = 0;
};

// The table's lines as the corner scan counted them (empty lines left out),
// read once from the file on first use, one after another in one buffer.
class TableLines {
 public:
  TableLines(LineFile& file, const tag_FIELD* fields, std::size_t n) : file_(file) {
    // Line numbers are anchored at the topmost opening record, whose line
    // position is known.
    for (std::size_t i = 0; i < n; ++i) {
      const tag_FIELD& r = fields[i];
      if (r.bTopLeft != 1 || r.nLine < 0 || r.nPosOrKind < 0) continue;
      if (!known_ || r.nLine < base_line_) {
        known_ = true;
        base_line_ = r.nLine;
        base_pos_ = static_cast<std::uint64_t>(r.nPosOrKind);
      }
    }
  }

  // Line `line` of the table; false when the file has no such line.
  bool get(std::int64_t line, std::string_view& text) {
    if (!known_ || line < base_line_) return false;
    auto index = static_cast<std::size_t>(line - base_line_);
    if (!started_) {
      started_ = true;
      at_end_ = !file_.Seek(base_pos_);
    }
    char buffer[QUADRELL_LINE_BYTES];
    while (starts_.size() <= index && !at_end_) {
      if (!file_.ReadString(buffer, sizeof buffer)) {
        at_end_ = true;
        break;
      }
      std::size_t len = std::strlen(buffer);
      if (len > 0 && buffer[0] == '\n') continue;  // not counted by the scan either
      starts_.push_back(bytes_.size());
      bytes_.append(buffer, len);
    }
    if (index >= starts_.size()) return false;
    const std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] : bytes_.size();
    text = std::string_view(bytes_).substr(starts_[index], end - starts_[index]);
    return true;
  }

 private:
  LineFile& file_;
  bool known_ = false;
  bool started_ = false;
  bool at_end_ = false;
  std::int32_t base_line_ = 0;
  std::uint64_t base_pos_ = 0;
  std::string bytes_;
  std::vector<std::size_t> starts_;
};

// The bytes of a line between a cell's left border glyph and its right
// border column, appended. In whole-cell mode each piece ends with "\n".
void append_piece(std::string& out, std::string_view line, std::int64_t from, std::int64_t to, bool whole) {
  auto size = static_cast<std::int64_t>(line.size());
  from = std::clamp<std::int64_t>(from, 0, size);
  to = std::clamp<std::int64_t>(to, from, size);
  std::string_view piece = line.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  if (whole && !piece.empty() && piece.back() == '\n') piece.remove_suffix(1);
  out += piece;
  if (whole) out += '\n';
}

// Whole-cell text: the pieces of lines first..last, at most 4095 bytes, cut
// on a character boundary; appended to the texts begun.
void gather(std::string& out, std::size_t begin, TableLines& table, std::int64_t first, std::int64_t last,
            std::int64_t from, std::int64_t to) {
  std::string_view line;
  for (std::int64_t l = first; l <= last && out.size() - begin < kMaxText; ++l) {
    if (!table.get(l, line)) break;
    append_piece(out, line, from, to, true);
  }
  if (out.size() - begin > kMaxText)
    out.resize(begin + big5::safe_cut(std::string_view(out).substr(begin), kMaxText));
}

// Whether the text holds anything but blanks, line ends and box glyphs.
bool holds_text(std::string_view text) {
  const auto& styles = box::BoxStyleTable::standard();
  for (std::size_t i = 0; i < text.size();) {
    if (int blank = blank_width(text, i)) {
      i += static_cast<std::size_t>(blank);
      continue;
    }
    if (text[i] == '\n' || text[i] == '\r') {
      ++i;
      continue;
    }
    if (!styles.classify_at(text, i).found()) return true;
    i += 2;
  }
  return false;
}

char* read_cell_text(TableLines& table, Texts& texts, const TableCell& c, const tag_FIELD& r, std::int64_t line) {
  if (r.bHasText == 0) return nullptr;
  std::int64_t from = static_cast<std::int64_t>(c.nLeft) + 2;
  std::int64_t to = static_cast<std::int64_t>(c.nRight) + 1;
  texts.start();
  std::string& out = texts.bytes();
  if (c.bFirstLine && !c.bLastLine) {
    gather(out, out.size(), table, static_cast<std::int64_t>(r.nLine) + 1,
           static_cast<std::int64_t>(r.nBottomLine) - 1, from, to);
  } else if (std::string_view text; table.get(line, text)) {
    append_piece(out, text, from, to, false);
  }
  return texts.end_text();
}

bool by_right(const TableCell& a, const TableCell& b) {
  return static_cast<std::uint32_t>(a.nRight) < static_cast<std::uint32_t>(b.nRight);
}

// By nRight, keeping the order of equal ones; lines hold few cells.
void sort_cells(TableCell* cells, int n) {
  for (int i = 1; i < n; ++i) {
    TableCell c = cells[i];
    int k = i;
    for (; k > 0 && by_right(c, cells[k - 1]); --k) cells[k] = cells[k - 1];
    cells[k] = c;
  }
}

bool is_left_edge(const TableCell& c) { return c.bReal == 0 && c.bLeftBorder == 0; }
bool is_right_edge(const TableCell& c) { return c.bReal == 0 && c.bRightBorder == 0; }

class Lines {
 public:
  Lines(char* records, int count) : records_(records), count_(count) {}
  int count() const { return count_; }
  tag_LINE& operator[](int i) const {
    return *reinterpret_cast<tag_LINE*>(records_ + static_cast<std::size_t>(i) * kRecordSize + sizeof(RecordHead));
  }

 private:
  char* records_;
  int count_;
};

// Cells between the table's left border and a line's first real cell.
bool add_left_edge_cells(const Lines& lines, std::uint32_t leftmost) {
  bool flag = false;
  for (int i = 0; i < lines.count(); ++i) {
    tag_LINE& line = lines[i];
    if (line.nCells == 0) continue;
    if (static_cast<std::uint32_t>(line.aCell[0].nLeft) <= leftmost) {
      flag = false;
      continue;
    }
    if (line.nCells >= QUADRELL_MAX_CELLS) return false;
    TableCell e{};
    e.bContinued = flag;
    e.nLeft = static_cast<std::int32_t>(leftmost);
    e.nRight = line.aCell[0].nLeft - 1;
    e.bRightBorder = 1;
    e.pField = line.aCell[0].pField;
    if (i + 1 < lines.count() && lines[i + 1].nCells > 0) {
      const TableCell& next = lines[i + 1].aCell[0];
      if (next.nRight == e.nRight && next.bFirstLine == 1) e.bLastLine = 1;
    }
    std::memmove(line.aCell + 1, line.aCell, static_cast<std::size_t>(line.nCells) * sizeof(TableCell));
    line.aCell[0] = e;
    ++line.nCells;
    flag = true;
  }
  return true;
}

// Cells between a line's last real cell and the table's right border.
bool add_right_edge_cells(const Lines& lines, std::uint32_t rightmost) {
  bool flag = false;
  const std::int64_t last_column = static_cast<std::int64_t>(rightmost) - 1;
  for (int i = 0; i < lines.count(); ++i) {
    tag_LINE& line = lines[i];
    if (line.nCells == 0) continue;
    const TableCell& last = line.aCell[line.nCells - 1];
    if (last.nRight >= last_column) {
      flag = false;
      continue;
    }
    if (line.nCells >= QUADRELL_MAX_CELLS) return false;
    TableCell e{};
    e.bContinued = flag;
    e.nLeft = last.nRight + 1;
    e.nRight = static_cast<std::int32_t>(last_column);
    e.bLeftBorder = 1;
    e.pField = last.pField;
    if (i + 1 < lines.count() && lines[i + 1].nCells > 0) {
      const tag_LINE& below = lines[i + 1];
      const TableCell& next = below.aCell[below.nCells - 1];
      if (next.nRight == e.nRight && next.bFirstLine == 1) e.bLastLine = 1;
    }
    line.aCell[line.nCells++] = e;
    flag = true;
  }
  return true;
}

// The first edge cell of each run of edge cells on one side gets the text of
// the region the run covers, read like a cell of several lines.
void read_edge_texts(const Lines& lines, TableLines& table, Texts& texts, bool left) {
  TableCell* first = nullptr;
  std::int64_t first_line = 0, last_line = 0;
  auto finish = [&] {
    if (!first) return;
    texts.start();
    std::string& out = texts.bytes();
    const std::size_t begin = out.size();
    gather(out, begin, table, first_line, last_line, static_cast<std::int64_t>(first->nLeft) + 2,
           static_cast<std::int64_t>(first->nRight) + 1);
    if (holds_text(std::string_view(out).substr(begin))) {
      first->pszText = texts.end_text();
    } else {
      texts.drop_text();
    }
    first = nullptr;
  };
  for (int i = 0; i < lines.count(); ++i) {
    tag_LINE& line = lines[i];
    if (line.nCells == 0) continue;
    TableCell& c = left ? line.aCell[0] : line.aCell[line.nCells - 1];
    if (!(left ? is_left_edge(c) : is_right_edge(c))) continue;
    if (!c.bContinued || !first) {
      finish();
      first = &c;
      first_line = i;
    }
    last_line = i;
  }
  finish();
}

// Joins the cells of lines i - 1 and i into line i: the other line's cells
// replace the base cells with the same right column, or go in among them.
// Cells that come from line i - 1 get copies of their texts.
bool merge_cell_rows(const Lines& lines, int i, Texts& texts) {
  const tag_LINE& above = lines[i - 1];
  tag_LINE& line = lines[i];
  const bool base_is_i = line.nCells >= above.nCells;
  const tag_LINE& base = base_is_i ? line : above;
  const tag_LINE& other = base_is_i ? above : line;
  struct Merged {
    TableCell cell;
    bool from_above;
  };
  Merged merged[2 * QUADRELL_MAX_CELLS];
  int n = 0;
  for (int k = 0; k < base.nCells; ++k) merged[n++] = {base.aCell[k], !base_is_i};
  for (int k = 0; k < other.nCells; ++k) {
    const TableCell& o = other.aCell[k];
    Merged* same = std::find_if(merged, merged + n, [&](const Merged& m) { return m.cell.nRight == o.nRight; });
    if (same != merged + n) {
      *same = {o, base_is_i};
      continue;
    }
    int at = -1;
    for (int m = 0; m < n; ++m)
      if (by_right(merged[m].cell, o)) at = m;
    if (at > 0) {
      std::memmove(merged + at + 1, merged + at, static_cast<std::size_t>(n - at) * sizeof(Merged));
      merged[at] = {o, base_is_i};
      ++n;
    }
  }
  if (n > QUADRELL_MAX_CELLS) return false;
  std::stable_sort(merged, merged + n, [](const Merged& a, const Merged& b) { return by_right(a.cell, b.cell); });
  for (int k = 0; k < n; ++k) {
    if (merged[k].from_above) merged[k].cell.pszText = texts.copy(merged[k].cell.pszText);
    line.aCell[k] = merged[k].cell;
  }
  line.nCells = n;
  return true;
}

// A line whose first-line cells do not match the last-line cells above it
// is merged with that line, or emptied when one side has none.
bool merge_rows(const Lines& lines, Texts& texts) {
  int i = 1;
  while (i < lines.count()) {
    tag_LINE& line = lines[i];
    const tag_LINE& above = lines[i - 1];
    if (line.nCells == 0 || above.nCells == 0) {
      ++i;
      continue;
    }
    auto firsts = std::count_if(line.aCell, line.aCell + line.nCells, [](const TableCell& c) { return c.bFirstLine == 1; });
    auto lasts = std::count_if(above.aCell, above.aCell + above.nCells, [](const TableCell& c) { return c.bLastLine == 1; });
    if (firsts == lasts) {
      ++i;
    } else if (firsts == 0 || lasts == 0) {
      line.nCells = 0;
      ++i;
    } else {
      if (!merge_cell_rows(lines, i, texts)) return false;
      i += 2;  // the line after a merged line is not compared
    }
  }
  return true;
}

// The texts of the generation, kept between calls like the block.
Texts& text_store() {
  static Texts texts;
  return texts;
}

GenerateStatus build(const Lines& lines, LineFile& file, const tag_FIELD* fields, std::size_t n,
                     std::uint32_t leftmost, std::uint32_t rightmost, Texts& texts) {
  TableLines table(file, fields, n);
  const int count = lines.count();
  for (std::size_t j = 0; j < n; ++j) {
    const tag_FIELD& r = fields[j];
    std::int64_t top = r.nLine, bottom = r.nBottomLine;
    if (bottom - top <= 0 || static_cast<std::int64_t>(r.nRightColumn) - r.nColumn <= 0 || r.bCloseOnly != 0)
      continue;
    std::int64_t first = std::max<std::int64_t>(top + 1, 0);
    std::int64_t last = std::min<std::int64_t>(bottom - 1, count - 1);
    for (std::int64_t i = first; i <= last; ++i) {
      tag_LINE& line = lines[static_cast<int>(i)];
      if (line.nCells >= QUADRELL_MAX_CELLS) return GenerateStatus::TooManyCells;
      TableCell& c = line.aCell[line.nCells++];
      c = TableCell{};
      c.bReal = 1;
      c.nLeft = r.nColumn;
      c.nRight = r.nRightColumn - 1;
      c.bFirstLine = i == top + 1;
      c.bLeftBorder = 1;
      c.bLastLine = i == bottom - 1;
      c.bRightBorder = 1;
      c.nSpan = c.bFirstLine ? static_cast<std::int32_t>(bottom - top + 1) : 0;
      c.pField = const_cast<tag_FIELD*>(&r);
      c.pszText = read_cell_text(table, texts, c, r, i);
    }
  }
  for (int i = 0; i < count; ++i) sort_cells(lines[i].aCell, lines[i].nCells);

  if (!add_left_edge_cells(lines, leftmost) || !add_right_edge_cells(lines, rightmost))
    return GenerateStatus::TooManyCells;
  read_edge_texts(lines, table, texts, true);
  read_edge_texts(lines, table, texts, false);
  if (!merge_rows(lines, texts)) return GenerateStatus::TooManyCells;
  return GenerateStatus::Ok;
}

}  // namespace

GenerateStatus generate_line_cells(LineFile& file, const tag_FIELD* fields, std::size_t n, tag_LINE** out,
                                   int& count) {
  if (n == 0 || !fields) return GenerateStatus::NoTable;

  std::uint32_t leftmost = 99999, rightmost = 0;
  std::int32_t max_line = 0;
  for (std::size_t j = 0; j < n; ++j) {
    leftmost = std::min(leftmost, static_cast<std::uint32_t>(fields[j].nColumn));
    rightmost = std::max(rightmost, static_cast<std::uint32_t>(fields[j].nRightColumn));
    max_line = std::max(max_line, fields[j].nLine);
  }
  // The lines run from the top border to the line before the last record's
  // bottom line, which no record can lie beyond.
  const std::int32_t lines_count = fields[n - 1].nBottomLine;
  if (lines_count < 0 || lines_count > max_line) return GenerateStatus::NoTable;

  // The records are built where they are handed over; the texts follow them
  // once all are read.
  const std::size_t records_bytes = static_cast<std::size_t>(lines_count) * kRecordSize;
  Block* block = take_block(records_bytes + 4096);
  if (!block) return GenerateStatus::NoMemory;
  const Lines lines(records_of(block), lines_count);
  for (int i = 0; i < lines_count; ++i) lines[i].nCells = 0;
  Texts& texts = text_store();
  texts.clear();
  const GenerateStatus status = build(lines, file, fields, n, leftmost, rightmost, texts);
  if (status != GenerateStatus::Ok) {
    give_back(block);
    return status;
  }
  if (block->capacity < records_bytes + texts.size()) {
    auto* grown = static_cast<Block*>(std::realloc(block, sizeof(Block) + records_bytes + texts.size()));
    if (!grown) {
      give_back(block);
      return GenerateStatus::NoMemory;
    }
    block = grown;
    block->capacity = records_bytes + texts.size();
  }
  char* records = records_of(block);
  char* text_area = records + records_bytes;
  std::memcpy(text_area, texts.data(), texts.size());
  block->live = static_cast<std::size_t>(lines_count);
  for (int i = 0; i < lines_count; ++i) {
    char* at = records + static_cast<std::size_t>(i) * kRecordSize;
    reinterpret_cast<RecordHead*>(at)->block = block;
    auto* line = reinterpret_cast<tag_LINE*>(at + sizeof(RecordHead));
    for (int k = 0; k < line->nCells; ++k)
      if (char*& t = line->aCell[k].pszText) t = text_area + Texts::offset(t);
    out[i] = line;
  }
  count = lines_count;
  if (lines_count == 0) give_back(block);
  return GenerateStatus::Ok;
}

void release_line(tag_LINE* line) {
  Block* b = block_of(line);
  if (--b->live == 0) give_back(b);
}

void release_kept_memory() {
  std::free(g_kept);
  g_kept = nullptr;
  Texts& texts = text_store();
  texts.clear();
  texts.bytes().shrink_to_fit();
}

}  // namespace quadrell
