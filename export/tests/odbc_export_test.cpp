// The document over an ODBC source: a SQLite database the test writes
// through the SQLite ODBC driver.
#include <gtest/gtest.h>

#include <cstdio>

#include "export/core/document.h"
#include "export/core/odbc_source.h"
#include "fixtures.h"

namespace dabrix::test {
namespace {

class OdbcExport : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fresh_folder(testing::UnitTest::GetInstance()->current_test_info()->name());
    db_ = folder_ / "shop.db";
    make_sqlite(db_, {
        "create table Customers(Name text)",
        "create table MSysObjects(Id integer)",
        "create table Orders(Name varchar(20), Price double, Qty integer, Small smallint, Code tinyint,"
        " Paid bit, Day date, Stamp timestamp, Picture blob)",
        "create table msysLocal(x text)",
        "create table Empty(Name text, Price double)",
        "insert into Orders values('Apple', 3.5, 2, 7, 1, 1, '2024-03-05', '2024-03-05 14:05:09', x'00')",
        "insert into Orders values('a,b \"q\"', null, null, null, null, 0, null, null, null)",
        "insert into Orders values('two\nlines', -1234.567, 5000000000, -3, null, null, null, null, null)",
        "insert into Orders values('蘋果', 0, 0, 0, null, null, null, null, null)",
    });
  }

  std::string open_and_export(const std::string& query, bool comma, bool names, RecordingHost& host) {
    CDabrixDoc doc(settings(query, comma, names), host);
    EXPECT_TRUE(doc.OnOpenDocument(sqlite_connection(db_)));
    const fs::path out = folder_ / "out.txt";
    const ExportResult r = doc.ExportRecords(out.string());
    EXPECT_TRUE(r.written);
    return read_file(out);
  }

  // Many records in the order written: more than the export hands on at
  // a time, a few long texts among short and empty ones, texts to quote,
  // nulls.
  static void make_many(const fs::path& db, int records) {
    make_sqlite(db, {"create table Many(Id integer, Body text, Price double)",
                     "insert into Many with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                         std::to_string(records) +
                         ") select i, case when i % 97 = 0 then printf('%.*c', 70000, 'w')"
                         " else substr(printf('%.*c', 40, 'b'), 1, i % 40) || case when i % 9 = 0 then ',' else '' end end,"
                         " case when i % 13 = 0 then null else i * 0.25 end from n"});
  }
  static std::string many_line(int i) {
    std::string body = i % 97 == 0 ? std::string(70000, 'w') : std::string(i % 40, 'b') + (i % 9 == 0 ? "," : "");
    if (body.find(',') != std::string::npos) body = '"' + body + '"';
    char price[32] = "----";
    if (i % 13 != 0) std::snprintf(price, sizeof price, "%10.2f", i * 0.25);
    return std::to_string(i) + "," + body + "," + price + "\r\n";
  }

  fs::path folder_, db_;
};

