/*
 * Holds a fix list in memory between reading its bytes and producing them again. Loading fills the
 * rows, the edits change them and log each change, and saving joins them back into text. The
 * filter is a list of row indexes, so whatever shifts the rows drops it first. Merging with a
 * newer copy of the file replays the logged changes on a fresh list.
 */
#include "convert/src/fix_list.h"

#include "convert/src/comma_text.h"

#include <algorithm>

namespace tranzel {

void FixList::reset() {
  titles = {"", ""};
  rows_.assign(1, FixListRow{});
  filter_.reset();
  changes_.clear();
}

namespace {

// One row is the other: the same line of the file, or the same cells for
// a row that was added here.
bool same_row(const FixListRow& a, const FixListRow& b) {
  if (a.line && b.line) return *a.line == *b.line;
  return a.source == b.source && a.target == b.target;
}

}  // namespace

std::string FixList::save_over(std::string_view file_bytes_now) const {
  FixList now;
  now.load(file_bytes_now);
  now.titles = titles;
  for (const auto& change : changes_) {
    const FixListRow& row = change.second;
    auto& rows = now.rows_;
    const auto at = std::find_if(rows.begin(), rows.end(), [&](const FixListRow& r) { return same_row(r, row); });
    // An addition whose cells the newer file already has is skipped, and so is a deletion of a row
    // already gone. Inserting at the front in logged order leaves the latest addition on top, as
    // insert_front does.
    if (change.first && at == rows.end()) {
      rows.insert(rows.begin(), row);
    } else if (!change.first && at != rows.end()) {
      rows.erase(at);
    }
  }
  return now.save();
}

void FixList::load(std::string_view file_bytes) {
  reset();
  std::vector<std::string> lines = split_lines(file_bytes);
  std::size_t first_row = 0;
  if (lines.size() > 1) {
    std::vector<std::string> t = split_comma_text(lines[1]);
    t.resize(2);
    titles = std::move(t);
    first_row = 2;
  }
  // With exactly two lines first_row is 2, so the empty row from reset stays.
  if (first_row >= lines.size()) return;
  rows_.clear();
  for (std::size_t i = first_row; i < lines.size(); ++i) {
    std::vector<std::string> f = split_comma_text(lines[i]);
    // Missing cells become empty, while extra ones survive only in the stored line.
    f.resize(std::max<std::size_t>(f.size(), 2));
    rows_.push_back({std::move(f[0]), std::move(f[1]), std::move(lines[i])});
  }
}

std::string FixList::save() const {
  std::string out = "-1,-1,-1,-1,-1,-1\r\n" + join_comma_text(titles) + "\r\n";
  for (const FixListRow& r : rows_) {
    if (r.line) {
      out += *r.line;
    } else if (r.source.empty() && r.target.empty()) {
      continue;  // the empty row of a new list is no fix
    } else {
      out += join_comma_text({r.source, r.target});
    }
    out += "\r\n";
  }
  return out;
}

std::optional<std::size_t> FixList::find_source(std::string_view source) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].source == source) return i;
  return std::nullopt;
}

void FixList::insert_front(std::string source, std::string target) {
  filter_.reset();
  rows_.insert(rows_.begin(), FixListRow{std::move(source), std::move(target), std::nullopt});
  changes_.emplace_back(true, rows_.front());
}

bool FixList::remove(std::size_t row) {
  filter_.reset();
  if (rows_.size() <= 1 || row >= rows_.size()) return false;
  // Logged before the erase, which destroys the row.
  changes_.emplace_back(false, rows_[row]);
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
  return true;
}

std::size_t FixList::filter(std::string_view text, int column) {
  filter_.reset();
  std::vector<std::size_t> hits;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const FixListRow& r = rows_[i];
    // Column 2 passes both tests, so either cell may match.
    if ((column != 1 && occurs_at_char_boundary(r.source, text)) ||
        (column != 0 && occurs_at_char_boundary(r.target, text)))
      hits.push_back(i);
  }
  if (!hits.empty()) filter_ = std::move(hits);
  return filter_ ? filter_->size() : 0;
}

std::optional<std::size_t> FixList::shown_position(std::size_t row) const {
  if (!filter_) return row < rows_.size() ? std::optional(row) : std::nullopt;
  for (std::size_t k = 0; k < filter_->size(); ++k)
    if ((*filter_)[k] == row) return k;
  return std::nullopt;
}

bool occurs_at_char_boundary(std::string_view cell, std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i + text.size() <= cell.size();) {
    if (cell.compare(i, text.size(), text) == 0) return true;
    // For the cell bytes A4 41 and the text 41, the step from 0 goes to 2, so the trail byte is
    // not taken for a letter. A lead byte at the very end counts as one.
    i += static_cast<unsigned char>(cell[i]) >= 0x81 && i + 1 < cell.size() ? 2 : 1;
  }
  return false;
}

std::string group_thousands(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For 1234567 commas go in at i = 1 and 4, with 6 and 3 digits left: 1,234,567.
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace tranzel
