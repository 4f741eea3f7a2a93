// The document over .xls workbooks written by python3-xlwt, and over files
// that are not readable workbooks.
#include <gtest/gtest.h>

#include <algorithm>

#include "export/core/biff_sniff.h"
#include "export/core/document.h"
#include "fixtures.h"

namespace dabrix::test {
namespace {

// Fixture around a single workbook, built once for the suite and then only read by the tests, so
// they can run in any order. What they write goes beside it in the same folder under other names.
class SheetExport : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = fresh_folder("sheets");
    book_ = folder_ / "sales.xls";
    make_sales_xls(book_);
  }

  // Each call opens a new document, so query, separator and names setting start afresh, while the
  // host is the caller's and gathers errors over several calls. The checks are EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  std::string export_sheet(const std::string& query, bool comma, bool names, RecordingHost& host) {
    CDabrixDoc doc(settings(query, comma, names), host);
    EXPECT_TRUE(doc.OnOpenDocument(book_.string()));
    EXPECT_EQ(doc.source_kind(), kSpreadsheet);
    const fs::path out = folder_ / "out.txt";
    // Without this, the text of the previous call could pass for the result of an export that
    // wrote nothing.
    fs::remove(out);
    EXPECT_TRUE(doc.ExportRecords(out.string()).written);
    return read_file(out);
  }

  static inline fs::path folder_, book_;
};

TEST_F(SheetExport, SheetsAreTablesNamedWithDollar) {
  EXPECT_EQ(SniffBiffVersion(book_), 0);
  RecordingHost host;
  CDabrixDoc doc(settings("", false, false, true), host);
  ASSERT_TRUE(doc.OnOpenDocument(book_.string()));
  EXPECT_EQ(doc.connect().substr(0, 10), "Excel 8.0;");
  ASSERT_TRUE(doc.ExportTableNames((folder_ / "list.tmp").string()).written);
  // A sheet without cells is listed too, and the space in the third name stays without quotes or
  // brackets.
  EXPECT_EQ(read_file(folder_ / "list.tmp"), "Fruit$\r\nEmpty$\r\n" + utf8_to_big5("價格 表$") + "\r\n");
}

TEST_F(SheetExport, FirstRowNamesTheFields) {
  RecordingHost host;
  // With commas, both the text holding a comma and the one holding quotes are quoted, inner quotes
  // doubled. With tabs below, "red, sweet" stays bare and only the text with quotes is wrapped.
  EXPECT_EQ(export_sheet("select * from [Fruit$]", true, true, host),
            "Name,Price,Day,F4,Note\r\n"
            "Apple,      3.50,2024/3/5,----,\"red, sweet\"\r\n" +
                utf8_to_big5("蘋果") + ",     12.00,----,----,\"say \"\"hi\"\"\"\r\n");
  // The sheet is found in lower case as well. With names off the first row is left out altogether,
  // not written as a record.
  EXPECT_EQ(export_sheet("select * from [fruit$]", false, false, host),
            "Apple\t      3.50\t2024/3/5\t----\tred, sweet\r\n" + utf8_to_big5("蘋果") +
                "\t     12.00\t----\t----\t\"say \"\"hi\"\"\"\r\n");
  // A sheet name given in Big5, as the editor passes it back.
  EXPECT_EQ(export_sheet(utf8_to_big5("select * from [價格 表$]"), false, true, host), "x\r\n      1.00\r\n");
  // Even with names on, an empty sheet gives an empty file, and the export still counts as
  // written.
  EXPECT_EQ(export_sheet("select * from [Empty$]", false, true, host), "");
  EXPECT_TRUE(host.errors.empty());
}

// True/false cells are TRUE and FALSE, apart from the numbers 1 and 0, in
// a small workbook (its stream in the container's small pieces) and in a
// large one.
TEST_F(SheetExport, BooleanCellsAreTrueOrFalse) {
  for (int rows : {2, 600}) {
    const fs::path book = folder_ / ("flags" + std::to_string(rows) + ".xls");
    // Odd rows hold True beside the number 1, even rows False beside 0, so a mix-up of the two
    // cell types would show.
    make_xls(book, "s = book.add_sheet('First')\ns.write(0, 0, 'x')\ns.write(1, 0, True)\n"
                   "s = book.add_sheet('Flags')\n"
                   "s.write(0, 0, 'Done'); s.write(0, 1, 'Count')\n"
                   "for r in range(1, " + std::to_string(rows + 1) + "):\n"
                   "    s.write(r, 0, r % 2 == 1); s.write(r, 1, r % 2)\n");
    RecordingHost host;
    CDabrixDoc doc(settings("select * from [Flags$]", true, false), host);
    ASSERT_TRUE(doc.OnOpenDocument(book.string()));
    const fs::path out = folder_ / "flags.txt";
    ASSERT_TRUE(doc.ExportRecords(out.string()).written);
    const std::string text = read_file(out);
    // The first two records take 17 and 18 bytes, line ends included, hence 35.
    EXPECT_EQ(text.substr(0, 35), "TRUE,      1.00\r\nFALSE,      0.00\r\n") << rows;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), rows);
  }
}

TEST_F(SheetExport, UnknownSheetAndFreeQueriesAreRefused) {
  // The first query names a sheet that is not there; the second names a real one but picks a
  // column.
  for (const char* query : {"select * from [Nothing$]", "select Name from [Fruit$]"}) {
    RecordingHost host;
    CDabrixDoc doc(settings(query), host);
    EXPECT_FALSE(doc.OnOpenDocument(book_.string()));
    EXPECT_EQ(host.errors.size(), 1u) << query;
  }
}

TEST_F(SheetExport, UnreadableWorkbooksAreReported) {
  const fs::path corrupt = folder_ / "corrupt.xls";
  std::string bytes = read_file(book_);
  bytes.resize(bytes.size() / 2);  // cut in the middle of the stream
  write_file(corrupt, bytes);
  const fs::path noise = folder_ / "noise.XLS";
  write_file(noise, std::string(3000, 'z'));
  // A BIFF2 worksheet: BOF (version 2), then EOF.
  const fs::path biff2 = folder_ / "old.xls";
  // The length is given because the bytes contain zeros: without it the string would end after the
  // first byte.
  std::string old("\x09\x00\x04\x00\x02\x00\x10\x00\x0a\x00\x00\x00", 12);
  old.resize(600, '\0');
  write_file(biff2, old);
  for (const fs::path& p : {corrupt, noise, biff2, folder_ / "missing.xls"}) {
    RecordingHost host;
    CDabrixDoc doc(settings("select * from [Fruit$]"), host);
    EXPECT_FALSE(doc.OnOpenDocument(p.string())) << p;
    ASSERT_EQ(host.errors.size(), 1u) << p;
    EXPECT_FALSE(doc.connected());
  }
  EXPECT_EQ(SniffBiffVersion(biff2), 4);
}

}  // namespace
}  // namespace dabrix::test
