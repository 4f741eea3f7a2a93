// The program itself in batch mode, as the editor runs it: exit codes,
// messages on stderr, and the files it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <utility>

#include "export/core/batch.h"
#include "fixtures.h"
#include "platform/process.h"
#include "platform/tests/other_user.h"
#include "program_run.h"

namespace dabrix::test {
namespace {

class Batch : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fresh_folder(std::string("batch_") + testing::UnitTest::GetInstance()->current_test_info()->name());
    db_ = folder_ / "shop.db";
    make_sqlite(db_, {"create table Items(Name text, Price double)",
                      "create table [Order Lines](Item text, Qty integer)",
                      "insert into Items values('Apple', 3.5)", "insert into Items values('Pear, green', null)",
                      "insert into [Order Lines] values('Apple', 2)"});
  }
  fs::path folder_, db_;
};

TEST_F(Batch, ListsTablesThenExportsOneAsCsvAndTab) {
  const fs::path list = folder_ / "dabrix.tmp";
  ProgramRun r = run_dabrix({sqlite_connection(db_), "/T", out_switch(list)}, folder_);
  ASSERT_EQ(r.exit_code, kExitDone) << r.messages;
  EXPECT_EQ(read_file(list), "Items\r\nOrder Lines\r\n");

  const fs::path csv = folder_ / "items.csv";
  r = run_dabrix({sqlite_connection(db_), out_switch(csv), "/S='select * from [Items]'", "/C", "/R"}, folder_);
  ASSERT_EQ(r.exit_code, kExitDone) << r.messages;
  EXPECT_EQ(read_file(csv), "Name,Price\r\nApple,      3.50\r\n\"Pear, green\",----\r\n");

  const fs::path tab = folder_ / "lines.txt";
  r = run_dabrix({sqlite_connection(db_), out_switch(tab), "/S='select * from [Order Lines]'"}, folder_);
  ASSERT_EQ(r.exit_code, kExitDone) << r.messages;
  EXPECT_EQ(read_file(tab), "Apple\t2\r\n");
  EXPECT_EQ(r.messages, "");
}

// /T without /O lists the tables on stdout, and needs no display for it:
// the run has neither a display nor Qt's offscreen platform.
TEST_F(Batch, TableListWithoutOutputFileGoesToStdoutWithoutADisplay) {
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    if (const char* v = getenv(name)) saved.emplace_back(name, v);
    unsetenv(name);
  }
  const ProgramRun listed = run_dabrix({sqlite_connection(db_), "/T"}, folder_);
  const ProgramRun missing = run_dabrix({(folder_ / "missing.mdb").string(), "/T"}, folder_);
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
  EXPECT_EQ(listed.exit_code, kExitDone) << listed.messages;
  EXPECT_EQ(listed.output, "Items\nOrder Lines\n");
  EXPECT_EQ(missing.exit_code, kExitSourceFailed);
  EXPECT_EQ(missing.output, "");
}

