#include "corner_scan.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "common/box_style.h"

namespace quadrell {
namespace {

using box::BoxGlyph;
using box::BoxStyleTable;

// Text lies in a cell only when it is less than 256 columns right of the
// cell's opening corner.
constexpr std::int32_t kTextReach = 255;

// A position kept in a record's 32-bit field.
constexpr std::uint64_t kMaxPosition = INT32_MAX;

class CornerScan {
 public:
  explicit CornerScan(LineFile& file) : file_(file) {}

  // Reads lines from the file's current position until the table ends.
  ScanResult run();

 private:
  bool scan_line(std::string_view line, std::uint64_t line_pos, bool& rewind);
  void make_opening(const BoxGlyph& g, std::int32_t column, std::uint64_t line_pos);
  void make_closing(const BoxGlyph& g, std::int32_t column);
  void match_closing(std::int32_t column);
  void match_text(std::int32_t column);

  LineFile& file_;
  std::vector<Corner> corners_;
  // Opening records of earlier lines whose cell is still open, by column,
  // each list in the order the records were made.
  std::map<std::int32_t, std::vector<std::size_t>> open_;
  std::vector<std::size_t> opened_this_line_;
  std::int32_t line_ = 0;        // L: lines counted without empty ones
  bool stop_ = false;            // a bottom-right corner or text in column 0 was met
  bool ended_ = false;           // a top-left corner after the stop ended the scan
  std::int32_t last_top_right_ = 0;  // R: column of the last top-right corner
  // The last two columns on this line of glyphs that can be a cell's
  // bottom-left corner (only these two are ever consulted).
  std::int32_t last_col_ = -1;
  std::int32_t prev_col_ = -1;
};

ScanResult CornerScan::run() {
  ScanResult result;
  char buffer[QUADRELL_LINE_BYTES];
  for (;;) {
    std::uint64_t pos = file_.GetPosition();
    if (pos > kMaxPosition) {
      result.status = ScanStatus::TooLarge;
      return result;
    }
    if (!file_.ReadString(buffer, sizeof buffer)) break;
    std::string_view line(buffer, std::strlen(buffer));
    if (!line.empty() && line[0] == '\n') continue;  // empty lines are not counted
    bool rewind = false;
    bool seen = scan_line(line, pos, rewind);
    if (ended_) {
      // A table directly below: leave the file at its first line so the
      // next parse finds it.
      if (rewind) file_.Seek(pos);
      break;
    }
    for (std::size_t i : opened_this_line_) open_[corners_[i].nColumn].push_back(i);
    ++line_;
    if (line_ == INT32_MAX || corners_.size() > QUADRELL_MAX_RECORDS * 4u) {
      result.status = ScanStatus::TooLarge;
      return result;
    }
    if (stop_ && !seen) break;
  }
  result.resume = file_.GetPosition();
  result.status = corners_.empty() ? ScanStatus::NoTable : ScanStatus::Found;
  result.corners = std::move(corners_);
  return result;
}

// Returns whether the line held a glyph.
bool CornerScan::scan_line(std::string_view line, std::uint64_t line_pos, bool& rewind) {
  const BoxStyleTable& table = BoxStyleTable::standard();
  bool seen = false;
  last_col_ = prev_col_ = -1;
  opened_this_line_.clear();
  // The last byte, normally the newline, is never examined.
  std::size_t c = 0;
  while (c + 1 < line.size()) {
    if (int blank = blank_width(line, c)) {
      c += static_cast<std::size_t>(blank);
      continue;
    }
    auto column = static_cast<std::int32_t>(c);
    BoxGlyph g = table.classify_at(line, c);
    if (!g.found()) {
      if (c == 0) {  // text in column 0 ends the table
        stop_ = true;
        break;
      }
      if (column < last_top_right_) match_text(column);
      c += static_cast<unsigned char>(line[c]) >= 0x80 ? 2 : 1;
      continue;
    }
    const bool first_on_line = !seen;
    seen = true;
    if (box::in_set(box::kBottomLeftKinds, g.kind)) {
      prev_col_ = last_col_;
      last_col_ = column;
    }
    switch (g.kind) {
      case box::kTopLeft:
        if (stop_) {
          // Only a corner that opens its line starts a table the next
          // parse can begin with; otherwise this line belongs to this table.
          ended_ = true;
          rewind = first_on_line;
          return seen;
        }
        make_opening(g, column, line_pos);
        break;
      case box::kLeftT:
      case box::kTopT:
        make_opening(g, column, line_pos);
        break;
      case box::kCross:
        make_opening(g, column, line_pos);
        match_closing(column);
        break;
      case box::kBottomRight:
        stop_ = true;
        make_closing(g, column);
        match_closing(column);
        break;
      case box::kBottomLeft:
      case box::kBottomT:
      case box::kRightT:
        make_closing(g, column);
        match_closing(column);
        break;
      case box::kTopRight:
        last_top_right_ = column;
        make_closing(g, column);
        break;
      default:  // lines
        break;
    }
    c += 2;
  }
  return seen;
}

void CornerScan::make_opening(const BoxGlyph& g, std::int32_t column, std::uint64_t line_pos) {
  Corner r;
  r.nLine = line_;
  r.nColumn = column;
  r.nStyle = g.style;
  r.nKind = g.kind;
  r.bTopLeft = 1;
  r.nPosOrKind = static_cast<std::int32_t>(line_pos);
  opened_this_line_.push_back(corners_.size());
  corners_.push_back(r);
}

void CornerScan::make_closing(const BoxGlyph& g, std::int32_t column) {
  Corner r;
  r.nLine = line_;
  r.nColumn = column;
  r.nStyle = g.style;
  r.nKind = g.kind;
  r.bCloseOnly = 1;
  r.nPosOrKind = g.kind;
  corners_.push_back(r);
}

// The glyph at (line_, column) is a bottom-right corner for the newest open
// cell whose left border is the nearest bottom-left glyph before it.
void CornerScan::match_closing(std::int32_t column) {
  std::int32_t left = last_col_ == column ? prev_col_ : last_col_;
  if (left < 0 || left >= column) return;
  auto it = open_.find(left);
  if (it == open_.end()) return;
  std::size_t winner = it->second.back();
  it->second.pop_back();
  if (it->second.empty()) open_.erase(it);
  Corner& r = corners_[winner];
  r.nBottomLine = line_;
  r.nRightColumn = column;
  r.bClosed = 1;
}

// Text belongs to the open cell whose corner is nearest to its left, and
// among those the nearest above (the newest).
void CornerScan::match_text(std::int32_t column) {
  auto it = open_.lower_bound(column);
  if (it == open_.begin()) return;
  --it;
  if (column - it->first > kTextReach) return;
  corners_[it->second.back()].bHasText = 1;
}

bool before(const Corner& a, const Corner& b) {
  return std::tie(a.nLine, a.nColumn) < std::tie(b.nLine, b.nColumn);
}

}  // namespace

void to_field(const Corner& c, tag_FIELD& f) {
  std::memset(&f, 0, sizeof f);
  f.nLine = c.nLine;
  f.bTopLeft = c.bTopLeft;
  f.bCloseOnly = c.bCloseOnly;
  f.bHasText = c.bHasText;
  f.bClosed = c.bClosed;
  f.nStyle = c.nStyle;
  f.nColumn = c.nColumn;
  f.nKind = c.nKind;
  f.nBottomLine = c.nBottomLine;
  f.nRightColumn = c.nRightColumn;
  f.nPosOrKind = c.nPosOrKind;
}

int blank_width(std::string_view line, std::size_t pos) {
  if (pos >= line.size()) return 0;
  if (line[pos] == ' ') return 1;
  if (pos + 1 < line.size() && static_cast<unsigned char>(line[pos]) == 0xA1 && line[pos + 1] == 0x40)
    return 2;
  return 0;
}

// Records sort by line, then column; opening records whose cell never
// closed are dropped.
void sort_and_compact(std::vector<Corner>& corners) {
  std::stable_sort(corners.begin(), corners.end(), before);
  std::erase_if(corners, [](const Corner& r) {
    bool closed = static_cast<std::uint32_t>(r.nBottomLine) > static_cast<std::uint32_t>(r.nLine) &&
                  static_cast<std::uint32_t>(r.nRightColumn) > static_cast<std::uint32_t>(r.nColumn);
    return !(r.bCloseOnly == 1 || closed);
  });
}

// Closing records get the bottom line and right column of the region they
// close, from the records around them. Each record's values are read as they
// stand, so earlier records count with their extents already worked out.
void compute_extents(std::vector<Corner>& corners) {
  const std::size_t n = corners.size();
  // Lines of the records in each column (ascending, records are sorted).
  std::map<std::int32_t, std::vector<std::int32_t>> lines_in_column;
  for (const Corner& r : corners) lines_in_column[r.nColumn].push_back(r.nLine);
  // The changing extents, searchable by bottom line and by right column.
  using Key = std::tuple<std::int32_t, std::int32_t, std::size_t>;
  std::set<Key> by_bottom, by_right;
  for (std::size_t i = 0; i < n; ++i) {
    by_bottom.emplace(corners[i].nBottomLine, corners[i].nRightColumn, i);
    by_right.emplace(corners[i].nRightColumn, corners[i].nBottomLine, i);
  }
  auto set_extent = [&](std::size_t i, std::int32_t bottom, std::int32_t right) {
    Corner& r = corners[i];
    by_bottom.erase({r.nBottomLine, r.nRightColumn, i});
    by_right.erase({r.nRightColumn, r.nBottomLine, i});
    r.nBottomLine = bottom;
    r.nRightColumn = right;
    by_bottom.emplace(bottom, right, i);
    by_right.emplace(right, bottom, i);
  };
  // The first entry at or after key whose first member is `first`, skipping i.
  auto next_other = [](const std::set<Key>& set, Key key, std::size_t i) -> const Key* {
    auto it = set.lower_bound(key);
    while (it != set.end() && std::get<2>(*it) == i) ++it;
    if (it == set.end() || std::get<0>(*it) != std::get<0>(key)) return nullptr;
    return &*it;
  };

  auto right_extent = [&](std::size_t i) {
    const Corner& r = corners[i];
    std::int32_t best = INT32_MAX;
    // The next glyph on the same line (records are sorted and never share a
    // position).
    if (i + 1 < n && corners[i + 1].nLine == r.nLine) best = corners[i + 1].nColumn;
    if (r.nColumn < INT32_MAX)
      if (const Key* k = next_other(by_bottom, {r.nLine, r.nColumn + 1, 0}, i))
        best = std::min(best, std::get<1>(*k));
    return best == INT32_MAX ? r.nColumn : best;
  };
  auto down_extent = [&](std::size_t i) {
    const Corner& r = corners[i];
    std::int32_t best = INT32_MAX;
    const auto& lines = lines_in_column[r.nColumn];
    auto below = std::upper_bound(lines.begin(), lines.end(), r.nLine);
    if (below != lines.end()) best = *below;
    if (r.nLine < INT32_MAX)
      if (const Key* k = next_other(by_right, {r.nColumn, r.nLine + 1, 0}, i))
        best = std::min(best, std::get<1>(*k));
    return best == INT32_MAX ? r.nLine : best;
  };

  for (std::size_t i = 0; i < n; ++i) {
    const Corner& r = corners[i];
    if (r.bCloseOnly != 1) continue;
    switch (r.nPosOrKind) {
      case box::kBottomLeft:
        set_extent(i, r.nLine, right_extent(i));
        break;
      case box::kBottomT:
        set_extent(i, r.nBottomLine, right_extent(i));
        set_extent(i, down_extent(i), r.nRightColumn);
        break;
      case box::kBottomRight:
        set_extent(i, r.nLine, r.nColumn);
        break;
      case box::kTopRight:
        set_extent(i, r.nBottomLine, r.nColumn);
        set_extent(i, down_extent(i), r.nRightColumn);
        break;
      default:  // a right T keeps no extent
        break;
    }
  }
}

ScanResult parse_table(LineFile& file) {
  const BoxStyleTable& table = BoxStyleTable::standard();
  char buffer[QUADRELL_LINE_BYTES];
  // The table starts at the first line holding a top-left corner.
  std::uint64_t start = file.GetPosition();
  while (file.ReadString(buffer, sizeof buffer)) {
    std::string_view line(buffer, std::strlen(buffer));
    if (!line.empty() && line[0] != '\n' && table.find_kind(line, box::kinds_of({box::kTopLeft})) >= 0)
      break;
    start = file.GetPosition();
  }
  if (start > kMaxPosition || !file.Seek(start)) {
    ScanResult none;
    none.status = start > kMaxPosition ? ScanStatus::TooLarge : ScanStatus::NoTable;
    return none;
  }
  ScanResult result = CornerScan(file).run();
  if (result.status != ScanStatus::Found) return result;
  sort_and_compact(result.corners);
  if (result.corners.size() > QUADRELL_MAX_RECORDS) {
    result.status = ScanStatus::TooLarge;
    result.corners.clear();
    return result;
  }
  compute_extents(result.corners);
  return result;
}

}  // namespace quadrell
