#include "line_cells.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/big5.h"
#include "common/box_style.h"
#include "corner_scan.h"

namespace quadrell {
namespace {

constexpr std::size_t kMaxText = QUADRELL_TEXT_BYTES - 1;

// The table's lines as the corner scan counted them (empty lines left out),
// read once from the file on first use.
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

  // Line `line` of the table, nullptr when the file has no such line.
  const std::string* get(std::int64_t line) {
    if (!known_ || line < base_line_) return nullptr;
    auto index = static_cast<std::size_t>(line - base_line_);
    if (!started_) {
      started_ = true;
      at_end_ = !file_.Seek(base_pos_);
    }
    char buffer[QUADRELL_LINE_BYTES];
    while (lines_.size() <= index && !at_end_) {
      if (!file_.ReadString(buffer, sizeof buffer)) {
        at_end_ = true;
        break;
      }
      std::size_t len = std::strlen(buffer);
      if (len > 0 && buffer[0] == '\n') continue;  // not counted by the scan either
      lines_.emplace_back(buffer, len);
    }
    return index < lines_.size() ? &lines_[index] : nullptr;
  }

 private:
  LineFile& file_;
  bool known_ = false;
  bool started_ = false;
  bool at_end_ = false;
  std::int32_t base_line_ = 0;
  std::uint64_t base_pos_ = 0;
  std::vector<std::string> lines_;
};

// The bytes of a line between a cell's left border glyph and its right
// border column. In whole-cell mode each piece ends with "\n".
std::string piece(const std::string& line, std::int64_t from, std::int64_t to, bool whole) {
  auto size = static_cast<std::int64_t>(line.size());
  from = std::clamp<std::int64_t>(from, 0, size);
  to = std::clamp<std::int64_t>(to, from, size);
  std::string out = line.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  if (whole) {
    if (!out.empty() && out.back() == '\n') out.pop_back();
    out += '\n';
  }
  return out;
}

// Whole-cell text: the pieces of lines first..last, at most 4095 bytes, cut
// on a character boundary.
std::string gather(TableLines& table, std::int64_t first, std::int64_t last, std::int64_t from,
                   std::int64_t to) {
  std::string text;
  for (std::int64_t l = first; l <= last && text.size() < kMaxText; ++l) {
    const std::string* line = table.get(l);
    if (!line) break;
    text += piece(*line, from, to, true);
  }
  if (text.size() > kMaxText) text.resize(big5::safe_cut(text, kMaxText));
  return text;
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

void read_cell_text(TableLines& table, CellWork& w, const tag_FIELD& r, std::int64_t line) {
  if (r.bHasText == 0) return;
  w.has_text = true;
  const TableCell& c = w.cell;
  std::int64_t from = static_cast<std::int64_t>(c.nLeft) + 2;
  std::int64_t to = static_cast<std::int64_t>(c.nRight) + 1;
  if (c.bFirstLine && !c.bLastLine) {
    w.text = gather(table, static_cast<std::int64_t>(r.nLine) + 1,
                    static_cast<std::int64_t>(r.nBottomLine) - 1, from, to);
  } else if (const std::string* text = table.get(line)) {
    w.text = piece(*text, from, to, false);
  }
}

bool by_right(const CellWork& a, const CellWork& b) {
  return static_cast<std::uint32_t>(a.cell.nRight) < static_cast<std::uint32_t>(b.cell.nRight);
}

void sort_cells(LineCells& cells) { std::stable_sort(cells.begin(), cells.end(), by_right); }

bool is_left_edge(const CellWork& w) { return w.cell.bReal == 0 && w.cell.bLeftBorder == 0; }
bool is_right_edge(const CellWork& w) { return w.cell.bReal == 0 && w.cell.bRightBorder == 0; }

// Cells between the table's left border and a line's first real cell.
bool add_left_edge_cells(std::vector<LineCells>& lines, std::uint32_t leftmost) {
  bool flag = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    LineCells& cells = lines[i];
    if (cells.empty()) continue;
    if (static_cast<std::uint32_t>(cells.front().cell.nLeft) <= leftmost) {
      flag = false;
      continue;
    }
    if (cells.size() >= QUADRELL_MAX_CELLS) return false;
    CellWork edge;
    TableCell& e = edge.cell;
    e.bContinued = flag;
    e.nLeft = static_cast<std::int32_t>(leftmost);
    e.nRight = cells.front().cell.nLeft - 1;
    e.bRightBorder = 1;
    edge.field = cells.front().field;
    if (i + 1 < lines.size() && !lines[i + 1].empty()) {
      const TableCell& next = lines[i + 1].front().cell;
      if (next.nRight == e.nRight && next.bFirstLine == 1) e.bLastLine = 1;
    }
    cells.insert(cells.begin(), std::move(edge));
    flag = true;
  }
  return true;
}

// Cells between a line's last real cell and the table's right border.
bool add_right_edge_cells(std::vector<LineCells>& lines, std::uint32_t rightmost) {
  bool flag = false;
  const std::int64_t last_column = static_cast<std::int64_t>(rightmost) - 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    LineCells& cells = lines[i];
    if (cells.empty()) continue;
    if (cells.back().cell.nRight >= last_column) {
      flag = false;
      continue;
    }
    if (cells.size() >= QUADRELL_MAX_CELLS) return false;
    CellWork edge;
    TableCell& e = edge.cell;
    e.bContinued = flag;
    e.nLeft = cells.back().cell.nRight + 1;
    e.nRight = static_cast<std::int32_t>(last_column);
    e.bLeftBorder = 1;
    edge.field = cells.back().field;
    if (i + 1 < lines.size() && !lines[i + 1].empty()) {
      const TableCell& next = lines[i + 1].back().cell;
      if (next.nRight == e.nRight && next.bFirstLine == 1) e.bLastLine = 1;
    }
    cells.push_back(std::move(edge));
    flag = true;
  }
  return true;
}

