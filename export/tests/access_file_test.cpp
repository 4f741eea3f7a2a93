// Access files go through the MDB Tools ODBC driver.
#include <gtest/gtest.h>

#include "export/core/document.h"
#include "export/core/odbc_source.h"
#include "fixtures.h"

namespace dabrix::test {
namespace {

TEST(SourceKind, ByExtensionIgnoringCase) {
  const std::pair<const char*, SourceKind> cases[] = {
      {"/d/x.mdb", kAccessFile}, {"/d/X.MDB", kAccessFile}, {"/d/REPORT.XLS", kSpreadsheet},
      {"/d/a.xls", kSpreadsheet}, {"/d/a.dbf", kOdbcSource},   {"/d/noext", kOdbcSource},
      {"MyDsn", kOdbcSource},     {"/d/a.mdb.bak", kOdbcSource}};
  for (const auto& [path, kind] : cases) EXPECT_EQ(source_kind_of(path), kind) << path;
}

TEST(AccessFile, ConnectsThroughTheMdbDriverByPath) {
  EXPECT_EQ(access_connection_string("/d/x.mdb"), "DRIVER=" + mdb_driver() + ";DBQ=/d/x.mdb");
  EXPECT_EQ(mdb_driver().front(), '/');
}

TEST(AccessFile, MissingOrForeignFilesAreReported) {
  const fs::path folder = fresh_folder("access");
  const fs::path text = folder / "notes.mdb";
  write_file(text, "this is not a database\n");
  const fs::path zeros = folder / "zeros.mdb";
  write_file(zeros, std::string(8192, '\0'));
  fs::create_directories(folder / "dir.mdb");
  for (const fs::path& p : {folder / "missing.mdb", text, zeros, folder / "dir.mdb"}) {
    for (bool list : {false, true}) {
      RecordingHost host;
      CDabrixDoc doc(settings("select * from [T]", false, false, list), host);
      EXPECT_FALSE(doc.OnOpenDocument(p.string())) << p;
      EXPECT_FALSE(doc.database_open());
      ASSERT_EQ(host.errors.size(), 1u) << p;
      EXPECT_FALSE(host.errors[0].description.empty());
    }
  }
}

}  // namespace
}  // namespace dabrix::test
