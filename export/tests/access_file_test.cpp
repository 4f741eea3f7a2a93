// Access files go through the MDB Tools ODBC driver.
#include <gtest/gtest.h>

#include "export/core/document.h"
#include "export/core/odbc_source.h"
#include "fixtures.h"
#include "platform/process.h"

namespace dabrix::test {
namespace {

// Only the last extension counts, so "a.mdb.bak" is no Access file, and a name without a known
// extension falls to ODBC. This is the choice by name alone; a document may still settle on
// another kind after looking into the file.
TEST(SourceKind, ByExtensionIgnoringCase) {
  const std::pair<const char*, SourceKind> cases[] = {
      {"/d/x.mdb", kAccessFile}, {"/d/X.MDB", kAccessFile}, {"/d/REPORT.XLS", kSpreadsheet},
      {"/d/a.xls", kSpreadsheet}, {"/d/a.dbf", kOdbcSource},   {"/d/noext", kOdbcSource},
      {"MyDsn", kOdbcSource},     {"/d/a.mdb.bak", kOdbcSource}};
  for (const auto& [path, kind] : cases) EXPECT_EQ(source_kind_of(path), kind) << path;
}

TEST(AccessFile, ConnectsThroughTheMdbDriverByPath) {
  EXPECT_EQ(access_connection_string("/d/x.mdb"), "DRIVER=" + mdb_driver() + ";DBQ=/d/x.mdb");
  // An absolute path in DRIVER= lets the driver manager load the library directly, without an
  // entry for it in odbcinst.ini.
  EXPECT_EQ(mdb_driver().front(), '/');
}

// Tries a missing file, plain text, zero bytes and a folder, all named .mdb, each once for a query
// and once for the table list. Opening must fail with exactly one described error, so that the
// user is neither left without a reason nor told twice.
TEST(AccessFile, MissingOrForeignFilesAreReported) {
  const fs::path folder = fresh_folder("access");
  const fs::path text = folder / "notes.mdb";
  write_file(text, "this is not a database\n");
  const fs::path zeros = folder / "zeros.mdb";
  write_file(zeros, std::string(8192, '\0'));
  fs::create_directories(folder / "dir.mdb");
  for (const fs::path& p : {folder / "missing.mdb", text, zeros, folder / "dir.mdb"}) {
    for (bool list : {false, true}) {
      // A new host for each attempt keeps the count of errors to that one opening.
      RecordingHost host;
      CDabrixDoc doc(settings("select * from [T]", false, false, list), host);
      EXPECT_FALSE(doc.OnOpenDocument(p.string())) << p;
      EXPECT_FALSE(doc.database_open());
      ASSERT_EQ(host.errors.size(), 1u) << p;
      EXPECT_FALSE(host.errors[0].description.empty());
    }
  }
}

// A small Jet 3 database that make_mdb.py writes byte by byte.
class AccessExport : public testing::Test {
 protected:
  // Runs once for the whole suite, so the tests share one database and must leave it unchanged;
  // those that need another name or place work on a copy. The upper-case extension also has each
  // test that opens it match the extension without regard to case.
  static void SetUpTestSuite() {
    folder_ = fresh_folder("access_export");
    mdb_ = folder_ / "Shop.MDB";
    const auto r = platform::start_process(
        {"/usr/bin/python3", std::string(DABRIX_TESTS_DIR) + "/make_mdb.py", mdb_.string()}, true);
    ASSERT_TRUE(r.started && r.exit_code == 0) << r.error;
  }
  static inline fs::path folder_, mdb_;
};

// A database named without its extension is opened by what it holds.
TEST_F(AccessExport, ListsUserTablesInCatalogOrderWithOrWithoutTheExtension) {
  const fs::path bare = folder_ / "shop-copy";
  fs::copy_file(mdb_, bare, fs::copy_options::overwrite_existing);
  for (const fs::path& database : {mdb_, bare}) {
    RecordingHost host;
    CDabrixDoc doc(settings("", false, false, true), host);
    ASSERT_TRUE(doc.OnOpenDocument(database.string())) << database;
    // The name "shop-copy" alone would make this an ODBC source, so for the copy this shows that
    // the contents decided.
    EXPECT_EQ(doc.source_kind(), kAccessFile) << database;
    ASSERT_TRUE(doc.ExportTableNames((folder_ / "list.tmp").string()).written) << database;
    EXPECT_EQ(read_file(folder_ / "list.tmp"), "Fruit\r\nEmpty Table\r\n") << database;
    EXPECT_TRUE(host.errors.empty()) << database;
  }
}

// Compares whole files, so separators, line ends and padding count too. Doubles are padded to ten
// characters ("      3.50"), currency is not ("3.5"), a null is "----", and a date at midnight
// shows no time. "Pear, green" is quoted only where the comma separates fields. The second query
// also finds the table by a name in other case, and the empty table gives an empty file even with
// field names asked for.
TEST_F(AccessExport, ExportsEveryColumnType) {
  struct Case {
    const char* query;
    bool comma, names;
    const char* text;
  };
  const Case cases[] = {
      {"select * from [Fruit]", true, true,
       "Name,Price,Qty,Paid,Cost,Day\r\n"
       "Apple,      3.50,2,TRUE,3.5,2024/3/5\r\n"
       "\"Pear, green\",----,----,FALSE,----,----\r\n"
       "Plum,  -1234.57,5000,TRUE,-0.0001,2024/3/5 12:00:00\r\n"},
      {"select * from [fruit]", false, false,
       "Apple\t      3.50\t2\tTRUE\t3.5\t2024/3/5\r\n"
       "Pear, green\t----\t----\tFALSE\t----\t----\r\n"
       "Plum\t  -1234.57\t5000\tTRUE\t-0.0001\t2024/3/5 12:00:00\r\n"},
      {"select * from [Empty Table]", true, true, ""},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    CDabrixDoc doc(settings(c.query, c.comma, c.names), host);
    ASSERT_TRUE(doc.OnOpenDocument(mdb_.string())) << c.query;
    const fs::path out = folder_ / "out.txt";
    ASSERT_TRUE(doc.ExportRecords(out.string()).written) << c.query;
    // The cases write to the same file, so the last one, which expects nothing, also shows that
    // earlier rows do not stay behind.
    EXPECT_EQ(read_file(out), c.text) << c.query;
    EXPECT_TRUE(host.errors.empty());
  }
}

TEST_F(AccessExport, PathHoldingASemicolon) {
  // A ";" ends a value in a connection string.
  const fs::path odd = folder_ / "a;DBQ=elsewhere" / "Shop.mdb";
  // The folder name holds what looks like a second DBQ entry: put into the connection string as it
  // stands, the path would end at "a" and the rest would be read as a setting of its own.
  fs::create_directories(odd.parent_path());
  fs::copy_file(mdb_, odd, fs::copy_options::overwrite_existing);
  RecordingHost host;
  CDabrixDoc doc(settings("select * from [Empty Table]", true, true), host);
  EXPECT_TRUE(doc.OnOpenDocument(odd.string()));
  EXPECT_TRUE(host.errors.empty());
  EXPECT_TRUE(doc.connected());
}

// A document closed, or dropped, while its query is open and not yet
// read: the driver frees a connection's statements with the connection, so
// the connection must outlive every recordset of it. A recordset kept past
// its source still reads every row.
TEST_F(AccessExport, RecordsetsOutliveTheirSource) {
  EngineError error;
  std::unique_ptr<DataSource> source = open_odbc(access_connection_string(mdb_.string()), error);
  ASSERT_TRUE(source) << error.description;
  std::unique_ptr<Recordset> records = source->open_query("select * from [Fruit]", error);
  ASSERT_TRUE(records) << error.description;
  // Dropped before the first fetch, so the recordset itself has to keep the connection alive while
  // the rows are read.
  source.reset();
  std::vector<FieldValue> values;
  std::optional<EngineError> failed;
  int rows = 0;
  while (records->fetch(values, failed)) ++rows;
  // The loop above ends on a failed fetch as well as after the last row; this check tells the two
  // apart, and the row count rules out a recordset that ended at once.
  EXPECT_FALSE(failed) << failed->description;
  EXPECT_GT(rows, 0);

  RecordingHost host;
  // Each round destroys a document whose query is open and unread. Ten rounds give a wrong order
  // of release more chances to show, and the shared host gathers the errors of them all.
  for (int round = 0; round < 10; ++round) {
    CDabrixDoc doc(settings("select * from [Fruit]"), host);
    ASSERT_TRUE(doc.OnOpenDocument(mdb_.string()));
    ASSERT_TRUE(doc.connected());
  }
  EXPECT_TRUE(host.errors.empty());
}

// An Access 97 file made on a Traditional-Chinese system keeps its texts in
// Big5 (code page 950); they reach the export as they are kept,
// user-defined characters included, and a file of code page 1252 opened
// after it is still read as such.
TEST(AccessBig5, TextsComeBackAsTheyAreKept) {
  const fs::path folder = fresh_folder("access_big5");
  for (const char* code_page : {"950", "1252"}) {
    const auto r = platform::start_process({"/usr/bin/python3", std::string(DABRIX_TESTS_DIR) + "/make_mdb.py",
                                            (folder / (std::string(code_page) + ".mdb")).string(), code_page},
                                           true);
    ASSERT_TRUE(r.started && r.exit_code == 0) << r.error;
  }
  // The code page is read from the file itself, which is what lets the two databases be told apart
  // below.
  EXPECT_EQ(jet3_code_page((folder / "950.mdb").string()), 950);
  EXPECT_EQ(jet3_code_page((folder / "1252.mdb").string()), 1252);

  RecordingHost host;
  CDabrixDoc list(settings("", false, false, true), host);
  ASSERT_TRUE(list.OnOpenDocument((folder / "950.mdb").string()));
  ASSERT_TRUE(list.ExportTableNames((folder / "list.tmp").string()).written);
  // The list file holds the table name in Big5 bytes, not in UTF-8.
  EXPECT_EQ(read_file(folder / "list.tmp"), "Fruit\r\n\xAA\xC5\xAA\xED\r\n");

  CDabrixDoc big5(settings("select * from [Fruit]"), host);
  ASSERT_TRUE(big5.OnOpenDocument((folder / "950.mdb").string()));
  // Opened while the Big5 document is still open and not yet exported. A code page kept for the
  // whole process would be overwritten here, and one of the two exports below would come out
  // wrong.
  CDabrixDoc western(settings("select * from [Fruit]"), host);
  ASSERT_TRUE(western.OnOpenDocument((folder / "1252.mdb").string()));
  ASSERT_TRUE(big5.ExportRecords((folder / "big5.txt").string()).written);
  ASSERT_TRUE(western.ExportRecords((folder / "western.txt").string()).written);
  const std::string big5_text = read_file(folder / "big5.txt");
  // The leading line end ties the match to the start of a row, so the name must be complete, with
  // nothing before it.
  EXPECT_NE(big5_text.find("\r\n\xA4\xA4\xA4\xE5\xFA\x40\xFE\xFE\xF9\xF9\t      1.00\t1\t"), std::string::npos)
      << big5_text;
  EXPECT_EQ(read_file(folder / "western.txt").find("Apple\t      3.50\t"), 0u);
  EXPECT_TRUE(host.errors.empty());
}

// The text begins and ends like a plain query of an existing table, so a check of either end alone
// would let the middle statement through. It has to be refused while the document opens, with a
// single error, and the shared database must keep its table for the other tests.
TEST_F(AccessExport, UnknownTableIsRefusedBeforeAnySql) {
  RecordingHost host;
  CDabrixDoc doc(settings("select * from [Fruit]; drop table Fruit; select * from [Fruit]"), host);
  EXPECT_FALSE(doc.OnOpenDocument(mdb_.string()));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].code, 3078);
}

}  // namespace
}  // namespace dabrix::test