TEST_F(OdbcExport, TableListLeavesOutSystemTables) {
  RecordingHost host;
  CDabrixDoc doc(settings("", false, false, /*list=*/true), host);
  ASSERT_TRUE(doc.OnOpenDocument(sqlite_connection(db_)));
  EXPECT_FALSE(doc.connected());  // no recordset in table-list mode
  ASSERT_TRUE(doc.ExportTableNames((folder_ / "list.tmp").string()).written);
  EXPECT_EQ(read_file(folder_ / "list.tmp"), "Customers\r\nOrders\r\nmsysLocal\r\nEmpty\r\n");
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(OdbcExport, CsvWithFieldNames) {
  RecordingHost host;
  const std::string text = open_and_export("select Name, Price from [Orders] where Qty = 2", true, true, host);
  EXPECT_EQ(text, "Name,Price\r\nApple,      3.50\r\n");
}

TEST_F(OdbcExport, EveryTypeAndQuotingInTabText) {
  RecordingHost host;
  const std::string text = open_and_export("select * from [orders]", false, false, host);
  const std::string expected =
      "Apple\t      3.50\t2\t7\tUnk type 17\tTRUE\t2024/3/5\t2024/3/5 14:05:09\tUnk type 8209\r\n"
      "\"a,b \"\"q\"\"\"\t----\t----\t----\t----\tFALSE\t----\t----\t----\r\n"
      "\"two\nlines\"\t  -1234.57\t5000000000\t-3\t----\t----\t----\t----\t----\r\n" +
      utf8_to_big5("蘋果") + "\t      0.00\t0\t0\t----\t----\t----\t----\t----\r\n";
  EXPECT_EQ(text, expected);
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(OdbcExport, LongValuesAreReadWhole) {
  // Texts around and far past the length a value first comes with, in
  // columns whose declared size they exceed, beside numbers, nulls, blobs
  // and decimals.
  db_ = folder_ / "notes.db";
  make_sqlite(db_, {
      "create table Notes(Id integer, Short varchar(5), Body text, Amount decimal(10,2), Picture blob)",
      "insert into Notes values(1, 'ab', printf('%.*c', 10000, 'y'), 12.5, x'00')",
      "insert into Notes values(2, printf('%.*c', 300, 'z'), replace(printf('%.*c', 3000, 'x'), 'x', '蘋'),"
      " null, zeroblob(5000))",
      "insert into Notes values(3, null, '', '1234567890123.4567', null)",
      "insert into Notes values(5000000000, 'a\"b', 'line\nbreak', 'n/a', x'01')",
      "insert into Notes values(6, printf('%.*c', 255, 'a'), printf('%.*c', 256, 'b'), '7', null)",
  });
  std::string apples;
  for (int i = 0; i < 3000; ++i) apples += "蘋";
  const std::string expected = "1,ab," + std::string(10000, 'y') + ",12.5,Unk type 8209\r\n" + "2," +
                               std::string(300, 'z') + "," + utf8_to_big5(apples) + ",----,Unk type 8209\r\n" +
                               "3,----,,1234567890123.46,----\r\n"
                               "5000000000,\"a\"\"b\",\"line\nbreak\",n/a,Unk type 8209\r\n"
                               "6," + std::string(255, 'a') + "," + std::string(256, 'b') + ",7,----\r\n";
  RecordingHost host;
  EXPECT_EQ(open_and_export("select * from Notes", true, false, host), expected);
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(OdbcExport, ComputedColumnsKeepTheirNumberType) {
  // The SQLite driver types a column without a declared type by its
  // values when it reads the result whole; stepping through the result
  // (its StepAPI option) would hand these over as text.
  RecordingHost host;
  EXPECT_EQ(open_and_export("select avg(Price), 1.5, max(Qty) from Orders", false, false, host),
            "   -410.36\t      1.50\t5000000000\r\n");
}

TEST_F(OdbcExport, ManyRecordsComeOutWholeAndInOrder) {
  constexpr int kRecords = 3000;
  db_ = folder_ / "many.db";
  make_many(db_, kRecords);
  std::string expected = "Id,Body,Price\r\n";
  for (int i = 1; i <= kRecords; ++i) expected += many_line(i);
  RecordingHost host;
  EXPECT_EQ(open_and_export("select * from Many", true, true, host), expected);
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(OdbcExport, CommaInTextIsQuotedInCsv) {
  RecordingHost host;
  const std::string text = open_and_export("select Name from Orders where Paid = 0", true, false, host);
  EXPECT_EQ(text, "\"a,b \"\"q\"\"\"\r\n");
}

TEST_F(OdbcExport, EmptyResultGivesEmptyFileEvenWithFieldNames) {
  RecordingHost host;
  EXPECT_EQ(open_and_export("select * from [Empty]", true, true, host), "");
}

TEST_F(OdbcExport, FailuresAreReportedAndWriteNothing) {
  struct Case {
    const char* query;
    long code;  // 0: any engine code
  };
  const Case cases[] = {
      {"select * from [Nowhere]", 3078},
      // A name that would change the SQL is not a listed table.
      {"select * from [Orders]; drop table Customers; select * from [Orders]", 3078},
      {"delete from Orders", 3129},
      {"select NoSuchColumn from Orders", 0},
  };
  const fs::path out = folder_ / "kept.txt";
  write_file(out, "earlier export\r\n");
  for (const Case& c : cases) {
    RecordingHost host;
    CDabrixDoc doc(settings(c.query), host);
    EXPECT_FALSE(doc.OnOpenDocument(sqlite_connection(db_))) << c.query;
    EXPECT_FALSE(doc.connected());
    ASSERT_EQ(host.errors.size(), 1u) << c.query;
    if (c.code) {
      EXPECT_EQ(host.errors[0].code, c.code) << c.query;
    }
    EXPECT_FALSE(host.errors[0].description.empty());
    EXPECT_FALSE(doc.ExportRecords(out.string()).written);
    EXPECT_EQ(read_file(out), "earlier export\r\n");
  }
  // Nothing above ran as SQL of its own.
  RecordingHost host;
  CDabrixDoc doc(settings("", false, false, true), host);
  ASSERT_TRUE(doc.OnOpenDocument(sqlite_connection(db_)));
  EXPECT_EQ(doc.TableNames()->size(), 5u);
}

// The rows come from the driver one at a time as they are written out, so
// an error the engine meets past the first rows (an overflow in the third,
// or in a record long after the first were written) stops the export
// there: reported once, and nothing written over the file.
TEST_F(OdbcExport, AnErrorPastTheFirstRowsWritesNothing) {
  const fs::path many = folder_ / "many.db";
  make_many(many, 3000);
  const std::pair<fs::path, const char*> cases[] = {
      {db_, "select case when Name = 'two\nlines' then abs(-9223372036854775807 - 1) else Qty end from Orders"},
      {many, "select Body, case when Id = 2900 then abs(-9223372036854775807 - 1) else Id end from Many"},
  };
  const fs::path out = folder_ / "kept.txt";
  write_file(out, "earlier export\r\n");
  for (const auto& [db, query] : cases) {
    RecordingHost host;
    CDabrixDoc doc(settings(query), host);
    if (doc.OnOpenDocument(sqlite_connection(db))) {
      EXPECT_FALSE(doc.ExportRecords(out.string()).written) << query;
    }
    ASSERT_EQ(host.errors.size(), 1u) << query;
    EXPECT_NE(host.errors[0].description.find("overflow"), std::string::npos) << host.errors[0].description;
    EXPECT_EQ(read_file(out), "earlier export\r\n");
  }
}

TEST_F(OdbcExport, ChooserOffersUserTablesAndCancelCloses) {
  RecordingHost host;
  host.choice = std::nullopt;
  CDabrixDoc doc(settings("", false, false, false, /*batch=*/false), host);
  EXPECT_FALSE(doc.OnOpenDocument(sqlite_connection(db_)));
  EXPECT_EQ(host.chooser_shown, 1);
  EXPECT_EQ(host.offered, (std::vector<std::string>{"Customers", "Orders", "msysLocal", "Empty"}));
  EXPECT_FALSE(doc.database_open());

  RecordingHost chooses;
  chooses.choice = "Orders";
  CDabrixDoc doc2(settings("", false, false, false, false), chooses);
  ASSERT_TRUE(doc2.OnOpenDocument(sqlite_connection(db_)));
  EXPECT_EQ(doc2.query(), "select * from [Orders]");
  EXPECT_EQ(doc2.row_count(), 5);  // four records and the field-name row
  EXPECT_EQ(doc2.field_count(), 9);
  EXPECT_EQ(doc2.field_names()[0], "Name");
  EXPECT_EQ(doc2.field_widths()[0], 20);
  // A second export reads the records afresh.
  ASSERT_TRUE(doc2.ExportRecords((folder_ / "a.txt").string()).written);
  ASSERT_TRUE(doc2.ExportRecords((folder_ / "b.txt").string()).written);
  EXPECT_EQ(read_file(folder_ / "a.txt"), read_file(folder_ / "b.txt"));
  EXPECT_FALSE(read_file(folder_ / "a.txt").empty());
}

TEST_F(OdbcExport, UnknownDataSourceIsReported) {
  RecordingHost host;
  CDabrixDoc doc(settings("select * from [Orders]"), host);
  EXPECT_FALSE(doc.OnOpenDocument("NoSuchDsnForDabrixTests"));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_FALSE(doc.database_open());
}

}  // namespace
}  // namespace dabrix::test

namespace {

// A window title names the source but never shows a password.
TEST(ConnectionTitle, LeavesOutPasswords) {
  const std::pair<const char*, const char*> cases[] = {
      {"ODBC;DSN=ShopDSN", "ODBC;DSN=ShopDSN"},
      {"ODBC;DSN=Shop;UID=ann;PWD=secret;", "ODBC;DSN=Shop;UID=ann"},
      {"DRIVER=x.so;password=s;Database=/d/a.mdb", "DRIVER=x.so;Database=/d/a.mdb"},
      {"ODBC;", "ODBC"},
  };
  for (const auto& [connection, title] : cases) EXPECT_EQ(dabrix::connection_title(connection), title) << connection;
}

}  // namespace
