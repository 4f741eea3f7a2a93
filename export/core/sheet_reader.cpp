#include "export/core/sheet_reader.h"

#include <freexl.h>

#include <cstring>

#include "export/core/child_run.h"
#include "export/core/sheet_frames.h"

namespace dabrix {

namespace {

// Frames go out in blocks of about this size.
constexpr std::size_t kFlushBytes = 64 * 1024;

class Answer {
 public:
  explicit Answer(int fd) : fd_(fd) {}
  void frame(FrameTag tag, std::string_view payload) {
    append_frame(buffer_, tag, payload);
    if (buffer_.size() >= kFlushBytes) flush();
  }
  void failure(int code, const std::string& what) {
    std::string payload;
    append_u32(payload, static_cast<std::uint32_t>(code));
    payload += what;
    frame(kFrameFailure, payload);
  }
  void end() {
    frame(kFrameEnd, {});
    flush();
  }

 private:
  void flush() {
    write_all(fd_, buffer_);
    buffer_.clear();
  }
  int fd_;
  std::string buffer_;
};

// The library handle, opened with the messages the program has always
// given for a file that is missing or not a workbook.
const void* open_book(const std::string& path, Answer& answer) {
  const void* handle = nullptr;
  int r = freexl_open(path.c_str(), &handle);
  // The library can say yes and give no workbook (one it cannot parse, as
  // one with a very long text): that is no workbook with no sheets.
  if (r == FREEXL_OK && !handle) r = FREEXL_NULL_HANDLE;
  if (r != FREEXL_OK) {
    answer.failure(r, r == FREEXL_FILE_NOT_FOUND ? "The file '" + path + "' cannot be found."
                                                 : "The file '" + path + "' is not a readable .xls workbook.");
    return nullptr;
  }
  unsigned int password = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED) {
    answer.failure(-1, "The workbook '" + path + "' is protected by a password.");
    return nullptr;
  }
  return handle;
}

}  // namespace

// The handle is never closed: the child ends right after its answer.
void write_sheet_names(const std::string& path, int fd) {
  Answer answer(fd);
  if (const void* handle = open_book(path, answer)) {
    unsigned int count = 0;
    if (int r = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count); r != FREEXL_OK) {
      answer.failure(r, "cannot count the sheets");
    } else {
      // Sheets are numbered with 16 bits; a count beyond is damage.
      for (unsigned int i = 0; i < count && i < 0xFFFF; ++i) {
        const char* name = nullptr;
        if (int r = freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name); r != FREEXL_OK) {
          answer.failure(r, "cannot read a sheet name");
          break;
        }
        answer.frame(kFrameSheetName, name ? name : "");
      }
    }
  }
  answer.end();
}

void write_sheet_cells(const std::string& path, unsigned short index, int fd) {
  Answer answer(fd);
  const void* handle = open_book(path, answer);
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (!handle) {
  } else if (int r = freexl_select_active_worksheet(handle, index); r != FREEXL_OK) {
    answer.failure(r, "cannot select the sheet");
  } else if (int r = freexl_worksheet_dimensions(handle, &rows, &columns); r != FREEXL_OK) {
    answer.failure(r, "cannot read the size of the sheet");
  } else {
    std::string size;
    append_u32(size, rows);
    size += static_cast<char>(columns & 0xFF);
    size += static_cast<char>(columns >> 8);
    answer.frame(kFrameDimensions, size);
    std::string cell;
    for (unsigned int row = 0; row < rows; ++row) {
      for (unsigned short col = 0; col < columns; ++col) {
        FreeXL_CellValue c{};
        if (int r = freexl_get_cell_value(handle, row, col, &c); r != FREEXL_OK) {
          answer.failure(r, row == 0 ? "cannot read the field names" : "cannot read a cell of the sheet");
          answer.end();
          return;
        }
        cell.assign(1, static_cast<char>(c.type));
        switch (c.type) {
          case FREEXL_CELL_INT:
            append_u32(cell, static_cast<std::uint32_t>(c.value.int_value));
            break;
          case FREEXL_CELL_DOUBLE: {
            char bytes[sizeof(double)];
            std::memcpy(bytes, &c.value.double_value, sizeof bytes);
            cell.append(bytes, sizeof bytes);
            break;
          }
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            if (c.value.text_value) cell += c.value.text_value;
            break;
          default:
            break;
        }
        answer.frame(kFrameCell, cell);
      }
    }
  }
  answer.end();
}

}  // namespace dabrix