TEST_F(Batch, BadInputGivesAnErrorAndNoOutput) {
  const fs::path out = folder_ / "out.txt";
  // An output that is no plain file is refused, not replaced by one.
  const fs::path pipe = folder_ / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* says;
  };
  const Case cases[] = {
      {{(folder_ / "missing.xls").string(), out_switch(out), "/S='select * from [Sheet1$]'"}, kExitSourceFailed,
       "Could not find file"},
      {{(folder_ / "missing.mdb").string(), "/T", out_switch(out)}, kExitSourceFailed, "Could not find file"},
      // Nor is an empty database made where the connection string names none.
      {{sqlite_connection(folder_ / "missing.db"), "/T", out_switch(out)}, kExitSourceFailed, "Could not find file"},
      {{sqlite_connection(db_), out_switch(out), "/S='select * from [Nope]'"}, kExitSourceFailed, "Nope"},
      {{sqlite_connection(db_), out_switch(out), "/S='select Missing from Items'"}, kExitSourceFailed, "DAO error"},
      // Nobody can pick a table in batch mode.
      {{sqlite_connection(db_), out_switch(out)}, kExitSourceFailed, "no table named"},
      {{out_switch(out)}, kExitUsage, "no source"},
      {{sqlite_connection(db_), out_switch(folder_ / "no" / "such" / "folder.txt"), "/S='select * from [Items]'"},
       kExitOutputFailed, "folder.txt"},
      {{sqlite_connection(db_), "/T", out_switch(folder_)}, kExitOutputFailed, "Cannot write"},
      {{sqlite_connection(db_), out_switch(pipe), "/S='select * from [Items]'"}, kExitOutputFailed,
       "not a regular file"},
      {{sqlite_connection(db_), "/T", out_switch(pipe)}, kExitOutputFailed, "not a regular file"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = run_dabrix(c.args, folder_);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0] << "\n" << r.messages;
    EXPECT_NE(r.messages.find(c.says), std::string::npos) << r.messages;
    EXPECT_FALSE(fs::exists(out));
  }
  EXPECT_FALSE(fs::exists(folder_ / "missing.db"));
  EXPECT_TRUE(fs::is_fifo(pipe));
}

// A file named as a SQLite database that holds other bytes, one cut short
// (inside a page, or at a page's end, short of the pages its header
// counts) and a folder: each is named with what is wrong, the run ends
// with 1 and writes no output, whether it lists the tables (into a file or
// on stdout) or exports one. The driver would read such a file as a
// database with fewer tables or rows, or none.
TEST_F(Batch, ADamagedDatabaseOrAFolderIsNamedAndNothingIsWritten) {
  const fs::path whole = folder_ / "whole.db";
  make_sqlite(whole, {"create table Lines(Body text)",
                      "insert into Lines with recursive n(i) as (select 1 union all select i + 1 from n where i < 400)"
                      " select printf('%.*c', 100, 'x') from n"});
  const std::string bytes = read_file(whole);
  ASSERT_GE(bytes.size(), 4u * 4096);
  write_file(folder_ / "random.db", std::string(bytes.size(), '\x5A'));
  write_file(folder_ / "cut-in-page.db", bytes.substr(0, 4096 + 1000));
  write_file(folder_ / "cut-at-page.db", bytes.substr(0, 2 * 4096));
  fs::create_directory(folder_ / "folder.db");
  struct Source {
    const char* file;
    const char* says;
  } const sources[] = {
      {"random.db", "is not a SQLite database"},
      {"cut-in-page.db", "is damaged: it ends inside a page"},
      {"cut-at-page.db", "is damaged: it holds 2 of the"},
      {"folder.db", "is a folder, not a SQLite database file"},
  };
  const fs::path out = folder_ / "out.txt";
  for (const Source& source : sources) {
    const fs::path db = folder_ / source.file;
    const std::vector<std::vector<std::string>> runs = {
        {sqlite_connection(db), "/T"},
        {sqlite_connection(db), "/T", out_switch(out)},
        {sqlite_connection(db), out_switch(out), "/S='select * from [Lines]'"},
        // As a user writes it, through the driver's registered name.
        {"Driver=SQLite3;Database=" + db.string(), "/T"},
    };
    for (const auto& args : runs) {
      SCOPED_TRACE(args[0] + " " + args[1]);
      if (args[0].starts_with("Driver=SQLite3") && read_file("/etc/odbcinst.ini").find("[SQLite3]") == std::string::npos)
        continue;
      const ProgramRun r = run_dabrix(args, folder_);
      EXPECT_EQ(r.exit_code, kExitSourceFailed) << r.messages;
      EXPECT_NE(r.messages.find(source.says), std::string::npos) << r.messages;
      EXPECT_NE(r.messages.find(db.string()), std::string::npos) << r.messages;
      EXPECT_EQ(r.output, "");
      EXPECT_FALSE(fs::exists(out));
    }
  }
  // The whole database reads as one.
  const ProgramRun r = run_dabrix({sqlite_connection(whole), "/T"}, folder_);
  EXPECT_EQ(r.exit_code, kExitDone) << r.messages;
  EXPECT_EQ(r.output, "Lines\n");
}