// The first edge cell of each run of edge cells on one side gets the text of
// the region the run covers, read like a cell of several lines.
void read_edge_texts(std::vector<LineCells>& lines, TableLines& table, bool left) {
  CellWork* first = nullptr;
  std::int64_t first_line = 0, last_line = 0;
  auto finish = [&] {
    if (!first) return;
    const TableCell& c = first->cell;
    std::string text = gather(table, first_line, last_line, static_cast<std::int64_t>(c.nLeft) + 2,
                              static_cast<std::int64_t>(c.nRight) + 1);
    if (holds_text(text)) {
      first->has_text = true;
      first->text = std::move(text);
    }
    first = nullptr;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    CellWork& w = left ? lines[i].front() : lines[i].back();
    if (!(left ? is_left_edge(w) : is_right_edge(w))) continue;
    if (!w.cell.bContinued || !first) {
      finish();
      first = &w;
      first_line = static_cast<std::int64_t>(i);
    }
    last_line = static_cast<std::int64_t>(i);
  }
  finish();
}

// Joins the cells of two lines into line i: the other line's cells replace
// the base cells with the same right column, or go in among them.
bool merge_cell_rows(std::vector<LineCells>& lines, std::size_t i) {
  bool base_is_i = lines[i].size() >= lines[i - 1].size();
  const LineCells& base = base_is_i ? lines[i] : lines[i - 1];
  const LineCells& other = base_is_i ? lines[i - 1] : lines[i];
  LineCells merged = base;
  for (const CellWork& o : other) {
    auto same = std::find_if(merged.begin(), merged.end(),
                             [&](const CellWork& m) { return m.cell.nRight == o.cell.nRight; });
    if (same != merged.end()) {
      *same = o;
      continue;
    }
    std::ptrdiff_t at = -1;
    for (std::size_t k = 0; k < merged.size(); ++k)
      if (by_right(merged[k], o)) at = static_cast<std::ptrdiff_t>(k);
    if (at > 0) merged.insert(merged.begin() + at, o);
  }
  if (merged.size() > QUADRELL_MAX_CELLS) return false;
  sort_cells(merged);
  lines[i] = std::move(merged);
  return true;
}

