// [loaddbf] and [loadwks] on tables, indexes and worksheets written here,
// and on damaged copies of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "editor/core/macro_quote.h"
#include "editor/core/messages.h"
#include "editor/import/dbf_import.h"
#include "editor/import/wks_import.h"
#include "engine_fixture.h"
#include "platform/folders.h"

namespace {

namespace fs = std::filesystem;

// Overwrites two bytes, low byte first, and does not grow the string, so the caller sizes it
// beforehand.
void put16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::string le16(unsigned v) {
  std::string s(2, '\0');
  put16(s, 0, v);
  return s;
}

// The unnamed stream closes at the end of the statement, so the bytes are written out before a
// test reads the file.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The name must fit the 11 bytes a descriptor gives it; dbf_bytes copies it whole and does not
// check.
struct DbfField {
  std::string name;
  char type;
  int length;
  int decimals = 0;
};

// A dBASE III table: header, descriptors, terminator, records, end mark.
std::string dbf_bytes(const std::vector<DbfField>& fields, const std::vector<std::string>& records) {
  // Starts at 1 for the deletion flag: the sales fields give 1 + 8 + 5 + 8 + 10 = 32.
  int record_length = 1;
  for (const DbfField& f : fields) record_length += f.length;
  const int header_length = 32 + 32 * static_cast<int>(fields.size()) + 1;
  std::string s(static_cast<std::size_t>(header_length), '\0');
  s[0] = 3;
  s[1] = 103;  // 2003
  s[2] = 4;
  s[3] = 5;
  put32(s, 4, static_cast<std::uint32_t>(records.size()));
  put16(s, 8, static_cast<unsigned>(header_length));
  put16(s, 10, static_cast<unsigned>(record_length));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::size_t at = 32 + 32 * i;
    std::memcpy(&s[at], fields[i].name.data(), fields[i].name.size());
    s[at + 11] = fields[i].type;
    s[at + 16] = static_cast<char>(fields[i].length);
    s[at + 17] = static_cast<char>(fields[i].decimals);
  }
  // Must come before the records are added, while the last byte is still the end of the header.
  s.back() = 0x0D;
  // Each record brings its own flag byte and exact width; nothing here pads it, so a wrong length
  // would shift the records after it.
  for (const std::string& r : records) s += r;
  s += '\x1A';
  return s;
}

const std::vector<DbfField> sales_fields = {{"NAME", 'C', 8}, {"QTY", 'N', 5, 0}, {"WHEN", 'D', 8}, {"NOTE", 'M', 10}};
const std::string tea = "\xAF\xF9\xB8\xAD";  // two Big5 characters
// Flag, name, quantity, date and memo run together without separators. The second record is marked
// deleted, and the third has a blank date and a name in two-byte characters.
const std::vector<std::string> sales_records = {
    " Apple      1220030405         1",
    "*Pear        320021231          ",
    " " + tea + "        7        0000000002",
};

// An NDX index: header page, a root page over two leaf pages.
std::string ndx_bytes(std::uint32_t root_child_a = 2) {
  constexpr int entry = 16;  // child, record, 8-byte key
  // Four pages of 512 bytes; page 0 is the header, which names page 1 as the root.
  std::string s(512 * 4, '\0');
  put32(s, 0, 1);
  put16(s, 20, entry);
  std::memcpy(&s[26], "name", 4);
  auto page = [&](int n, std::vector<std::pair<std::uint32_t, std::uint32_t>> entries) {
    const std::size_t at = static_cast<std::size_t>(n) * 512;
    // The stored count is one less than the entries written, because the walk also looks at the
    // entry after the last counted one.
    put32(s, at, static_cast<std::uint32_t>(entries.size() - 1));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      put32(s, at + 4 + i * entry, entries[i].first);
      put32(s, at + 8 + i * entry, entries[i].second);
    }
  };
  // A root_child_a of 1 makes the root its own child, the cycle the failure test needs. With 2 the
  // leaves give records 3 and 1, then 2.
  page(1, {{root_child_a, 0}, {3, 0}});
  page(2, {{0, 3}, {0, 1}, {0, 0}});
  page(3, {{0, 2}, {0, 0}});
  return s;
}