// /T without /O whose list cannot be written (a full device, a closed
// stdout, a file-size limit) says so and ends with 2: a caller would
// otherwise take a short list for the whole one.
TEST_F(Batch, ATableListThatCannotBeWrittenSaysSo) {
  std::vector<std::string> tables;
  for (int i = 0; i < 40; ++i) tables.push_back("create table Table_Number_" + std::to_string(i) + "(x)");
  make_sqlite(folder_ / "many.db", tables);
  const std::string source = sqlite_connection(folder_ / "many.db");
  struct Case {
    const char* what;
    std::optional<fs::path> standard_output;
    std::vector<std::string> as;
    const char* says;
  } const cases[] = {
      {"a full device", fs::path("/dev/full"), {}, "No space left on device"},
      {"closed", fs::path(), {}, "Bad file descriptor"},
      {"a file-size limit", std::nullopt, {"/usr/bin/prlimit", "--fsize=400", "--"}, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun r = run_dabrix({source, "/T"}, folder_, c.as, c.standard_output);
    EXPECT_EQ(r.exit_code, kExitOutputFailed) << r.messages;
    EXPECT_NE(r.messages.find("the table list could not be written to the standard output"), std::string::npos)
        << r.messages;
    EXPECT_NE(r.messages.find(c.says), std::string::npos) << r.messages;
  }
}

// An export into a folder other users may write (sticky, as /tmp) where the
// second account put a link to the user's file under the output's name:
// the link is not followed, the run fails, and the user's file keeps its
// bytes and mode.
TEST_F(Batch, AnOutputLinkAnotherUserPlantedIsNotFollowed) {
  if (const std::string why = platform_test::other_user_missing(); !why.empty()) GTEST_SKIP() << why;
  const fs::path shared = folder_ / "shared", precious = folder_ / "precious.txt";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  write_file(precious, "precious\n");
  ASSERT_EQ(::chmod(precious.c_str(), 0640), 0);
  ASSERT_TRUE(platform_test::as_other_user("ln -s " + precious.string() + " " + (shared / "out.txt").string()));
  const ProgramRun r =
      run_dabrix({sqlite_connection(db_), out_switch(shared / "out.txt"), "/S='select * from [Items]'"}, folder_);
  EXPECT_EQ(r.exit_code, kExitOutputFailed) << r.messages;
  EXPECT_NE(r.messages.find("not followed"), std::string::npos) << r.messages;
  EXPECT_EQ(read_file(precious), "precious\n");
  struct stat st {};
  ASSERT_EQ(::stat(precious.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(fs::is_symlink(shared / "out.txt"));
}

// In a folder others may write (sticky, as /tmp) the second account made
// the output file, 0600: an export written into it (or given its owner)
// would be theirs, unreadable to the user. Both exports, of a query and of
// the table list, are refused, naming the file and its owner, and the
// file stays theirs as it was.
TEST_F(Batch, AnotherUsersOutputFileInAStickyFolderIsRefused) {
  if (const std::string why = platform_test::other_user_missing(); !why.empty()) GTEST_SKIP() << why;
  const fs::path shared = folder_ / "shared", theirs = shared / "v1.txt";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(folder_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_TRUE(platform_test::as_other_user("printf theirs > " + theirs.string() + " && chmod 0600 " + theirs.string()));
  struct stat before {};
  ASSERT_EQ(::stat(theirs.c_str(), &before), 0);
  for (const std::string& what : {std::string("/S='select * from [Items]'"), std::string("/T")}) {
    const ProgramRun r = run_dabrix({sqlite_connection(db_), what, out_switch(theirs)}, folder_);
    EXPECT_EQ(r.exit_code, kExitOutputFailed) << what;
    EXPECT_NE(r.messages.find(theirs.string() + ": a file of another user (nobody)"), std::string::npos) << r.messages;
    struct stat after {};
    ASSERT_EQ(::stat(theirs.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(read_file(theirs), "theirs");
  }
}

TEST_F(Batch, FailedRunKeepsAnEarlierOutputUntouched) {
  const fs::path out = folder_ / "out.txt";
  write_file(out, "good earlier export\r\n");
  const ProgramRun r = run_dabrix({sqlite_connection(db_), out_switch(out), "/S='select * from [Gone]'"}, folder_);
  EXPECT_EQ(r.exit_code, kExitSourceFailed);
  EXPECT_EQ(read_file(out), "good earlier export\r\n");
  // Nor does a failed run leave a temporary file behind.
  int files = 0;
  for (const auto& e : fs::directory_iterator(folder_)) files += e.path().filename().string().find("out.txt") == 0;
  EXPECT_EQ(files, 1);
}

// An Access file cut short is damaged, whether the driver says so on its
// error stream (a page the table's map names is missing) or reads the
// rest of a page as empty rows: status 1 with the reason, and the earlier
// export stays. A file cut after the table's pages still exports it whole.
TEST_F(Batch, DamagedAccessFileFailsAndKeepsTheEarlierOutput) {
  const fs::path whole = folder_ / "whole.mdb";
  const auto made = platform::start_process(
      {"/usr/bin/python3", std::string(DABRIX_TESTS_DIR) + "/make_mdb.py", whole.string()}, true);
  ASSERT_TRUE(made.started && made.exit_code == 0) << made.error;
  const std::string bytes = read_file(whole);
  const std::string earlier = "good earlier export\r\n";
  const struct {
    std::size_t length;
    int status;
    const char* said;
  } cases[] = {{10240, kExitSourceFailed, "page 5"}, {11000, kExitSourceFailed, "ends inside a page"},
               {12288, kExitDone, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const fs::path cut = folder_ / "cut.mdb", out = folder_ / "out.csv";
    write_file(cut, bytes.substr(0, c.length));
    write_file(out, earlier);
    const ProgramRun r =
        run_dabrix({cut.string(), "/C", "/R", out_switch(out), "/S='select * from [Fruit]'"}, folder_);
    EXPECT_EQ(r.exit_code, c.status) << r.messages;
    if (c.status == kExitDone) {
      EXPECT_EQ(read_file(out).substr(0, 29), "Name,Price,Qty,Paid,Cost,Day\r");
      EXPECT_NE(read_file(out).find("Plum"), std::string::npos);
      continue;
    }
    EXPECT_NE(r.messages.find("is damaged"), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find(c.said), std::string::npos) << r.messages;
    EXPECT_EQ(read_file(out), earlier);
  }
}

// An output that names the source itself, or a link to it, is refused: the
// export would take the place of the database or workbook it reads.
TEST_F(Batch, OutputNamingTheSourceKeepsTheSource) {
  const fs::path book = folder_ / "book.xls";
  make_xls(book, "s = book.add_sheet('S')\ns.write(0, 0, 'Name')\ns.write(1, 0, 'x')\n");
  fs::create_symlink(book, folder_ / "link.xls");
  const std::string book_bytes = read_file(book), db_bytes = read_file(db_);
  const std::vector<std::string> runs[] = {
      {book.string(), out_switch(book), "/S='select * from [S$]'"},
      {book.string(), out_switch(folder_ / "link.xls"), "/S='select * from [S$]'"},
      {book.string(), "/T", out_switch(book)},
      {sqlite_connection(db_), out_switch(db_), "/S='select * from [Items]'"},
      {sqlite_connection(db_), "/T", out_switch(db_)},
  };
  for (const auto& args : runs) {
    const ProgramRun r = run_dabrix(args, folder_);
    EXPECT_EQ(r.exit_code, kExitOutputFailed) << args[1] << "\n" << r.messages;
    EXPECT_NE(r.messages.find("source"), std::string::npos) << r.messages;
  }
  EXPECT_EQ(read_file(book), book_bytes);
  EXPECT_EQ(read_file(db_), db_bytes);
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.xls"));
}

// The driver manager's data sources for the runs of one test: a file of
// the test's own, no user file; put back as they were afterwards.
class DataSources {
 public:
  DataSources(const fs::path& folder, const std::string& definitions) {
    write_file(folder / "odbc.ini", definitions);
    write_file(folder / "odbcinst.ini", "");
    for (const auto& [name, value] : {std::pair{"ODBCSYSINI", folder.string()},
                                      std::pair{"ODBCINI", (folder / "no-user.ini").string()}}) {
      const char* was = std::getenv(name);
      saved_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
      ::setenv(name, value.c_str(), 1);
    }
  }
  ~DataSources() {
    for (const auto& [name, was] : saved_) {
      if (was) ::setenv(name, was->c_str(), 1);
      else ::unsetenv(name);
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// A source name that is a path on disk is that file, unless a data source
// has that name: a folder, a device or a pipe is refused as what it is, a
// file by what it holds, each with what to name instead, and a workbook
// without its extension is opened as one.
TEST_F(Batch, ASourceNameThatIsOnDiskIsThatFile) {
  const DataSources sources(folder_, std::string("[ShopDSN]\nDriver=") + DABRIX_SQLITE_DRIVER + "\nDatabase=" +
                                         db_.string() + "\n");
  ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
  fs::create_directory(folder_ / "ShopDSN");
  write_file(folder_ / "notes", "not a database\n");
  make_sales_xls(folder_ / "sales");
  const fs::path out = folder_ / "list.txt";
  const std::string what_to_name = "not a file: name an Access database (.mdb), an Excel workbook (.xls) or an ODBC data source.";
  struct Case {
    std::string source;
    int exit_code;
    std::string said;
  } cases[] = {
      {folder_.string(), kExitSourceFailed, "'" + folder_.string() + "' is a folder, " + what_to_name},
      {"/dev/zero", kExitSourceFailed, "'/dev/zero' is a device, pipe or socket, " + what_to_name},
      {"pipe", kExitSourceFailed, "'pipe' is a device, pipe or socket, " + what_to_name},
      {"notes", kExitSourceFailed, "'notes' is a file but neither an Access database nor an Excel workbook, and no "
                                   "ODBC data source has that name"},
      {"shop.db", kExitSourceFailed, "give a connection string naming the file's driver (\"Driver=...;Database=shop.db\")"},
      {"sales", kExitDone, ""},
      {"ShopDSN", kExitDone, ""},
  };
  for (const Case& c : cases) {
    fs::remove(out);
    const ProgramRun r = run_dabrix({c.source, "/T", out_switch(out)}, folder_, {"/usr/bin/env", "-C", folder_.string()});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.source << "\n" << r.messages;
    EXPECT_NE(r.messages.find(c.said), std::string::npos) << r.messages;
    EXPECT_EQ(fs::exists(out), c.exit_code == kExitDone) << c.source;
  }
  EXPECT_EQ(read_file(out), "Items\r\nOrder Lines\r\n");
}

// A data source whose definition names the database file is that file: an
// output naming it is refused as when the connection string names it, and
// a file it names that is not there is not made.
TEST_F(Batch, OutputNamingTheDatabaseOfADataSourceKeepsIt) {
  const fs::path missing = folder_ / "missing.db";
  const DataSources sources(folder_, std::string("[ShopDSN]\nDriver=") + DABRIX_SQLITE_DRIVER + "\nDatabase=" +
                                         db_.string() + "\n[GoneDSN]\nDriver=" + DABRIX_SQLITE_DRIVER +
                                         "\nDatabase=" + missing.string() + "\n");
  fs::create_hard_link(db_, folder_ / "other-name.db");
  const std::string db_bytes = read_file(db_);
  const std::vector<std::string> runs[] = {
      {"ShopDSN", out_switch(db_), "/S='select * from [Items]'"},
      {"DSN=ShopDSN", out_switch(folder_ / "other-name.db"), "/S='select * from [Items]'"},
      {"ShopDSN", "/T", out_switch(db_)},
  };
  for (const auto& args : runs) {
    const ProgramRun r = run_dabrix(args, folder_);
    EXPECT_EQ(r.exit_code, kExitOutputFailed) << args[0] << " " << args[1] << "\n" << r.messages;
    EXPECT_NE(r.messages.find("source"), std::string::npos) << r.messages;
  }
  EXPECT_EQ(read_file(db_), db_bytes);
  EXPECT_EQ(fs::hard_link_count(db_), 2u);

  const ProgramRun ok = run_dabrix({"ShopDSN", out_switch(folder_ / "out.txt"), "/S='select * from [Items]'"}, folder_);
  EXPECT_EQ(ok.exit_code, 0) << ok.messages;
  EXPECT_NE(read_file(folder_ / "out.txt").find("Apple"), std::string::npos);

  const ProgramRun gone = run_dabrix({"GoneDSN", "/T", out_switch(folder_ / "list.txt")}, folder_);
  EXPECT_EQ(gone.exit_code, kExitSourceFailed) << gone.messages;
  EXPECT_NE(gone.messages.find("Could not find file"), std::string::npos) << gone.messages;
  EXPECT_FALSE(fs::exists(missing));
}

// A file-size limit (ulimit -f) the export passes: the run is not killed
// (SIGXFSZ) but fails with status 2 saying why, and the earlier output and
// the folder are as they were; whether the limit is met by the last lines
// or long before the last record is read.
TEST_F(Batch, ExportPastTheFileSizeLimitFailsAndKeepsTheOldOutput) {
  make_sqlite(folder_ / "long.db",
              {"create table Lines(Body text)",
               "insert into Lines with recursive n(i) as (select 1 union all select i + 1 from n where i < 30000)"
               " select printf('%.*c', 100, 'x') from n"});
  const std::pair<fs::path, std::string> cases[] = {
      {db_, "/S='select a.Name from Items a, Items b, Items c, Items d, Items e, Items f, Items g, Items h'"},
      {folder_ / "long.db", "/S='select * from Lines'"},
  };
  const fs::path out = folder_ / "big.txt";
  write_file(out, "earlier\r\n");
  for (const auto& [db, query] : cases) {
    const ProgramRun r = run_dabrix({sqlite_connection(db), out_switch(out), query}, folder_,
                                    {"/usr/bin/prlimit", "--fsize=1000", "--"});
    EXPECT_EQ(r.exit_code, kExitOutputFailed) << r.messages;
    EXPECT_NE(r.messages.find("File too large"), std::string::npos) << r.messages;
    EXPECT_EQ(read_file(out), "earlier\r\n");
    for (const auto& entry : fs::directory_iterator(folder_))
      EXPECT_EQ(entry.path().filename().string().find("scrivane-tmp"), std::string::npos) << entry.path();
  }
}

// A database named by a relative path is the file the driver opens, in the
// current folder: an output naming it is refused, and one that is not
// there is refused rather than made, as by an absolute path. A source that
// names a server names a database on it, not a file.
TEST_F(Batch, RelativeDatabaseIsTheFileInTheCurrentFolder) {
  const std::string driver = std::string("DRIVER=") + DABRIX_SQLITE_DRIVER;
  const DataSources sources(folder_, std::string("[RelDSN]\nDriver=") + DABRIX_SQLITE_DRIVER +
                                         "\nDatabase=shop.db\n[GoneDSN]\nDriver=" + DABRIX_SQLITE_DRIVER +
                                         "\nDatabase=nosuch3.db\n");
  const std::vector<std::string> in_folder = {"/usr/bin/env", "-C", folder_.string()};
  const std::string db_bytes = read_file(db_);
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* said;
  } cases[] = {
      {{driver + ";Database=shop.db", out_switch(db_), "/S='select * from [Items]'"}, kExitOutputFailed, "source"},
      {{driver + ";Database=./shop.db", "/T", out_switch(db_)}, kExitOutputFailed, "source"},
      {{"RelDSN", out_switch(db_), "/S='select * from [Items]'"}, kExitOutputFailed, "source"},
      {{driver + ";Database=nosuch.db", "/T", out_switch(folder_ / "list.txt")}, kExitSourceFailed,
       "Could not find file"},
      {{driver + ";DBQ=nosuch2.db", out_switch(folder_ / "out.txt"), "/S='select * from [Items]'"},
       kExitSourceFailed, "Could not find file"},
      {{"GoneDSN", "/T", out_switch(folder_ / "list.txt")}, kExitSourceFailed, "Could not find file"},
      {{driver + ";Database=shop.db", out_switch(folder_ / "out.txt"), "/S='select * from [Items]'"}, kExitDone,
       ""},
  };
  for (const Case& c : cases) {
    const ProgramRun r = run_dabrix(c.args, folder_, in_folder);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0] << " " << c.args[1] << "\n" << r.messages;
    EXPECT_NE(r.messages.find(c.said), std::string::npos) << r.messages;
  }
  EXPECT_EQ(read_file(db_), db_bytes);
  for (const char* made : {"nosuch.db", "nosuch2.db", "nosuch3.db", "list.txt"})
    EXPECT_FALSE(fs::exists(folder_ / made)) << made;
  EXPECT_NE(read_file(folder_ / "out.txt").find("Apple"), std::string::npos);

  // Database= of a server's source is the server's, whatever is on disk.
  const ProgramRun served =
      run_dabrix({driver + ";Server=127.0.0.1;Database=nosuch4.db", "/T", out_switch(folder_ / "list.txt")},
                 folder_, in_folder);
  EXPECT_EQ(served.messages.find("Could not find file"), std::string::npos) << served.messages;
}

// An output file that was another user's stays theirs when root writes
// it, with its group and mode; one written by a user who may not give it
// its group loses the group's access rather than open it to the user's own
// group.
TEST_F(Batch, AReplacedOutputKeepsItsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  const uid_t nobody = 65534;
  const gid_t nogroup = 65534, users = 100;
  const std::string query = "/S='select * from [Items]'";
  struct stat st {};

  const fs::path theirs = folder_ / "theirs.txt";
  write_file(theirs, "old\r\n");
  ASSERT_EQ(::chown(theirs.c_str(), nobody, nogroup), 0);
  ASSERT_EQ(::chmod(theirs.c_str(), 0640), 0);
  const ProgramRun as_root = run_dabrix({sqlite_connection(db_), query, out_switch(theirs)}, folder_);
  ASSERT_EQ(as_root.exit_code, 0) << as_root.messages;
  EXPECT_NE(read_file(theirs).find("Apple"), std::string::npos);
  ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody);
  EXPECT_EQ(st.st_gid, nogroup);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // The user nobody, in no group but its own, writes its file of group users.
  const fs::path shared = folder_ / "shared.txt";
  write_file(shared, "old\r\n");
  ASSERT_EQ(::chown(shared.c_str(), nobody, users), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0664), 0);
  ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(db_.c_str(), 0644), 0);
  const ProgramRun as_nobody =
      run_dabrix({sqlite_connection(db_), query, out_switch(shared)}, folder_,
                 {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  ASSERT_EQ(as_nobody.exit_code, 0) << as_nobody.messages;
  EXPECT_NE(read_file(shared).find("Apple"), std::string::npos);
  ASSERT_EQ(::stat(shared.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody);
  EXPECT_EQ(st.st_gid, nogroup);
  EXPECT_EQ(st.st_mode & 07777, 0604u) << "the group users had access; nogroup gets none";
}

// A file the user made read-only stays as it is: the export is refused
// rather than put in its place through the writable folder.
TEST_F(Batch, ReadOnlyOutputFileIsKept) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only files";
  const fs::path out = folder_ / "kept.txt";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{sqlite_connection(db_), out_switch(out), "/S='select * from [Items]'"},
        std::vector<std::string>{sqlite_connection(db_), "/T", out_switch(out)}}) {
    write_file(out, "mine\r\n");
    fs::permissions(out, fs::perms::owner_read | fs::perms::group_read);
    const ProgramRun r = run_dabrix(args, folder_);
    EXPECT_EQ(r.exit_code, kExitOutputFailed) << args[1];
    EXPECT_NE(r.messages.find("read-only"), std::string::npos) << r.messages;
    EXPECT_EQ(read_file(out), "mine\r\n");
    EXPECT_EQ(fs::status(out).permissions(), fs::perms::owner_read | fs::perms::group_read);
    fs::permissions(out, fs::perms::owner_all);
  }
}

TEST_F(Batch, ReadOnlyOutputFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const fs::path locked = folder_ / "locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  const ProgramRun r = run_dabrix({sqlite_connection(db_), out_switch(locked / "out.txt"), "/S='select * from [Items]'"},
                           folder_);
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(r.exit_code, kExitOutputFailed);
  EXPECT_FALSE(fs::exists(locked / "out.txt"));
}

// Big5 text, user-defined characters included, reaches the file as it
// went in: Big5 bytes a store keeps in its table names, field names and text,
// sheet cells in the Private Use Area, and names of files on disk in Big5
// (a database, a workbook, an output file).
TEST_F(Batch, Big5ComesBackAsItWent) {
  const std::string big5 = "\xA4\xA4\xA4\xE5\xFA\x40\xFE\xFE\xF9\xF9";  // 中文, two user-defined, ═
  const fs::path db = folder_ / "\xB8\xEA\xAE\xC6.db";  // 資料, named in Big5 bytes
  const std::string table = "\xAA\xED";  // 表
  make_sqlite(db, {"create table " + table + "(\"\xA6\x57\xBA\xD9\" text)",  // 名稱
                   "insert into " + table + " values(cast(x'A4A4A4E5FA40FEFEF9F9' as text))"});
  const fs::path list = folder_ / "list.tmp";
  ProgramRun r = run_dabrix({sqlite_connection(db), "/T", out_switch(list)}, folder_);
  ASSERT_EQ(r.exit_code, kExitDone) << r.messages;
  EXPECT_EQ(read_file(list), table + "\r\n");
  const fs::path out = folder_ / "big5.txt";
  r = run_dabrix({sqlite_connection(db), out_switch(out), "/S='select * from [" + table + "]'", "/R"}, folder_);
  ASSERT_EQ(r.exit_code, kExitDone) << r.messages;
  EXPECT_EQ(read_file(out), "\xA6\x57\xBA\xD9\r\n" + big5 + "\r\n");

  // A workbook named in Big5 bytes, written to a file named in Big5 bytes
  // that is already there: those are the files, as the editor names them.
  const fs::path sheet = folder_ / "\xB3\xF8\xAA\xED.xls";  // 報表
  make_xls(folder_ / "sheet.xls", "s = book.add_sheet('S')\ns.write(0, 0, 'Name')\n"
                                  "s.write(1, 0, u'\\ue000\\u4e2d\\uf848')\n");
  fs::rename(folder_ / "sheet.xls", sheet);
  const fs::path named = folder_ / "\xB5\xB2\xAA\x47.txt";  // 結果
  write_file(named, "old\r\n");
  r = run_dabrix({sheet.string(), out_switch(named), "/S='select * from [S$]'"}, folder_);
  ASSERT_EQ(r.exit_code, kExitDone) << r.messages;
  EXPECT_EQ(read_file(named), "\xFA\x40\xA4\xA4\xC8\xFE\r\n");
  EXPECT_FALSE(fs::exists(folder_ / "\xE7\xB5\x90\xE6\x9E\x9C.txt"));  // no second file of another spelling
}

}  // namespace
}  // namespace dabrix::test
