#include "export/core/biff_booleans.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

namespace dabrix {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFFu;
// A workbook larger than this is not scanned (its numbers stay numbers).
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;

std::uint32_t u32(const std::string& b, std::size_t at) {
  if (at + 4 > b.size()) return kFreeSector;
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t u16(const std::string& b, std::size_t at) {
  if (at + 2 > b.size()) return 0;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

// The sectors of a compound document and their allocation table.
class Container {
 public:
  explicit Container(const std::string& file) : file_(file) {}

  // False, with damage saying why, when the header or the allocation
  // table does not fit the file.
  bool open(std::string& damage) {
    if (file_.size() < 512 || file_.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0) {
      damage = "it ends inside its header";
      return false;
    }
    const unsigned shift = u16(file_, 0x1E), mini_shift = u16(file_, 0x20);
    if ((shift != 9 && shift != 12) || mini_shift != 6) {
      damage = "its sector size is not 512 or 4096 bytes";
      return false;
    }
    sector_ = std::size_t{1} << shift;
    damage = "its allocation table lies outside the file";
    // The allocation table's sectors: 109 in the header, the rest in the
    // chain of DIFAT sectors.
    std::vector<std::uint32_t> fat_sectors;
    const std::uint32_t fat_count = u32(file_, 0x2C);
    if (fat_count == 0 || fat_count > file_.size() / sector_) return false;
    for (std::size_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i)
      fat_sectors.push_back(u32(file_, 0x4C + 4 * i));
    std::uint32_t difat = u32(file_, 0x44);
    for (std::size_t guard = 0; difat < kEndOfChain && fat_sectors.size() < fat_count; ++guard) {
      if (guard > file_.size() / sector_) return false;
      const std::size_t at = offset(difat);
      if (at + sector_ > file_.size()) return false;
      for (std::size_t i = 0; i + 1 < sector_ / 4 && fat_sectors.size() < fat_count; ++i)
        fat_sectors.push_back(u32(file_, at + 4 * i));
      difat = u32(file_, at + sector_ - 4);
    }
    if (fat_sectors.size() < fat_count) return false;
    for (std::uint32_t s : fat_sectors) {
      const std::size_t at = offset(s);
      if (s >= kEndOfChain || at + sector_ > file_.size()) return false;
      for (std::size_t i = 0; i < sector_ / 4; ++i) fat_.push_back(u32(file_, at + 4 * i));
    }
    damage.clear();
    return true;
  }

  // The bytes of the sector chain that starts at start.
  bool chain(std::uint32_t start, std::string& out) const {
    out.clear();
    for (std::uint32_t s = start; s != kEndOfChain;) {
      if (s >= fat_.size() || out.size() / sector_ > fat_.size()) return false;  // damaged or a loop
      // A file's last sector may be cut short; the stream's size says
      // whether what is there is enough.
      const std::size_t at = offset(s);
      if (at >= file_.size()) return false;
      out.append(file_, at, sector_);
      s = fat_[s];
    }
    return true;
  }

  std::size_t sector_size() const { return sector_; }

 private:
  std::size_t offset(std::uint32_t s) const { return (static_cast<std::size_t>(s) + 1) * sector_; }

  const std::string& file_;
  std::size_t sector_ = 512;
  std::vector<std::uint32_t> fat_;
};

bool named(const std::string& dir, std::size_t at, const char* name) {
  const std::size_t len = u16(dir, at + 64);  // bytes, with the closing zero
  const std::size_t n = std::strlen(name);
  if (len != 2 * (n + 1)) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (u16(dir, at + 2 * i) != static_cast<unsigned char>(name[i])) return false;
  return true;
}

// The cells of one sheet's records that hold a boolean, from the record at
// `at` (its BOF) to its EOF.
BooleanCells sheet_booleans(const std::string& stream, std::size_t at) {
  BooleanCells cells;
  while (at + 4 <= stream.size()) {
    const std::uint16_t id = u16(stream, at), len = u16(stream, at + 2);
    const std::size_t data = at + 4;
    if (data + len > stream.size()) break;
    if (id == 0x000A) break;  // EOF
    if (id == 0x0205 && len >= 8 && stream[data + 7] == 0)  // BOOLERR holding a boolean
      cells.insert({u16(stream, data), u16(stream, data + 2)});
    at = data + len;
  }
  return cells;
}

// The stream, or empty with why set (left empty for a document that holds
// no workbook at all).
std::string find_workbook_stream(const std::string& file, std::string& why) {
  if (file.size() < 8 || file.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0) return file;
  Container c(file);
  if (!c.open(why)) return {};
  std::string dir;
  if (!c.chain(u32(file, 0x30), dir)) {
    why = "its directory runs outside the file";
    return {};
  }
  std::size_t root = std::string::npos, book = std::string::npos;
  for (std::size_t at = 0; at + 128 <= dir.size(); at += 128) {
    const unsigned type = static_cast<unsigned char>(dir[at + 66]);
    if (type == 5 && root == std::string::npos) root = at;
    if (type == 2 && book == std::string::npos && (named(dir, at, "Workbook") || named(dir, at, "Book")))
      book = at;
  }
  if (book == std::string::npos) return {};  // some other kind of document
  why = "its workbook stream runs outside the file";
  const std::uint32_t start = u32(dir, book + 0x74);
  const std::size_t size = u32(dir, book + 0x78);
  std::string out;
  if (size >= u32(file, 0x38)) {
    if (!c.chain(start, out) || out.size() < size) return {};
  } else {
    // A small stream lives in 64-byte pieces of the root's mini stream.
    if (root == std::string::npos) return {};
    std::string mini_fat, mini_stream;
    if (!c.chain(u32(file, 0x3C), mini_fat) || !c.chain(u32(dir, root + 0x74), mini_stream)) return {};
    for (std::uint32_t s = start; s != kEndOfChain && out.size() < size;) {
      const std::size_t at = static_cast<std::size_t>(s) * 64;
      if (s >= mini_fat.size() / 4 || at + 64 > mini_stream.size() || out.size() > mini_stream.size())
        return {};
      out.append(mini_stream, at, 64);
      s = u32(mini_fat, 4 * static_cast<std::size_t>(s));
    }
    if (out.size() < size) return {};
  }
  why.clear();
  out.resize(size);
  return out;
}

}  // namespace

std::string workbook_stream(const std::string& file, std::string* damage) {
  std::string why;
  std::string stream = find_workbook_stream(file, why);
  if (damage) *damage = why;
  return stream;
}

WorkbookBooleans read_workbook_booleans(const std::string& path) {
  WorkbookBooleans book;
  std::ifstream in(path, std::ios::binary);
  if (!in) return book;
  in.seekg(0, std::ios::end);
  const auto length = in.tellg();
  if (length <= 0 || static_cast<std::size_t>(length) > kMaxFileBytes) return book;
  in.seekg(0);
  const std::string file((std::istreambuf_iterator<char>(in)), {});
  const std::string stream = workbook_stream(file);
  if (stream.size() < 4) return book;
  // The globals list each sheet with where its records begin; a workbook
  // of one sheet (BIFF2 to BIFF4) has no list and is that sheet.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + 4 <= stream.size();) {
    const std::uint16_t id = u16(stream, at), len = u16(stream, at + 2);
    if (at + 4 + len > stream.size()) break;
    if (id == 0x000A) break;  // end of the globals
    if (id == 0x0085 && len >= 6) {  // BOUNDSHEET
      starts.push_back(u32(stream, at + 4));
      book.is_worksheet.push_back((static_cast<unsigned char>(stream[at + 9]) & 0x0F) == 0);
    }
    at += 4 + len;
  }
  if (starts.empty()) {
    book.sheets.push_back(sheet_booleans(stream, 0));
    book.is_worksheet.push_back(true);
    return book;
  }
  for (std::size_t start : starts) book.sheets.push_back(sheet_booleans(stream, start));
  return book;
}

BooleanCells boolean_cells_of_sheet(const WorkbookBooleans& book, std::size_t index,
                                    std::size_t sheet_count) {
  if (sheet_count == book.sheets.size()) return index < book.sheets.size() ? book.sheets[index] : BooleanCells{};
  // The reader counts worksheets only.
  for (std::size_t i = 0, n = 0; i < book.sheets.size(); ++i) {
    if (!book.is_worksheet[i]) continue;
    if (n++ == index) return book.sheets[i];
  }
  return {};
}

}  // namespace dabrix
