/*
 * Turns a dBASE table into lines of text. The command handler picks out the words and passes them
 * to the reader, whose result goes to the shared display routine. The header must be read first,
 * because the record and field helpers rely on the sizes it has checked. The table holds a single
 * record buffer that the next read overwrites, so a line is formed before the reader moves on. The
 * index walks know nothing of the table: they hand record numbers to a callback, which reads and
 * formats the record.
 */
#include "editor/import/dbf_import.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>

#include "editor/command/arguments.h"
#include "editor/command/big5_strings.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/document/document_ring.h"
#include "editor/import/import_result.h"
#include "platform/regular_file.h"
#include "platform/paths.h"

namespace {

constexpr int ERR_BAD_INDEX = 27;  // an index or worksheet whose header is wrong
constexpr int MSG_WORKING = 183;
constexpr std::size_t LINE_LIMIT = 4095;
constexpr int NDX_HEADER = 516, NDX_PAGE = 512;
constexpr int NTX_HEADER = 280, NTX_PAGE = 1024;

struct FileCloser {
  void operator()(std::FILE* f) const { if (f) std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open_read(const std::string& name) {
  return File(platform::fopen_regular_file(platform::name_to_system(name)));
}

long file_size(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  return std::ftell(f);
}

bool read_at(std::FILE* f, long offset, void* out, std::size_t n) {
  return std::fseek(f, offset, SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
}

// Low byte first: the bytes 01 02 00 00 give 513. The top byte is widened to unsigned, since 128
// or more shifted by 24 would not fit a signed int.
std::uint32_t u32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::string upper(std::string text) {
  dbcs_upper(text.data());
  return text.c_str();
}

// The text of a NUL-terminated field of at most n bytes.
std::string c_text(const unsigned char* p, std::size_t n) {
  std::size_t len = 0;
  while (len < n && p[len] != 0) ++len;
  return std::string(reinterpret_cast<const char*>(p), len);
}

// Cuts the folders, then the last extension: "data/a.b.dbf" gives "a.b". A dot in first place is
// kept, so ".dbf" stays whole and the name is not left empty.
std::string base_without_extension(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return base;
}

bool ends_with_ignore_case(const std::string& text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  return platform::equals_ignore_case(std::string_view(text).substr(text.size() - ending.size()), ending);
}

struct Field {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
  int offset = 0;         // in the record, after the deletion flag
  int display_width = 0;  // 10 for a date, 4 for a memo, else the length
  int column_width = 0;   // the larger of the name and the display width
};

struct Table {
  File file;
  long size = 0;
  unsigned char header[32] = {};
  std::uint32_t record_count = 0;
  int header_length = 0;
  int record_length = 0;
  std::vector<Field> fields;
  std::vector<unsigned char> record;
};

// Reads the header and the field descriptors; the error number, or 0.
int read_table_header(const std::string& name, Table& t) {
  t.file = open_read(name);
  if (!t.file) return ERR_BAD_FILE_NAME;
  t.size = file_size(t.file.get());
  if (t.size < 32 || !read_at(t.file.get(), 0, t.header, 32)) return ERR_BAD_INDEX;
  t.record_count = u32(t.header + 4);
  t.header_length = u16(t.header + 8);
  t.record_length = u16(t.header + 10);
  // 33 is the 32-byte header plus an end byte. A header inside the file and a record of at least
  // one byte also keep the later count of complete records from going negative or dividing by
  // zero.
  if (t.header_length < 33 || t.header_length > t.size || t.record_length < 1) return ERR_BAD_INDEX;
  // Four fields make a header of 32 + 128 + 1 = 161 bytes, and (161 - 17) / 32 = 4. A header
  // without the end byte, 160, gives 4 as well.
  const int count = (t.header_length - 17) / 32;
  int offset = 1;
  for (int i = 0; i < count; ++i) {
    unsigned char d[32];
    if (!read_at(t.file.get(), 32 + 32L * i, d, 32)) return ERR_BAD_INDEX;
    if (d[0] == 0x0D) break;  // the descriptor list ends early (files with a trailer)
    Field f;
    f.name = c_text(d, 11);
    f.type = static_cast<char>(d[11]);
    f.length = d[16];
    f.decimals = d[17];
    f.offset = offset;
    offset += f.length;
    // A field must lie inside the record.
    if (offset > t.record_length) return ERR_BAD_INDEX;
    f.display_width = f.type == 'D' ? 10 : f.type == 'M' ? 4 : f.length;
    f.column_width = std::max(static_cast<int>(f.name.size()), f.display_width);
    t.fields.push_back(std::move(f));
  }
  if (t.fields.empty()) return ERR_BAD_INDEX;
  t.record.assign(static_cast<std::size_t>(std::max(t.record_length, 256)), 0);
  return 0;
}

// Record n (0-based) into t.record; false past the end of the file.
bool read_record(Table& t, std::uint32_t n) {
  const long at = t.header_length + static_cast<long>(n) * t.record_length;
  // A record cut off part-way counts as absent.
  if (at + t.record_length > t.size) return false;
  return read_at(t.file.get(), at, t.record.data(), static_cast<std::size_t>(t.record_length));
}

// The range lies inside the buffer because read_table_header refuses fields that pass the record.
// Blanks are kept, which lets the columns line up.
std::string field_bytes(const Table& t, const Field& f) {
  return std::string(reinterpret_cast<const char*>(t.record.data() + f.offset), static_cast<std::size_t>(f.length));
}

std::string date_text(const std::string& raw) {
  std::string d = raw;
  // Short fields are filled with blanks and long ones cut, so the three substr calls find their
  // bytes: 20030405 becomes 2003/04/05, and an empty date shows just the two slashes among blanks.
  d.resize(8, ' ');
  return d.substr(0, 4) + "/" + d.substr(4, 2) + "/" + d.substr(6, 2);
}

std::string right_aligned(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return text;
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::string padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Pieces of a long line: when the next piece would pass the line limit the
// line so far is kept and a new one begun.
class LineBuilder {
 public:
  // The builder keeps a reference, so the vector must outlive it. No destructor flushes: without a
  // final flush the last line is lost.
  explicit LineBuilder(std::vector<std::string>& out) : out_(out) {}
  void add(const std::string& piece) {
    // A piece is never split: one longer than the limit gets a line to itself, and the test for an
    // empty line keeps a blank line from being put before it.
    if (!line_.empty() && line_.size() + piece.size() > LINE_LIMIT) flush();
    line_ += piece;
  }
  void flush() {
    out_.push_back(std::move(line_));
    line_.clear();
  }

 private:
  std::vector<std::string>& out_;
  std::string line_;
};

// Needs the record to be in t.record already; number is only printed. The record's flag byte
// follows it, as the asterisk in "2*Pear".
void add_record_line(Table& t, std::uint32_t number, int number_width, std::vector<std::string>& out) {
  LineBuilder line(out);
  line.add(padded(std::to_string(number), static_cast<std::size_t>(number_width)) +
           static_cast<char>(t.record[0]));
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    const Field& f = t.fields[i];
    std::string cell;
    if (f.type == 'D') cell = date_text(field_bytes(t, f));
    else if (f.type == 'M') cell = "MEMO";
    else cell = field_bytes(t, f);
    // The blank between columns belongs to the piece that follows, so a line can break only
    // between cells, and the next one then starts with that blank.
    line.add((i > 0 ? " " : "") + right_aligned(cell, f.column_width));
  }
  line.flush();
}

// The index walks hand each record number (1-based) to visit; the error
// number when the index is damaged, else 0.
template <typename Visit>
int walk_ndx(std::FILE* index, long size, std::uint32_t root, int entry_size, Visit visit) {
  // An entry holds two 4-byte numbers, child page and record, before its key, and the page's first
  // 4 bytes are the count. That leaves 508 bytes, room for 31 entries of 16 bytes.
  if (entry_size < 8 || entry_size > NDX_PAGE - 4) return ERR_BAD_INDEX;
  const int max_entries = (NDX_PAGE - 4) / entry_size;
  std::set<std::uint32_t> seen;
  std::vector<std::uint32_t> pending{root & 0xFFFFFF};
  unsigned char page[NDX_PAGE];
  while (!pending.empty()) {
    const std::uint32_t number = pending.back();
    pending.pop_back();
    // Page 0 is the header; a page seen twice is a cycle.
    if (number == 0 || !seen.insert(number).second) return ERR_BAD_INDEX;
    const long at = static_cast<long>(number) * NDX_PAGE;
    if (at + NDX_PAGE > size || !read_at(index, at, page, NDX_PAGE)) return ERR_BAD_INDEX;
    const std::uint32_t count = u32(page);
    if (count + 1 > static_cast<std::uint32_t>(max_entries)) return ERR_BAD_INDEX;
    // A page's own records are visited before the pages below it. Pushed in reverse, children 2
    // and 3 leave 2 on top, so its whole subtree is done before 3.
    std::vector<std::uint32_t> children;
    for (std::uint32_t i = 0; i <= count; ++i) {
      const unsigned char* e = page + 4 + i * static_cast<std::uint32_t>(entry_size);
      if (const std::uint32_t record = u32(e + 4); record != 0) {
        // A non-zero result from the callback stops the walk at once and is passed up unchanged.
        if (const int r = visit(record); r != 0) return r;
      }
      if (const std::uint32_t child = u32(e); child != 0) children.push_back(child);
    }
    // Children are walked in turn, the first one next.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return 0;
}

// Page addresses here are byte offsets, not page numbers. A record can lie between two child
// pages, so the walk must come back to a half-done page; the stack remembers where it stood in
// each.
template <typename Visit>
int walk_ntx(std::FILE* index, long size, std::uint32_t root, Visit visit) {
  struct Step {
    std::uint32_t page;
    int item = 0;              // the item being worked on
    bool child_done = false;   // its child page has been walked
  };
  std::set<std::uint32_t> seen;
  std::vector<Step> stack;
  unsigned char page[NTX_PAGE];
  // No 32-bit offset can equal this start value, so the first load reads the file.
  std::uint64_t loaded = UINT64_MAX;
  // Reads a page (kept while the walk stays on it) and checks its item table.
  auto load = [&](std::uint32_t offset) {
    if (offset == loaded) return true;
    // The sum is taken in 64 bits, since an offset near 4 GB would wrap round in 32.
    if (offset < NTX_HEADER || offset + static_cast<std::uint64_t>(NTX_PAGE) > static_cast<std::uint64_t>(size))
      return false;
    if (!read_at(index, static_cast<long>(offset), page, NTX_PAGE)) return false;
    loaded = offset;
    const int count = u16(page);
    // The count is followed by count + 1 two-byte offsets, so the largest count that fits is 510:
    // 2 + 2 * 511 = 1024. Each offset must also leave 8 bytes for child and record.
    if (2 + 2 * (count + 1) > NTX_PAGE) return false;
    for (int i = 0; i <= count; ++i)
      if (u16(page + 2 + 2 * i) + 8 > NTX_PAGE) return false;
    return true;
  };
  auto enter = [&](std::uint32_t offset) {
    if (!seen.insert(offset).second || !load(offset)) return false;  // a cycle, or a bad page
    stack.push_back(Step{offset});
    return true;
  };
  if (!enter(root)) return ERR_BAD_INDEX;
  // In key order: each item's child page first, then its record; after the
  // last item only its child.
  while (!stack.empty()) {
    Step& top = stack.back();
    // The single page buffer may still hold a child's page, so the parent is loaded again before
    // its items are read.
    if (!load(top.page)) return ERR_BAD_INDEX;
    const int count = u16(page);
    if (top.item > count) {
      stack.pop_back();
      continue;
    }
    const unsigned char* item = page + u16(page + 2 + 2 * top.item);
    if (!top.child_done) {
      // Set before enter, whose push_back may move the stack and leave top dangling; the continue
      // then fetches the top afresh.
      top.child_done = true;
      const std::uint32_t child = u32(item);
      if (child != 0 && !enter(child)) return ERR_BAD_INDEX;
      continue;
    }
    const std::uint32_t record = u32(item + 4);
    if (top.item < count && record != 0)
      if (const int r = visit(record); r != 0) return r;
    ++top.item;
    top.child_done = false;
  }
  return 0;
}

}  // namespace

ImportResult read_dbf_table(const std::string& file, const std::string& second) {
  ImportResult result;
  if (file.empty()) return result;
  Table t;
  if (const int e = read_table_header(file, t); e != 0) {
    result.error = e;
    // A file that cannot be opened keeps the ordinary message; the damage text is for one that
    // opened and failed the checks.
    if (e == ERR_BAD_INDEX) set_damage(result, MSG_TABLE_DAMAGED, {file.c_str()});
    return result;
  }
  // A file shorter than its header says: the records it does hold.
  const auto table_short = [&] {
    // Complete records only: 72 bytes after the header, at 32 a record, give 2.
    const long fits = (t.size - t.header_length) / t.record_length;
    set_damage(result, MSG_TABLE_SHORT, {file.c_str(), static_cast<std::int64_t>(t.record_count), fits});
  };
  const char* index_kind = ends_with_ignore_case(second, ".NTX") ? "NTX" : "NDX";
  long single = 0;
  const bool one_record = !second.empty() && second[0] == '#';
  if (one_record) {
    single = std::strtol(second.c_str() + 1, nullptr, 10);
    // "#0", "#x" and numbers just past the count leave here with no error and no document; strtol
    // gives 0 where there are no digits.
    if (single < 1 || static_cast<std::uint32_t>(single) > t.record_count) return result;
  }
  const bool ndx = !one_record && ends_with_ignore_case(second, ".NDX");
  const bool ntx = !one_record && ends_with_ignore_case(second, ".NTX");
  File index;
  long index_size = 0;
  unsigned char index_header[NDX_HEADER] = {};
  // The index is opened before the document is promised, so a missing or too short one leaves no
  // document behind. A missing one sets the error alone, without a damage text.
  if (ndx || ntx) {
    index = open_read(second);
    const int header_size = ndx ? NDX_HEADER : NTX_HEADER;
    if (!index || (index_size = file_size(index.get())) < header_size ||
        !read_at(index.get(), 0, index_header, static_cast<std::size_t>(header_size))) {
      result.error = ERR_BAD_INDEX;
      if (index) set_damage(result, MSG_INDEX_DAMAGED, {second.c_str(), index_kind});
      return result;
    }
  }

  // From here on the lines are shown even if reading breaks off: the errors below are set beside
  // them, not in their place.
  result.made_document = true;
  result.document_name = upper("." + base_without_extension(file) + "_DBF" +
                               (one_record ? "#" + std::to_string(single) : std::string()));
  std::vector<std::string>& out = result.lines;

  if (one_record) {
    if (!read_record(t, static_cast<std::uint32_t>(single - 1))) {
      table_short();
      return result;
    }
    for (const Field& f : t.fields) {
      std::string value;
      if (f.type == 'D') {
        value = date_text(field_bytes(t, f));
      } else if (f.type == 'M') {
        value = "MEMO";
      } else {
        value = field_bytes(t, f);
        const std::size_t a = value.find_first_not_of(' ');
        value = a == std::string::npos ? "" : value.substr(a, value.find_last_not_of(' ') - a + 1);
      }
      out.push_back(f.name + " : " + value);
    }
    return result;
  }

  char buffer[256];
  out.push_back("DataBase      = " + upper(file));
  // The year byte counts from 1900: 103 prints as 2003.
  std::snprintf(buffer, sizeof buffer, "Last Update   = %2d/%2d/%2d", t.header[1] + 1900, t.header[2], t.header[3]);
  out.emplace_back(buffer);
  out.push_back("Record count  = " + std::to_string(t.record_count));
  out.push_back("Record Length = " + std::to_string(t.record_length));
  out.emplace_back();
  if (ndx || ntx) {
    const int at = ndx ? 26 : 22;
    out.push_back("Index File = " + upper(second));
    out.push_back("Key Name   = " + upper(c_text(index_header + at, static_cast<std::size_t>((ndx ? NDX_HEADER : NTX_HEADER) - at))));
    out.emplace_back();
  }
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    const Field& f = t.fields[i];
    std::snprintf(buffer, sizeof buffer, "Field %-2d : Name = %-11s  Length = %-3d  Type = %c", static_cast<int>(i),
                  f.name.c_str(), f.length, f.type);
    std::string line = buffer;
    if (f.type == 'N') line += "  Dec = " + std::to_string(f.decimals);
    out.push_back(line);
  }
  out.emplace_back();

  const int number_width = static_cast<int>(std::to_string(t.record_count).size());
  std::vector<std::string> name_lines, rule_lines;
  {
    LineBuilder names(name_lines), rule(rule_lines);
    // One wider than the numbers, to cover the column of the deletion flag.
    names.add(padded("#", static_cast<std::size_t>(number_width) + 1));
    rule.add(std::string(static_cast<std::size_t>(number_width), '=') + " ");
    for (std::size_t i = 0; i < t.fields.size(); ++i) {
      const Field& f = t.fields[i];
      const bool last = i + 1 == t.fields.size();
      names.add(last ? f.name : padded(f.name, static_cast<std::size_t>(f.column_width) + 1));
      rule.add((i > 0 ? " " : "") +
               right_aligned(std::string(static_cast<std::size_t>(f.display_width), '='), f.column_width));
    }
    names.flush();
    rule.flush();
  }
  // Names and rules were built apart so that, when a wide table wraps, every name line still comes
  // before the rule lines.
  out.insert(out.end(), name_lines.begin(), name_lines.end());
  out.insert(out.end(), rule_lines.begin(), rule_lines.end());

  // show returns the same error for a bad record number and for a table that ends too soon; this
  // flag tells them apart, so the message names the right file.
  bool cut_short = false;
  auto show = [&](std::uint32_t record) {
    // An index entry must name a record of the table.
    if (record < 1 || record > t.record_count) return ERR_BAD_INDEX;
    if (!read_record(t, record - 1)) {
      cut_short = true;
      return ERR_BAD_INDEX;
    }
    add_record_line(t, record, number_width, out);
    return 0;
  };
  if (ndx || ntx) {
    const int e = ndx ? walk_ndx(index.get(), index_size, u32(index_header), u16(index_header + 20), show)
                      : walk_ntx(index.get(), index_size, u32(index_header + 4), show);
    if (cut_short) table_short();
    else if (e != 0) set_damage(result, MSG_INDEX_DAMAGED, {second.c_str(), index_kind});
  } else {
    for (std::uint32_t n = 0; n < t.record_count; ++n) {
      // A file shorter than its count says ends the table there.
      if (!read_record(t, n)) {
        table_short();
        break;
      }
      add_record_line(t, n + 1, number_width, out);
    }
  }
  return result;
}

// Takes its words from the parsed argument list, not from its parameters; without a file name it
// returns 0 and shows nothing.
int cmd_loaddbf(const char*, int) {
  const char* first = argument_text(1);
  const std::string file = first ? first : "";
  // The second word as written: "#3" is a record number, not a folder.
  std::string second;
  if (argument_count() > 2 && current_arguments->words[2]) {
    second.assign(current_arguments->words[2], static_cast<std::size_t>(current_arguments->lengths[2]));
    // Two characters at least, so that a lone quote is not taken for both ends of a pair.
    if (second.size() >= 2 && second.front() == '"' && second.back() == '"') second = second.substr(1, second.size() - 2);
  }
  if (file.empty()) return 0;
  show_numbered_message(MSG_WORKING);
  return show_import_result(read_dbf_table(file, second));
}
