#include "export/core/sheet_source.h"

#include <freexl.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "export/core/biff_booleans.h"
#include "export/core/child_run.h"
#include "export/core/sheet_frames.h"
#include "export/core/sheet_reader.h"
#include "export/core/workbook_check.h"

namespace dabrix {

namespace {

// A reader that gives no sign of life for this long is taken to hang.
constexpr std::chrono::milliseconds kReaderQuietLimit{30000};

// The most cells a sheet can have (BIFF8: 65536 rows of 256 columns).
constexpr std::uint64_t kMaxCells = std::uint64_t{65536} * 256;

EngineError damaged_file(const std::string& path, const std::string& why) {
  return {3049, "Dabrix", "The file '" + path + "' is damaged: " + why + "."};
}

// One cell as the reader handed it over.
struct Cell {
  unsigned char type = FREEXL_CELL_NULL;
  int int_value = 0;
  double double_value = 0;
  std::string_view text;
};

// A cell frame's payload; false when it does not hold what its type says.
bool decode_cell(std::string_view payload, Cell& c) {
  if (payload.empty()) return false;
  c = Cell{};
  c.type = static_cast<unsigned char>(payload[0]);
  const std::string_view value = payload.substr(1);
  switch (c.type) {
    case FREEXL_CELL_INT:
      if (value.size() != 4) return false;
      c.int_value = static_cast<int>(read_u32(value, 0));
      return true;
    case FREEXL_CELL_DOUBLE:
      if (value.size() != sizeof(double)) return false;
      std::memcpy(&c.double_value, value.data(), sizeof(double));
      return true;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      c.text = value;
      return true;
    default:
      return value.empty();
  }
}

// A header cell as a field name; numbers as the sheet shows them.
std::string cell_text(const Cell& c) {
  char buf[64];
  switch (c.type) {
    case FREEXL_CELL_INT:
      std::snprintf(buf, sizeof buf, "%d", c.int_value);
      return buf;
    case FREEXL_CELL_DOUBLE:
      std::snprintf(buf, sizeof buf, "%.15g", c.double_value);
      return buf;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      return std::string(c.text);
    default:
      return "";
  }
}

// FreeXL writes dates as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" and "HH:MM:SS".
DateValue parse_date(std::string_view text, unsigned char type) {
  DateValue d;
  const std::string t(text);
  if (type == FREEXL_CELL_TIME) {
    std::sscanf(t.c_str(), "%d:%d:%d", &d.hour, &d.minute, &d.second);
  } else {
    std::sscanf(t.c_str(), "%d-%d-%d %d:%d:%d", &d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second);
  }
  return d;
}

// The library's error code and what failed.
EngineError failure_of(std::string_view payload) {
  if (payload.size() < 4) return {-1, "FreeXL", "the sheet reader failed"};
  return {static_cast<int>(read_u32(payload, 0)), "FreeXL", std::string(payload.substr(4))};
}

// Runs one reading in a child. The answer counts only when the child
// finished and the answer ends with its end frame; anything else means the
// library could not get through the file.
std::optional<std::string> read_in_child(const std::function<void(int)>& work, std::string& why) {
  ChildOutcome outcome = run_in_child(work, kReaderQuietLimit);
  if (!outcome.finished) {
    why = "the sheet reader stopped on it (" + outcome.failure() + ")";
    return std::nullopt;
  }
  FrameReader frames(outcome.output);
  char tag = 0, last = 0;
  std::string_view payload;
  while (frames.next(tag, payload)) last = tag;
  if (frames.broken() || last != kFrameEnd) {
    why = "the sheet reader's answer is incomplete";
    return std::nullopt;
  }
  return std::move(outcome.output);
}

// One sheet's cells as the reader handed them over: the dimensions, then
// the cells row by row, then possibly the library's failure on a cell.
struct SheetCells {
  std::string answer;
  unsigned int rows = 0;
  unsigned short columns = 0;
  std::size_t first_cell = 0;  // where the cell frames begin
};

class SheetRecordset final : public Recordset {
 public:
  SheetRecordset(std::shared_ptr<const SheetCells> cells, std::vector<FieldInfo> fields, BooleanCells booleans)
      : cells_(std::move(cells)), frames_(cells_->answer), fields_(std::move(fields)), booleans_(std::move(booleans)) {
    frames_.seek(cells_->first_cell);
    skip_row();  // row 0 holds the field names
  }
  const std::vector<FieldInfo>& fields() const override { return fields_; }

