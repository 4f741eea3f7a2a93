#pragma once
// The rows of one fix list as the fix-list dialog edits them, without any
// GUI: loading and saving the file, adding, deleting, finding a source, and
// the search filter. Cells hold bytes in the list's code page (Big5 or GB).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tranzel {

struct FixListRow {
  std::string source, target;
  // The line as read from the file, written back as it was (a row the
  // dialog cannot edit keeps every byte, also fields it does not show).
  std::optional<std::string> line;
};

class FixList {
 public:
  FixList() { reset(); }

  // Two columns without titles and one empty row.
  void reset();
  // Line 1 (layout) is not applied, line 2 holds the titles, every further
  // line is a row. A file of one line holds one row, as the index builder
  // reads it. A list without rows gets one empty row.
  void load(std::string_view file_bytes);
  // A layout line of "-1" items, the titles, then every row: a filter in
  // force never hides rows from the file.
  std::string save() const;
  // The same for the list as another program may have saved it meanwhile
  // (its bytes now): those rows with this list's additions and deletions
  // since load made again on top, in the order they were made, so that
  // neither program's rows are lost.
  std::string save_over(std::string_view file_bytes_now) const;

  std::vector<std::string> titles = {"", ""};

  std::size_t size() const { return rows_.size(); }
  const FixListRow& row(std::size_t i) const { return rows_[i]; }

  // The first row whose source is exactly this text.
  std::optional<std::size_t> find_source(std::string_view source) const;
  // Puts a new row first and turns the filter off.
  void insert_front(std::string source, std::string target);
  // Deletes one row and turns the filter off; refuses (false) to delete the
  // only row, since a list keeps at least one.
  bool remove(std::size_t row);

  // Column 0, 1, or 2 for both. Turns the filter on with the rows whose
  // cell holds the text at a character boundary (case-sensitive) and
  // returns their count; without a match the filter stays off.
  std::size_t filter(std::string_view text, int column);
  void clear_filter() { filter_.reset(); }
  bool filtered() const { return filter_.has_value(); }

  // What the grid shows: all rows, or the filtered ones in list order.
  std::size_t shown_count() const { return filter_ ? filter_->size() : rows_.size(); }
  std::size_t shown_row(std::size_t k) const { return filter_ ? (*filter_)[k] : k; }
  // Where a row is shown; none when it is filtered out.
  std::optional<std::size_t> shown_position(std::size_t row) const;

 private:
  std::vector<FixListRow> rows_;
  std::optional<std::vector<std::size_t>> filter_;
  // What was added (true) and deleted since load, in order.
  std::vector<std::pair<bool, FixListRow>> changes_;
};

// Whether text occurs in cell starting on a character boundary of the
// double-byte text (a lead byte 0x81 or above takes its trail byte along).
bool occurs_at_char_boundary(std::string_view cell, std::string_view text);

// The dialog's count: thousands separated, as "###,###,###,##0".
std::string group_thousands(std::size_t n);

}  // namespace tranzel