// An NTX index: root item 0 over a page holding record 3, then record 2,
// then the last item's page holding record 1.
std::string ntx_bytes(std::uint32_t loop_child = 0) {
  std::string s(1024 * 4, '\0');
  put32(s, 4, 1024);
  std::memcpy(&s[22], "upper(name)", 11);
  auto page = [&](std::uint32_t offset, std::vector<std::pair<std::uint32_t, std::uint32_t>> items) {
    put16(s, offset, static_cast<unsigned>(items.size() - 1));
    // Two items need 2 + 2 * 2 = 6 bytes of count and offsets, so they start at 6 and 22. The walk
    // reads the first 8 of their 16 bytes; the key space stays zero.
    std::size_t item_at = 2 + 2 * items.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
      put16(s, offset + 2 + 2 * i, static_cast<unsigned>(item_at));
      put32(s, offset + item_at, items[i].first);
      put32(s, offset + item_at + 4, items[i].second);
      item_at += 16;
    }
  };
  page(1024, {{2048, 2}, {3072, 0}});
  // A loop_child of 1024 sends this page back to the root, which the walk has already entered.
  page(2048, {{loop_child, 3}, {0, 0}});
  page(3072, {{0, 1}, {0, 0}});
  return s;
}

// WKS records: type, length, data.
std::string wks_record(unsigned type, const std::string& data) { return le16(type) + le16(static_cast<unsigned>(data.size())) + data; }
std::string wks_cell(unsigned type, unsigned column, unsigned row, const std::string& value) {
  return wks_record(type, std::string(1, '\xFF') + le16(column) + le16(row) + value);
}
std::string double_bytes(double v) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &v, 8);
  return s;
}

std::string sheet_bytes() {
  std::string s = wks_record(0, le16(0x0404));
  s += wks_record(6, le16(0) + le16(0) + le16(2) + le16(2));       // columns 0-2
  s += wks_record(8, le16(1) + std::string(1, '\x0C'));            // column 1 is 12 wide
  s += wks_cell(15, 0, 0, std::string("'Name") + '\0');
  s += wks_cell(13, 1, 0, le16(42));
  s += wks_cell(14, 2, 0, double_bytes(3.25));
  s += wks_cell(15, 0, 2, std::string("'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh") + '\0');
  // Stored as 16 bits, all set; the expected text is 65535, not -1.
  s += wks_cell(13, 1, 2, le16(0xFFFF));
  s += wks_cell(16, 2, 2, double_bytes(7.0) + le16(0));
  s += wks_cell(13, 5, 2, le16(9));                                  // outside the range: no place
  s += wks_record(1, "");
  return s;
}

// Gives each test an empty folder beside the running engine. The folder is made after the engine's
// set-up and removed before its tear-down; clearing it first also drops files left by a run that
// broke off.
class Import : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    folder = platform::temp_folder() / "import_test";
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    fs::remove_all(folder);
    EngineTest::TearDown();
  }
  std::string file(const std::string& name, const std::string& bytes) {
    write_file(folder / name, bytes);
    return (folder / name).string();
  }
  static std::string upper(std::string s) {
    // The cast matters: toupper is undefined for negative values other than EOF, and bytes above
    // 127 are negative where char is signed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  std::vector<std::string> tail(const std::string& document, std::size_t from) {
    Document* doc = find_document_by_name(document);
    EXPECT_NE(doc, nullptr) << document;
    // EXPECT_NE does not stop the test, so a missing document must leave here before it is used.
    if (!doc) return {};
    const auto all = document_text(doc);
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
  }
  fs::path folder;
};

// A column takes the larger of name and data: QTY is 5 wide for its length, WHEN 10 for the added
// slashes, NOTE 4 for the word MEMO although the file gives it 10 bytes.
TEST_F(Import, TableWithHeaderFieldsAndAlignedRecords) {
  const std::string sales = file("sales.dbf", dbf_bytes(sales_fields, sales_records));
  ASSERT_EQ(run("[loaddbf " + quote_macro_argument(sales) + "]"), 0);
  ASSERT_EQ(current_document->name, ".SALES_DBF");
  EXPECT_EQ(document_text(current_document), (std::vector<std::string>{
      "DataBase      = " + upper(sales),
      "Last Update   = 2003/ 4/ 5",
      "Record count  = 3",
      "Record Length = 32",
      "",
      "Field 0  : Name = NAME         Length = 8    Type = C",
      "Field 1  : Name = QTY          Length = 5    Type = N  Dec = 0",
      "Field 2  : Name = WHEN         Length = 8    Type = D",
      "Field 3  : Name = NOTE         Length = 10   Type = M",
      "",
      "# NAME     QTY   WHEN       NOTE",
      "= ======== ===== ========== ====",
      "1 Apple       12 2003/04/05 MEMO",
      "2*Pear         3 2002/12/31 MEMO",
      "3 " + tea + "         7     /  /   MEMO",
  }));
  EXPECT_EQ(current_document->current_line, 0);
  EXPECT_EQ(message_line.pending_message, MSG_FILE_LOADED);
}