  bool fetch(std::vector<FieldValue>& values, std::optional<EngineError>& error) override {
    if (next_row_ >= cells_->rows) return false;
    values.resize(fields_.size());
    for (unsigned short col = 0; col < fields_.size(); ++col) {
      Cell c;
      if (!next_cell(c, error)) {
        next_row_ = cells_->rows;
        return false;
      }
      FieldValue& v = values[col];
      switch (c.type) {
        case FREEXL_CELL_INT:
          if (booleans_.count({next_row_, col})) {
            // A true/false cell, which FreeXL gives as 0 or 1.
            v.code = kVtBool;
            v.integer = c.int_value != 0;
            break;
          }
          // Sheets hold every number as a double; a small whole number is
          // only stored more compactly.
          v.code = kVtDouble;
          v.real = c.int_value;
          break;
        case FREEXL_CELL_DOUBLE:
          v.code = kVtDouble;
          v.real = c.double_value;
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
          v.code = kVtString;
          v.text = c.text;
          break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          v.code = kVtDate;
          v.date = parse_date(c.text, c.type);
          break;
        default:
          v.code = kVtNull;
          break;
      }
    }
    ++next_row_;
    return true;
  }

 private:
  // The answer was checked whole before, so a frame is a cell or the
  // library's failure on that cell.
  bool next_cell(Cell& c, std::optional<EngineError>& error) {
    char tag = 0;
    std::string_view payload;
    if (!frames_.next(tag, payload) || tag != kFrameCell) {
      if (tag == kFrameFailure) error = failure_of(payload);
      return false;
    }
    return decode_cell(payload, c);
  }
  void skip_row() {
    char tag = 0;
    std::string_view payload;
    for (unsigned short col = 0; col < fields_.size() && cells_->rows > 0; ++col) frames_.next(tag, payload);
  }

  std::shared_ptr<const SheetCells> cells_;
  FrameReader frames_;
  std::vector<FieldInfo> fields_;
  BooleanCells booleans_;
  unsigned int next_row_ = 1;
};

class SheetSource final : public DataSource {
 public:
  SheetSource(std::string path, std::string connect, std::vector<std::string> names)
      : path_(std::move(path)), connect_(std::move(connect)), names_(std::move(names)) {}

  std::optional<std::vector<std::string>> list_tables(EngineError&) override { return names_; }

  std::unique_ptr<Recordset> open_table(const std::string& table, EngineError& error) override {
    unsigned short index = 0;
    while (index < names_.size() && names_[index] != table) ++index;
    if (index == names_.size()) {
      error = {3078, "FreeXL", "The sheet '" + table + "' does not exist."};
      return nullptr;
    }
    // A view reads a sheet again and again; the reader runs once for it.
    std::shared_ptr<const SheetCells>& cells = read_[index];
    if (!cells) {
      cells = read_sheet(index, error);
      if (!cells) {
        read_.erase(index);
        return nullptr;
      }
    }
    // The field names: the first row's cells, up to a failure on one.
    FrameReader frames(cells->answer);
    frames.seek(cells->first_cell);
    std::vector<FieldInfo> fields;
    for (unsigned short col = 0; col < cells->columns && cells->rows > 0; ++col) {
      char tag = 0;
      std::string_view payload;
      Cell c;
      frames.next(tag, payload);
      if (tag == kFrameFailure) {
        error = failure_of(payload);
        return nullptr;
      }
      decode_cell(payload, c);
      std::string name = cell_text(c);
      // An empty heading gets the engine's usual stand-in name.
      if (name.empty()) {
        char stand_in[16];
        std::snprintf(stand_in, sizeof stand_in, "F%u", static_cast<unsigned>(col) + 1);
        name = stand_in;
      }
      fields.push_back({name, 255});
    }
    BooleanCells booleans = boolean_cells_of_sheet(read_workbook_booleans(path_), index, names_.size());
    return std::make_unique<SheetRecordset>(cells, std::move(fields), std::move(booleans));
  }

