#include <gtest/gtest.h>

#include "export/core/command_line.h"

namespace dabrix {
namespace {

struct Case {
  const char* line;
  const char* input;
  const char* output;
  const char* query;
  bool batch, comma, names, list;
};

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, Parses) {
  const Case& c = GetParam();
  const DabrixSettings s = ParseDabrixCommandLine(c.line);
  EXPECT_EQ(s.input_path, c.input);
  EXPECT_EQ(s.output_path, c.output);
  EXPECT_EQ(s.query, c.query);
  EXPECT_EQ(s.batch, c.batch);
  EXPECT_EQ(s.comma, c.comma);
  EXPECT_EQ(s.field_name_line, c.names);
  EXPECT_EQ(s.table_list_mode, c.list);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLine,
    testing::Values(
        Case{"", "", "", "", false, false, false, false},
        // The editor's two calls.
        Case{"/data/x.mdb /T /O='/tmp/u/dabrix.tmp'", "/data/x.mdb", "/tmp/u/dabrix.tmp", "", true, false, false, true},
        Case{"/data/x.mdb /O='/d/out.txt' /S='select * from [Orders]' /C /R", "/data/x.mdb", "/d/out.txt",
             "select * from [Orders]", true, true, true, false},
        // Either case; blanks before the first switch are dropped, blanks
        // inside the input kept.
        Case{"  /home/me/My Data/x.mdb   /t /c /r", "/home/me/My Data/x.mdb", "", "", false, true, true, true},
        // Without its quotes a value is ignored and batch mode stays off.
        Case{"x.mdb /O=/out.txt", "x.mdb", "", "", false, false, false, false},
        Case{"x.mdb /O='/out.txt", "x.mdb", "", "", false, false, false, false},
        // A "/" or a quote inside a value does not end it.
        Case{"x.xls /O='a.txt' /S='select * from [a/b$]'", "x.xls", "a.txt", "select * from [a/b$]", true, false,
             false, false},
        Case{"x.xls /S='select * from [O'Brien$]' /O='a.txt'", "x.xls", "a.txt", "select * from [O'Brien$]", true,
             false, false, false},
        Case{"db /S='select a from t where b = 'x' and c = 'y'' /O='o'", "db", "o",
             "select a from t where b = 'x' and c = 'y'", true, false, false, false},
        // Only the first letter of a switch word counts: /Tables is /T,
        // /Comma is /C; words of other letters and paths are text.
        Case{"/tmp/t/x.mdb /Tables /O='o'", "/tmp/t/x.mdb", "o", "", true, false, false, true},
        Case{"x.mdb /Comma /rows", "x.mdb", "", "", false, true, true, false},
        Case{"/home/x.mdb /help /c", "/home/x.mdb /help", "", "", false, true, false, false},
        Case{"/srv/t.mdb /Output='o.txt'", "/srv/t.mdb", "o.txt", "", true, false, false, false},
        // A switch with no input before it.
        Case{"/O='/out.txt'", "", "/out.txt", "", true, false, false, false},
        // Long values are kept whole.
        Case{"db /S='select * from [" "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
             "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
             "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa]'",
             "db", "",
             "select * from [" "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
             "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
             "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa]",
             false, false, false, false}));

TEST(CommandLine, ArgumentsJoinIntoOneLine) {
  const DabrixSettings s = ParseDabrixCommandLine(
      join_arguments({"/srv/My Data/a.xls", "/O='/tmp/out put.txt'", "/S='select * from [Sheet 1$]'", "/C"}));
  EXPECT_EQ(s.input_path, "/srv/My Data/a.xls");
  EXPECT_EQ(s.output_path, "/tmp/out put.txt");
  EXPECT_EQ(s.query, "select * from [Sheet 1$]");
  EXPECT_TRUE(s.comma);
}

}  // namespace
}  // namespace dabrix