TEST_F(Import, OneRecordShownVertically) {
  const std::string sales = file("sales.dbf", dbf_bytes(sales_fields, sales_records));
  ASSERT_EQ(run("[loaddbf " + quote_macro_argument(sales) + " #2]"), 0);
  ASSERT_EQ(current_document->name, ".SALES_DBF#2");
  EXPECT_EQ(document_text(current_document),
            (std::vector<std::string>{"NAME : Pear", "QTY : 3", "WHEN : 2002/12/31", "NOTE : MEMO"}));
  // A record number beyond the count does nothing.
  ASSERT_EQ(run("[loaddbf " + quote_macro_argument(sales) + " #4]"), 0);
  EXPECT_EQ(find_document_by_name(".SALES_DBF#4"), nullptr);
}

TEST_F(Import, NumberColumnIsAsWideAsTheRecordCount) {
  std::vector<std::string> records(1234, " x");
  const std::string big = file("big.dbf", dbf_bytes({{"C", 'C', 1}}, records));
  ASSERT_EQ(run("[loaddbf " + quote_macro_argument(big) + "]"), 0);
  const auto lines = document_text(current_document);
  // Nine lines precede the records: four of header, a blank, one field, a blank, the names and the
  // rule.
  ASSERT_EQ(lines.size(), 9u + 1234u);
  EXPECT_EQ(lines[7], "#    C");
  EXPECT_EQ(lines[8], "==== =");
  EXPECT_EQ(lines[9], "1    x");
  EXPECT_EQ(lines.back(), "1234 x");
}

TEST_F(Import, IndexesGiveTheirOrder) {
  const std::string sales = file("sales.dbf", dbf_bytes(sales_fields, sales_records));
  const std::string ndx = file("name.ndx", ndx_bytes());
  const std::string ntx = file("name.NTX", ntx_bytes());
  // With an index, 15 lines come first: four of header, a blank, two on the index, a blank, four
  // fields, a blank, names and rule. With three records the number is a single digit, so the first
  // character of each line spells out the order.
  auto record_numbers = [&](const std::string& document) {
    std::string order;
    for (const std::string& line : tail(document, 15)) order += line.substr(0, 1);
    return order;
  };
  ASSERT_EQ(run("[loaddbf " + quote_macro_argument(sales) + " " + quote_macro_argument(ndx) + "]"), 0);
  const auto head = document_text(current_document);
  EXPECT_EQ(head[5], "Index File = " + upper(ndx));
  EXPECT_EQ(head[6], "Key Name   = NAME");
  EXPECT_EQ(record_numbers(".SALES_DBF"), "312");
  ASSERT_EQ(run("[loaddbf " + quote_macro_argument(sales) + " " + quote_macro_argument(ntx) + "]"), 0);
  EXPECT_EQ(document_text(current_document)[6], "Key Name   = UPPER(NAME)");
  EXPECT_EQ(record_numbers(".SALES_DBF"), "321");
}

