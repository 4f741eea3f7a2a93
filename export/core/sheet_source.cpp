#include "export/core/sheet_source.h"

#include <freexl.h>

#include <cstdio>

#include "export/core/biff_booleans.h"

namespace dabrix {

namespace {

EngineError freexl_error(int code, const std::string& what) {
  return {code, "FreeXL", what};
}

// A header cell as a field name; numbers as the sheet shows them.
std::string cell_text(const FreeXL_CellValue& c) {
  char buf[64];
  switch (c.type) {
    case FREEXL_CELL_INT:
      std::snprintf(buf, sizeof buf, "%d", c.value.int_value);
      return buf;
    case FREEXL_CELL_DOUBLE:
      std::snprintf(buf, sizeof buf, "%.15g", c.value.double_value);
      return buf;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      return c.value.text_value ? c.value.text_value : "";
    default:
      return "";
  }
}

// FreeXL writes dates as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" and "HH:MM:SS".
DateValue parse_date(const char* t, unsigned char type) {
  DateValue d;
  if (!t) return d;
  if (type == FREEXL_CELL_TIME) {
    std::sscanf(t, "%d:%d:%d", &d.hour, &d.minute, &d.second);
  } else {
    std::sscanf(t, "%d-%d-%d %d:%d:%d", &d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second);
  }
  return d;
}

class SheetRecordset final : public Recordset {
 public:
  SheetRecordset(const void* handle, unsigned int rows, unsigned short columns, std::vector<FieldInfo> fields,
                 BooleanCells booleans)
      : handle_(handle), rows_(rows), columns_(columns), fields_(std::move(fields)), booleans_(std::move(booleans)) {}
  const std::vector<FieldInfo>& fields() const override { return fields_; }

  bool fetch(std::vector<FieldValue>& values, std::optional<EngineError>& error) override {
    if (next_row_ >= rows_) return false;
    values.resize(columns_);
    for (unsigned short col = 0; col < columns_; ++col) {
      FreeXL_CellValue c{};
      const int r = freexl_get_cell_value(handle_, next_row_, col, &c);
      if (r != FREEXL_OK) {
        error = freexl_error(r, "cannot read a cell of the sheet");
        next_row_ = rows_;
        return false;
      }
      FieldValue& v = values[col];
      switch (c.type) {
        case FREEXL_CELL_INT:
          if (booleans_.count({next_row_, col})) {
            // A true/false cell, which FreeXL gives as 0 or 1.
            v.code = kVtBool;
            v.integer = c.value.int_value != 0;
            break;
          }
          // Sheets hold every number as a double; a small whole number is
          // only stored more compactly.
          v.code = kVtDouble;
          v.real = c.value.int_value;
          break;
        case FREEXL_CELL_DOUBLE:
          v.code = kVtDouble;
          v.real = c.value.double_value;
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
          v.code = kVtString;
          v.text = c.value.text_value ? c.value.text_value : "";
          break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          v.code = kVtDate;
          v.date = parse_date(c.value.text_value, c.type);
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
  const void* handle_;
  unsigned int rows_;
  unsigned short columns_;
  std::vector<FieldInfo> fields_;
  BooleanCells booleans_;
  unsigned int next_row_ = 1;  // row 0 holds the field names
};

class SheetSource final : public DataSource {
 public:
  SheetSource(const void* handle, std::string path, std::string connect)
      : handle_(handle), path_(std::move(path)), connect_(std::move(connect)) {}
  ~SheetSource() override { freexl_close(handle_); }

  std::optional<std::vector<std::string>> list_tables(EngineError& error) override {
    unsigned int count = 0;
    if (int r = freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count); r != FREEXL_OK) {
      error = freexl_error(r, "cannot count the sheets");
      return std::nullopt;
    }
    std::vector<std::string> names;
    for (unsigned short i = 0; i < count; ++i) {
      const char* name = nullptr;
      if (int r = freexl_get_worksheet_name(handle_, i, &name); r != FREEXL_OK) {
        error = freexl_error(r, "cannot read a sheet name");
        return std::nullopt;
      }
      names.push_back(std::string(name ? name : "") + "$");
    }
    return names;
  }

  std::unique_ptr<Recordset> open_table(const std::string& table, EngineError& error) override {
    auto names = list_tables(error);
    if (!names) return nullptr;
    unsigned short index = 0;
    while (index < names->size() && (*names)[index] != table) ++index;
    if (index == names->size()) {
      error = {3078, "FreeXL", "The sheet '" + table + "' does not exist."};
      return nullptr;
    }
    if (int r = freexl_select_active_worksheet(handle_, index); r != FREEXL_OK) {
      error = freexl_error(r, "cannot select the sheet");
      return nullptr;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (int r = freexl_worksheet_dimensions(handle_, &rows, &columns); r != FREEXL_OK) {
      error = freexl_error(r, "cannot read the size of the sheet");
      return nullptr;
    }
    std::vector<FieldInfo> fields;
    for (unsigned short col = 0; col < columns && rows > 0; ++col) {
      FreeXL_CellValue c{};
      if (int r = freexl_get_cell_value(handle_, 0, col, &c); r != FREEXL_OK) {
        error = freexl_error(r, "cannot read the field names");
        return nullptr;
      }
      std::string name = cell_text(c);
      // An empty heading gets the engine's usual stand-in name.
      if (name.empty()) {
        char stand_in[16];
        std::snprintf(stand_in, sizeof stand_in, "F%u", static_cast<unsigned>(col) + 1);
        name = stand_in;
      }
      fields.push_back({name, 255});
    }
    BooleanCells booleans =
        boolean_cells_of_sheet(read_workbook_booleans(path_), index, names->size());
    return std::make_unique<SheetRecordset>(handle_, rows, static_cast<unsigned short>(fields.size()),
                                            std::move(fields), std::move(booleans));
  }

  std::unique_ptr<Recordset> open_query(const std::string&, EngineError& error) override {
    error = {3067, "FreeXL", "A sheet can only be read whole: select * from [sheet$]."};
    return nullptr;
  }

  std::string connect() const override { return connect_; }

 private:
  const void* handle_;
  std::string path_;
  std::string connect_;
};

}  // namespace

std::unique_ptr<DataSource> open_sheet_file(const std::string& path, const std::string& format_name,
                                            EngineError& error) {
  const void* handle = nullptr;
  const int r = freexl_open(path.c_str(), &handle);
  if (r != FREEXL_OK) {
    if (handle) freexl_close(handle);
    error = freexl_error(r, r == FREEXL_FILE_NOT_FOUND ? "The file '" + path + "' cannot be found."
                                                       : "The file '" + path + "' is not a readable .xls workbook.");
    return nullptr;
  }
  unsigned int password = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
    freexl_close(handle);
    error = freexl_error(-1, "The workbook '" + path + "' is protected by a password.");
    return nullptr;
  }
  return std::make_unique<SheetSource>(handle, path, format_name + ";DATABASE=" + path);
}

}  // namespace dabrix