// A line whose first-line cells do not match the last-line cells above it
// is merged with that line, or emptied when one side has none.
bool merge_rows(std::vector<LineCells>& lines) {
  std::size_t i = 1;
  while (i < lines.size()) {
    if (lines[i].empty() || lines[i - 1].empty()) {
      ++i;
      continue;
    }
    auto firsts = std::count_if(lines[i].begin(), lines[i].end(),
                                [](const CellWork& w) { return w.cell.bFirstLine == 1; });
    auto lasts = std::count_if(lines[i - 1].begin(), lines[i - 1].end(),
                               [](const CellWork& w) { return w.cell.bLastLine == 1; });
    if (firsts == lasts) {
      ++i;
    } else if (firsts == 0 || lasts == 0) {
      lines[i].clear();
      ++i;
    } else {
      if (!merge_cell_rows(lines, i)) return false;
      i += 2;  // the line after a merged line is not compared
    }
  }
  return true;
}

}  // namespace

GenerateResult generate_line_cells(LineFile& file, const tag_FIELD* fields, std::size_t n) {
  GenerateResult result;
  if (n == 0 || !fields) return result;

  std::uint32_t leftmost = 99999, rightmost = 0;
  std::int32_t max_line = 0;
  for (std::size_t j = 0; j < n; ++j) {
    leftmost = std::min(leftmost, static_cast<std::uint32_t>(fields[j].nColumn));
    rightmost = std::max(rightmost, static_cast<std::uint32_t>(fields[j].nRightColumn));
    max_line = std::max(max_line, fields[j].nLine);
  }
  // The lines run from the top border to the line before the last record's
  // bottom line, which no record can lie beyond.
  const std::int32_t count = fields[n - 1].nBottomLine;
  if (count < 0 || count > max_line) return result;

  std::vector<LineCells>& lines = result.lines;
  lines.resize(static_cast<std::size_t>(count));
  TableLines table(file, fields, n);
  result.status = GenerateStatus::TooManyCells;
  for (std::size_t j = 0; j < n; ++j) {
    const tag_FIELD& r = fields[j];
    std::int64_t top = r.nLine, bottom = r.nBottomLine;
    if (bottom - top <= 0 || static_cast<std::int64_t>(r.nRightColumn) - r.nColumn <= 0 ||
        r.bCloseOnly != 0)
      continue;
    std::int64_t first = std::max<std::int64_t>(top + 1, 0);
    std::int64_t last = std::min<std::int64_t>(bottom - 1, count - 1);
    for (std::int64_t i = first; i <= last; ++i) {
      LineCells& cells = lines[static_cast<std::size_t>(i)];
      if (cells.size() >= QUADRELL_MAX_CELLS) return result;
      CellWork w;
      TableCell& c = w.cell;
      c.bReal = 1;
      c.nLeft = r.nColumn;
      c.nRight = r.nRightColumn - 1;
      c.bFirstLine = i == top + 1;
      c.bLeftBorder = 1;
      c.bLastLine = i == bottom - 1;
      c.bRightBorder = 1;
      c.nSpan = c.bFirstLine ? static_cast<std::int32_t>(bottom - top + 1) : 0;
      w.field = j;
      read_cell_text(table, w, r, i);
      cells.push_back(std::move(w));
    }
  }
  for (LineCells& cells : lines) sort_cells(cells);

  if (!add_left_edge_cells(lines, leftmost) || !add_right_edge_cells(lines, rightmost)) return result;
  read_edge_texts(lines, table, true);
  read_edge_texts(lines, table, false);
  if (!merge_rows(lines)) return result;
  result.status = GenerateStatus::Ok;
  return result;
}

}  // namespace quadrell