  std::unique_ptr<Recordset> open_query(const std::string&, EngineError& error) override {
    error = {3067, "FreeXL", "A sheet can only be read whole: select * from [sheet$]."};
    return nullptr;
  }

  std::string connect() const override { return connect_; }

 private:
  // The sheet's cells, checked frame by frame: nullptr with error set when
  // the library failed on it or the reader did not get through.
  std::shared_ptr<const SheetCells> read_sheet(unsigned short index, EngineError& error) {
    std::string why;
    const std::string& path = path_;
    auto answer = read_in_child([&path, index](int fd) { write_sheet_cells(path, index, fd); }, why);
    if (!answer) {
      error = damaged_file(path_, why);
      return nullptr;
    }
    auto cells = std::make_shared<SheetCells>();
    cells->answer = std::move(*answer);
    FrameReader frames(cells->answer);
    char tag = 0;
    std::string_view payload;
    frames.next(tag, payload);
    if (tag == kFrameFailure) {
      error = failure_of(payload);
      return nullptr;
    }
    if (tag != kFrameDimensions || payload.size() != 6) {
      error = damaged_file(path_, "the sheet reader's answer is garbled");
      return nullptr;
    }
    cells->rows = read_u32(payload, 0);
    cells->columns = static_cast<unsigned short>(static_cast<unsigned char>(payload[4]) |
                                                 static_cast<unsigned char>(payload[5]) << 8);
    cells->first_cell = frames.position();
    const std::uint64_t expected = std::uint64_t{cells->rows} * cells->columns;
    if (expected > kMaxCells) {
      error = damaged_file(path_, "its sheet claims more cells than a sheet can hold");
      return nullptr;
    }
    // Every cell, or the cells up to the one the library failed on and
    // that failure; then the end.
    std::uint64_t count = 0;
    bool failed = false;
    Cell c;
    while (frames.next(tag, payload)) {
      if (tag == kFrameCell && !failed && count < expected && decode_cell(payload, c)) {
        ++count;
      } else if (tag == kFrameFailure && !failed) {
        failed = true;
      } else {
        break;
      }
    }
    if (tag != kFrameEnd || frames.next(tag, payload) || (!failed && count != expected)) {
      error = damaged_file(path_, "the sheet reader's answer is garbled");
      return nullptr;
    }
    return cells;
  }

  std::string path_;
  std::string connect_;
  std::vector<std::string> names_;
  std::map<unsigned short, std::shared_ptr<const SheetCells>> read_;
};

}  // namespace

std::unique_ptr<DataSource> open_sheet_file(const std::string& path, const std::string& format_name,
                                            EngineError& error) {
  // A file that is not a workbook at all goes on to the library, which
  // says so in its own words.
  if (const WorkbookCheck check = check_workbook_file(path); check.state == WorkbookCheck::kDamaged) {
    error = damaged_file(path, check.reason);
    return nullptr;
  }
  std::string why;
  auto answer = read_in_child([&path](int fd) { write_sheet_names(path, fd); }, why);
  if (!answer) {
    error = damaged_file(path, why);
    return nullptr;
  }
  std::vector<std::string> names;
  FrameReader frames(*answer);
  char tag = 0;
  std::string_view payload;
  while (frames.next(tag, payload)) {
    if (tag == kFrameFailure) {
      error = failure_of(payload);
      return nullptr;
    }
    if (tag == kFrameSheetName) names.push_back(std::string(payload) + "$");
  }
  return std::make_unique<SheetSource>(path, format_name + ";DATABASE=" + path, std::move(names));
}

}  // namespace dabrix