TEST_F(Import, FailuresEndInTheirErrors) {
  const std::string sales = file("sales.dbf", dbf_bytes(sales_fields, sales_records));
  const std::string q = quote_macro_argument(sales);
  EXPECT_EQ(run("[loaddbf " + quote_macro_argument((folder / "none.dbf").string()) + "]"), ERR_BAD_FILE_NAME);
  EXPECT_EQ(run("[loaddbf " + q + " " + quote_macro_argument((folder / "none.ndx").string()) + "]"), 27);
  // Checked before the damaged indexes below, because some of those runs do build this document
  // and it would then be found.
  EXPECT_EQ(find_document_by_name(".SALES_DBF"), nullptr);
  EXPECT_EQ(run("[loaddbf " + q + " " + quote_macro_argument(file("short.ndx", std::string(100, '\0'))) + "]"), 27);
  // Index pages that lead back to themselves end in error 27, not a hang.
  EXPECT_EQ(run("[loaddbf " + q + " " + quote_macro_argument(file("loop.ndx", ndx_bytes(1))) + "]"), 27);
  EXPECT_EQ(run("[loaddbf " + q + " " + quote_macro_argument(file("loop.ntx", ntx_bytes(1024))) + "]"), 27);
  // An index entry naming a record the table does not have.
  std::string wrong = ndx_bytes();
  // Page 3, first entry, second number: record 2 becomes 99 in a table of 3.
  put32(wrong, 512 * 3 + 8, 99);
  EXPECT_EQ(run("[loaddbf " + q + " " + quote_macro_argument(file("wrong.ndx", wrong)) + "]"), 27);
  // A field that reaches past the record.
  std::string broken = dbf_bytes(sales_fields, sales_records);
  // The length byte of the first field: 1 + 200 already passes the record length of 32.
  broken[32 + 16] = static_cast<char>(200);
  EXPECT_EQ(run("[loaddbf " + quote_macro_argument(file("broken.dbf", broken)) + "]"), 27);
}

TEST_F(Import, WorksheetCellsInTheirColumns) {
  const std::string sheet = file("sheet.wks", sheet_bytes());
  ASSERT_EQ(run("[loadwks " + quote_macro_argument(sheet) + "]"), 0);
  ASSERT_EQ(current_document->name, ".WKS");
  // Rows 0 and 2: two lines, none for row 1.
  EXPECT_EQ(document_text(current_document), (std::vector<std::string>{
      "Name              42     3.25",
      "ABCDEFGHIJKLMNO65535UVWXYZab7d",
  }));
  EXPECT_EQ(message_line.pending_message, MSG_FILE_LOADED);
  // Exactly one argument, else nothing.
  ASSERT_EQ(run("[loadwks " + quote_macro_argument(sheet) + " more]"), 0);
  EXPECT_EQ(run("[loadwks " + quote_macro_argument((folder / "none.wks").string()) + "]"), ERR_BAD_FILE_NAME);
  EXPECT_EQ(run("[loadwks " + quote_macro_argument(file("bad.wks", wks_record(1, ""))) + "]"), 27);
  // Cut short before its end record: the rows read so far, and error 27.
  const std::string whole = sheet_bytes();
  // The last three records take 19, 11 and 4 bytes, so cutting 30 leaves just the 4-byte type and
  // length of the 7.0 cell. Row 0 is whole, which the next check relies on.
  EXPECT_EQ(run("[loadwks " + quote_macro_argument(file("cut.wks", whole.substr(0, whole.size() - 30))) + "]"), 27);
  EXPECT_EQ(document_text(find_document_by_name(".WKS"))[0], "Name              42     3.25");
}

// Damaged files: random bytes changed, and cuts; every read ends, with or
// without an error, and never reads outside what it has.
TEST_F(Import, MutatedFilesEndWithoutHarm) {
  // A fixed seed, so a failing round comes back on the next run.
  std::mt19937 random(39);
  const std::string table = dbf_bytes(sales_fields, sales_records);
  const std::string ndx = ndx_bytes(), ntx = ntx_bytes(), sheet = sheet_bytes();
  // Takes a copy, so the good bytes stay intact. One to eight writes hit random places, and about
  // one file in four is also cut, possibly to nothing.
  auto mutate = [&](std::string bytes) {
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i) bytes[random() % bytes.size()] = static_cast<char>(random());
    if (random() % 4 == 0) bytes.resize(random() % bytes.size());
    return bytes;
  };
  const std::string t = (folder / "t.dbf").string(), n = (folder / "t.ndx").string(),
                    x = (folder / "t.ntx").string(), w = (folder / "t.wks").string();
  for (int round = 0; round < 150; ++round) {
    write_file(t, mutate(table));
    write_file(n, mutate(ndx));
    write_file(x, mutate(ntx));
    write_file(w, mutate(sheet));
    // Called directly, not through the command, so no document is opened. The results are ignored:
    // it only matters that the call returns.
    read_dbf_table(t, "");
    read_dbf_table(t, "#2");
    // With the good table back, the reads get past the table header and reach the damaged index.
    write_file(t, table);
    read_dbf_table(t, n);
    read_dbf_table(t, x);
    read_wks_sheet(w);
  }
}

}  // namespace
