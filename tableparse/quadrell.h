#pragma once
// Quadrell: finds a table drawn with Big5 box-drawing characters in a text
// file and describes it as corner records (tag_FIELD) and as lines of cells
// (tag_LINE).
//
// Calling order: BeginTableParse, GetFormField for each record into an array
// of the caller's, GenerateLineCell, FreeLineArray, EndTableParse.
// IsBig5TableCorner may be called at any time. The library keeps one table's
// records at a time, process-wide: one calling thread at a time.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#if defined(__GNUC__)
#define QUADRELL_EXPORT __attribute__((visibility("default")))
#else
#define QUADRELL_EXPORT
#endif

namespace quadrell {

// The file the library reads a table from: three operations, driven through
// virtual calls so that the caller chooses the storage.
class LineFile {
 public:
  virtual ~LineFile() = default;
  // Current byte position.
  virtual std::uint64_t GetPosition() const = 0;
  // Moves to a byte position counted from the start; false when it cannot.
  virtual bool Seek(std::uint64_t position) = 0;
  // Reads one line of at most max - 1 bytes, its "\n" included, into buffer
  // and ends it with a NUL; a longer line arrives in pieces. A "\r\n" line
  // end reads as "\n". Returns buffer, or nullptr at the end of the file.
  virtual char* ReadString(char* buffer, unsigned max) = 0;
};

// A LineFile over a file on disk.
class StdioLineFile final : public LineFile {
 public:
  explicit StdioLineFile(const char* path) : file_(std::fopen(path, "rb")) {}
  ~StdioLineFile() override {
    if (file_) std::fclose(file_);
  }
  StdioLineFile(const StdioLineFile&) = delete;
  StdioLineFile& operator=(const StdioLineFile&) = delete;

  bool is_open() const { return file_ != nullptr; }

  std::uint64_t GetPosition() const override {
    if (!file_) return 0;
    off_t at = ftello(file_);
    return at < 0 ? 0 : static_cast<std::uint64_t>(at);
  }
  bool Seek(std::uint64_t position) override {
    return file_ && fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
  }
  char* ReadString(char* buffer, unsigned max) override {
    if (!file_ || max < 2 || !std::fgets(buffer, static_cast<int>(max), file_)) return nullptr;
    std::size_t n = std::strlen(buffer);
    if (n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\n') {
      buffer[n - 2] = '\n';
      buffer[n - 1] = '\0';
    }
    return buffer;
  }

 private:
  std::FILE* file_;
};

// A LineFile over bytes held in memory.
class MemoryLineFile final : public LineFile {
 public:
  explicit MemoryLineFile(std::string bytes) : bytes_(std::move(bytes)) {}

  std::uint64_t GetPosition() const override { return pos_; }
  bool Seek(std::uint64_t position) override {
    if (position > bytes_.size()) return false;
    pos_ = static_cast<std::size_t>(position);
    return true;
  }
  char* ReadString(char* buffer, unsigned max) override {
    if (max < 2 || pos_ >= bytes_.size()) return nullptr;
    std::size_t n = 0;
    while (n + 1 < max && pos_ < bytes_.size()) {
      char c = bytes_[pos_++];
      buffer[n++] = c;
      if (c == '\n') break;
    }
    if (n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\n') {
      buffer[n - 2] = '\n';
      --n;
    }
    buffer[n] = '\0';
    return buffer;
  }

 private:
  std::string bytes_;
  std::size_t pos_ = 0;
};

}  // namespace quadrell

extern "C" {

enum {
  QUADRELL_MAX_CELLS = 100,    // cells a line record holds
  QUADRELL_TEXT_BYTES = 4096,  // a cell text holds at most 4095 bytes
  QUADRELL_LINE_BYTES = 4096,  // a line is read in pieces of 4095 bytes
  QUADRELL_MAX_RECORDS = 65535 // records reachable by a 16-bit index
};

// One corner glyph of a table. Lines count from the table's first line (0),
// without empty lines; columns are byte offsets within the line.
struct tag_FIELD {
  std::int32_t nLine;
  std::int32_t bTopLeft;    // the glyph can open a cell (├ ┼ ┌ ┬)
  std::int32_t bCloseOnly;  // the glyph only closes cells (└ ┴ ┘ ┤ ┐)
  std::int32_t bHasText;    // some non-blank character lies in the cell it opens
  std::int32_t bClosed;     // the bottom-right corner of that cell was found
  std::int32_t nStyle;      // box style 0 to 5
  std::int32_t nColumn;
  std::int32_t nKind;       // BoxGlyphKind
  std::int32_t nBottomLine;   // opening: the cell's bottom line; closing: extent
  std::int32_t nRightColumn;  // opening: the cell's right column; closing: extent
  std::int32_t nPosOrKind;  // opening: file position of its line; closing: the kind
  char szReserved[4096];    // always zero
};

// One cell that a text line of the table passes through.
struct TableCell {
  std::int32_t bReal;       // 1: opened by a corner record; 0: an edge cell
  std::int32_t bContinued;  // edge cells: the line above had one on this side
  std::int32_t nLeft;       // real cells: column of the left border glyph
  std::int32_t nRight;      // real cells: column of the right border glyph - 1
  unsigned char bFirstLine;
  unsigned char bLeftBorder;
  unsigned char bLastLine;
  unsigned char bRightBorder;
  std::int32_t nSpan;       // first line of a real cell: lines from border to border
  char* pszText;            // NULL, or valid until the last line record of the result is released
  tag_FIELD* pField;        // the caller's record that opened the cell (or its neighbour's)
};

struct tag_LINE {
  std::int32_t nCells;
  TableCell aCell[QUADRELL_MAX_CELLS];  // ascending by nRight
};

// 1 when the NUL-terminated line holds a top-left corner glyph (┌ of any
// style), else 0.
QUADRELL_EXPORT int IsBig5TableCorner(const char* line);

// Parses the next table from the file's current position. Returns the number
// of corner records kept, or -1 when no table is found or it is too large to
// describe (more than QUADRELL_MAX_RECORDS records, or positions beyond 2 GB);
// the previous table's records then stay. On success the file stands after
// the table's last line (at the start of a second table that follows it).
QUADRELL_EXPORT int BeginTableParse(quadrell::LineFile* file);

// Copies record n of the last parsed table; a record that does not exist
// reads as all zeros.
QUADRELL_EXPORT void GetFormField(unsigned short n, tag_FIELD* field);

// Releases the records of the last parsed table.
QUADRELL_EXPORT void EndTableParse(void);

// Builds one line record per text line of the table described by the n
// records (as GetFormField gave them) and stores them in lines[0 ..]; lines
// must have room for the last record's nBottomLine pointers. Returns the
// number of lines, or -1 when n is 0, the records describe no table, or a
// line would need more than QUADRELL_MAX_CELLS cells (nothing is then left
// allocated). Cell texts belong to their line record.
QUADRELL_EXPORT int GenerateLineCell(quadrell::LineFile* file, tag_LINE** lines,
                                     unsigned short n, const tag_FIELD* fields);

// Releases the first n line records of lines, and their cell texts, and sets
// those entries to NULL.
QUADRELL_EXPORT void FreeLineArray(int n, tag_LINE** lines);

}  // extern "C"
