/*
 * Turns a worksheet file into lines of text. Records are read one after another, each a type, a
 * length and a body; range and width records set the column widths by which the cell records are
 * laid out. A Sheet holds those widths and the one row being built. A cell with another row number
 * sends the finished row to the result and starts a blank one, and the last row follows after the
 * loop.
 */
#include "editor/import/wks_import.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/import/import_result.h"
#include "platform/regular_file.h"
#include "platform/paths.h"

namespace {

constexpr int MSG_WORKING = 183;
// Reached only with wide columns: 256 columns of 9 make 2304 characters, 256 of 255 make 65280.
constexpr std::size_t LINE_LIMIT = 4095;
// A worksheet of this format has at most 256 columns.
constexpr int MAX_COLUMNS = 256;

enum RecordType : int {
  BOF = 0, END_OF_FILE = 1, RANGE = 6, WINDOW = 7, COLUMN_WIDTH = 8,
  INTEGER = 13, NUMBER = 14, LABEL = 15, FORMULA = 16,
};

// Low byte first: 34 12 hex gives 1234 hex. The caller must have checked that two bytes are there.
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

struct Sheet {
  // Empty until a range record gives the number of columns, so a cell or width record before it
  // finds no column and is dropped.
  std::vector<int> widths;
  std::string row;       // the row being built; empty until the first cell
  long current_row = -1;
  // Tells whether a row is open, as current_row is not tested for -1: it picks out the first cell
  // and, after the loop, whether a row is left to send.
  bool any_cell = false;

  // column may equal the number of columns, which gives the full width; more would read past
  // widths. With widths 9, 12 and 9, column 2 starts at 21.
  int start_of(int column) const {
    int at = 0;
    for (int i = 0; i < column; ++i) at += widths[static_cast<std::size_t>(i)];
    return at;
  }
  void set_all(int width) {
    for (int& w : widths) w = width;
  }
  int total_width() const { return start_of(static_cast<int>(widths.size())); }
};

// Writes text into the row from position at, cut at the row's end.
void put(std::string& row, int at, const std::string& text) {
  for (std::size_t i = 0; i < text.size() && at + static_cast<int>(i) < static_cast<int>(row.size()); ++i)
    if (at + static_cast<int>(i) >= 0) row[static_cast<std::size_t>(at) + i] = text[i];
}

// A number ends one place before its column's end, within the column.
void put_number(std::string& row, int start, int width, std::string text) {
  if (width < 2) return;
  if (static_cast<int>(text.size()) > width - 1) text.resize(static_cast<std::size_t>(width - 1));
  // With start 18, width 9 and text 42 the text goes at 18 + 9 - 1 - 2 = 24, fills 24 and 25 and
  // leaves 26 blank.
  put(row, start + width - 1 - static_cast<int>(text.size()), text);
}

std::string number_text(double v) {
  char buffer[64];
  // Ten significant digits without trailing zeros: 12345678901 gives 1.23456789e+10.
  std::snprintf(buffer, sizeof buffer, "%.10g", v);
  std::string s = buffer;
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

ImportResult read_wks_sheet(const std::string& file) {
  ImportResult result;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(platform::fopen_regular_file(platform::name_to_system(file)),
                                                   std::fclose);
  if (!f) {
    result.error = ERR_BAD_FILE_NAME;
    return result;
  }
  // False means a header or body cut short. An empty body counts as read, and the two-byte length
  // keeps a body to at most 65535 bytes.
  auto read_record = [&](int& type, std::vector<unsigned char>& data) {
    unsigned char head[4];
    if (std::fread(head, 1, 4, f.get()) != 4) return false;
    type = u16(head);
    data.resize(u16(head + 2));
    return data.empty() || std::fread(data.data(), 1, data.size(), f.get()) == data.size();
  };
  int type = 0;
  std::vector<unsigned char> data;
  // Damaged, or a file of another kind: the error says which file and so.
  const auto damaged = [&] { set_damage(result, MSG_SHEET_DAMAGED, {file.c_str()}); };
  if (!read_record(type, data) || type != BOF || data.size() != 2) {
    damaged();
    return result;
  }
  result.made_document = true;
  result.document_name = ".WKS";
  Sheet sheet;
  auto append_row = [&] {
    // A row of nothing but blanks has no such place and becomes an empty line.
    const std::size_t end = sheet.row.find_last_not_of(' ');
    std::string line = end == std::string::npos ? std::string() : sheet.row.substr(0, end + 1);
    if (line.size() > LINE_LIMIT) line.resize(LINE_LIMIT);
    result.lines.push_back(std::move(line));
  };
  bool ended = false;
  while (!ended) {
    if (!read_record(type, data)) {
      damaged();  // cut short before its end record
      break;
    }
    const std::size_t n = data.size();
    switch (type) {
      case RANGE: {
        if (n < 6) break;
        const int columns = u16(data.data() + 4) + 1;
        if (columns > MAX_COLUMNS) {
          damaged();
          ended = true;
          break;
        }
        // The row already begun keeps its width; later rows take the new one.
        sheet.widths.assign(static_cast<std::size_t>(columns), 9);
        break;
      }
      case WINDOW:
        if (n >= 8) sheet.set_all(std::min<int>(u16(data.data() + 6), 255));
        break;
      case COLUMN_WIDTH:
        if (n >= 3 && u16(data.data()) < sheet.widths.size()) sheet.widths[u16(data.data())] = data[2];
        break;
      case INTEGER: case NUMBER: case LABEL: case FORMULA: {
        if (n < 5) break;
        const int column = u16(data.data() + 1);
        const long row = u16(data.data() + 3);
        // A cell outside the columns the range record gave has no place.
        if (column >= static_cast<int>(sheet.widths.size())) break;
        if (!sheet.any_cell) {
          sheet.any_cell = true;
          sheet.current_row = row;
          sheet.row.assign(static_cast<std::size_t>(sheet.total_width()), ' ');
        } else if (row != sheet.current_row) {
          // Only a change of row number is seen: rows 2 and then 5 give two adjoining lines with
          // no blank ones between.
          append_row();
          sheet.current_row = row;
          sheet.row.assign(static_cast<std::size_t>(sheet.total_width()), ' ');
        }
        const int start = sheet.start_of(column);
        const int width = sheet.widths[static_cast<std::size_t>(column)];
        if (type == INTEGER && n >= 7) {
          put_number(sheet.row, start, width, std::to_string(u16(data.data() + 5)));
        } else if ((type == NUMBER || type == FORMULA) && n >= 13) {
          double v;
          // The number starts at an odd offset, so it is copied out and not read through a double
          // pointer; its bytes are taken in the machine's own order.
          std::memcpy(&v, data.data() + 5, sizeof v);
          put_number(sheet.row, start, width, number_text(v));
        } else if (type == LABEL && n >= 6) {
          // After the alignment prefix, up to the NUL; it may run on into
          // the following columns.
          std::string text;
          for (std::size_t i = 6; i < n && data[i] != 0; ++i) text += static_cast<char>(data[i]);
          put(sheet.row, start, text);
        }
        break;
      }
      case END_OF_FILE:
        ended = true;
        break;
      default:
        break;  // other records are passed over
    }
  }
  // Reached after damage in mid-file as well, so the rows read up to there are still handed over
  // beside the error.
  if (sheet.any_cell) append_row();
  return result;
}

int cmd_loadwks(const char*, int) {
  if (argument_count() != 2) return 0;
  const char* first = argument_text(1);
  if (!first) return 0;
  show_numbered_message(MSG_WORKING);
  return show_import_result(read_wks_sheet(first));
}
