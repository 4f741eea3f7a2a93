// The page-format header: which codes a setting gives, in which order, and
// what building it does to a document (its own header, PROGRAM numbering,
// the automatic title).
#include <map>

#include "editor/print/page_header.h"
#include "editor/print/print_settings.h"
#include "editor/print/tests/print_fixture.h"

namespace {

using namespace print_testing;

// A setting given as path -> value (UTF-8).
SettingLookup lookup(const std::map<std::string, std::string>& values) {
  std::map<std::string, std::string> big5;
  for (const auto& [k, v] : values) big5[b5(k)] = b5(v);
  return [big5](std::string_view path) -> std::optional<std::string> {
    const auto it = big5.find(std::string(path));
    if (it == big5.end()) return std::nullopt;
    return it->second;
  };
}

TEST(PageHeader, CodesOfASetting) {
  FrameCatalog frames;
  frames.has_total = true;
  frames.picture_folder = "/opt/s/outbox";
  frames.frames = {{"frame1.wmf", b5("細線框")}, {"frame2.wmf", b5("雙線框")}};
  const struct {
    std::map<std::string, std::string> setting;
    std::string header;
  } cases[] = {
      {{{"方向", "VV"}, {"比例", "75% 240DPI"}, {"邊界/上", "2.54"}, {"邊界/下", "2.54"}, {"邊界/左", "2.54"},
        {"邊界/右", "2.54"}, {"預設字型/字型", "標楷體"}},
       "~P240;~J6H;~[MT;1000];~[MD;1000];~[ML;1000];~[MR;1000];~[CF;標楷體];~{!格式;WORD};"},
      {{{"紙張/代碼", "256"}, {"紙張/名稱", "中一刀"}, {"方向", "HH"}, {"比例", "175%"}},
       "~{??256;5500;8500};~P102;~J7V;~{!格式;WORD};"},
      {{{"紙張/代碼", "256"}, {"紙張/名稱", "支票"}, {"比例", "25% 720DPI"}}, "~{??256;3346;6898};~P720;~{!格式;WORD};"},
      // A custom size is kept to 0.01 cm: 27.94 x 21.59 cm is 11 x 8.5 inches.
      {{{"紙張/代碼", "256"}, {"紙張/名稱", "自訂"}, {"紙張/高", "27.94"}, {"紙張/寬", "21.59"}},
       "~{??256;11000;8500};~{!格式;WORD};"},
      {{{"紙張/代碼", "9"}, {"紙匣", "manual"}, {"格式", "dos"}}, "~{??9};~{SOURCE;manual};~{!格式;DOS};"},
      // Absent values write no code, and never "NULL"; a 0% scale is refused.
      {{{"紙張/代碼", "256"}, {"紙張/名稱", "自訂"}, {"比例", "0% 0DPI"}, {"自動標題", "OFF"}}, "~{!格式;WORD};"},
      {{{"自動標題", "標楷體"}, {"預設字型/字型大小", "T24"}, {"預設字型/行距", "6"}, {"預設字型/字距", "12"}},
       "~T24;~L6;~X12;~{!自動標題;標楷體};~{!格式;WORD};"},
      {{{"簡易頁碼/USE", "ON"}, {"簡易頁碼/位置", "下中"}, {"簡易頁碼/大小", "T16"}, {"簡易頁碼/前接", "第"},
        {"簡易頁碼/樣式", "一二三"}, {"簡易頁碼/後接", "頁"}, {"頁框", "雙線框"}},
       "~{DT;~[JM];~T16;~[CF;細明體];第~[FPAGE2];頁~[G;/opt/s/outbox/frame2.wmf;300;300;300;300;-1];};~{!格式;WORD};"},
      {{{"頁框", "細線框"}}, "~{UT;~[G;/opt/s/outbox/frame1.wmf;300;300;300;300;-1];};~{!格式;WORD};"},
      {{{"頁框", "無"}, {"簡易頁碼/USE", "ON"}, {"簡易頁碼/位置", "中間"}}, "~{!格式;WORD};"},
      // PROGRAM: neither the page-number group nor the title note.
      {{{"格式", "PROGRAM"}, {"頁框", "細線框"}, {"自動標題", "標楷體"}}, "~{!格式;PROGRAM};"},
  };
  for (const auto& c : cases) {
    const PageHeaderPlan plan = plan_page_header(lookup(c.setting), frames);
    EXPECT_EQ(plan.header, b5(c.header)) << c.header;
  }
}

TEST(PageHeader, CentimetresToThousandthsOfAnInch) {
  EXPECT_EQ(centimetres_to_thousandths("2.54"), 1000);
  EXPECT_EQ(centimetres_to_thousandths("2.03"), 799);
  EXPECT_EQ(centimetres_to_thousandths(" 0 "), 0);
  EXPECT_EQ(centimetres_to_thousandths("21.59"), 8500);
  EXPECT_FALSE(centimetres_to_thousandths("NULL"));
  EXPECT_FALSE(centimetres_to_thousandths("-1"));
  EXPECT_FALSE(centimetres_to_thousandths("2cm"));
}

class BuildHeader : public PrintTest {};

TEST_F(BuildHeader, FirstLineOfTheDocument) {
  print_setting = b5("系統預設");
  Document* doc = open_document_lines("t.txt", {"one", "two"});
  ASSERT_EQ(build_page_header(*doc, false), 0);
  std::vector<std::string> lines = document_text(doc);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], b5("~{??9};~P180;~J6H;~[MT;1000];~[MD;1000];~[ML;799];~[MR;799];~[CF;細明體];~T30;~L16;~X0;"
                         "~{SOURCE;DEFAULT};~{!格式;WORD}"))
      << "the final \";\" is cut";
  // A document that has its own header keeps it when printed, and the
  // setup's "設定跟隨文件" replaces it.
  doc = open_document_lines("own.txt", {"~{??1};~J7H", "text"});
  ASSERT_EQ(build_page_header(*doc, false), 0);
  EXPECT_EQ(document_text(doc)[0], "~{??1};~J7H");
  ASSERT_EQ(build_page_header(*doc, true), 0);
  lines = document_text(doc);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 8), "~{??9};~");
}

TEST_F(BuildHeader, ProgramFormatNumbersLinesAndChangesTheLeadCharacter) {
  std::vector<std::string> source;
  for (int i = 1; i <= 250; ++i) source.push_back(i == 7 ? "x = ~y;" : "line " + std::to_string(i));
  Document* doc = open_document_lines("prog.c", source);
  std::string header = "~{!x};";
  number_program_lines(*doc, 0, true, header);
  const std::vector<std::string> lines = document_text(doc);
  EXPECT_EQ(lines[0], "001:  line 1");
  EXPECT_EQ(lines[6], "007:  x = ~y;");
  EXPECT_EQ(lines[249], "250:  line 250");
  // Width 84 less 37 less a name length of 0: 47 blanks before "Page".
  EXPECT_EQ(header, "~{!x};~{UT;~[JM];~T22;~U2; ~[FNAMEL];  Date:~[FDATE;yyyy/MM/dd];  Time:~[FTIME;hh:mm:ss];" +
                        std::string(47, ' ') + "Page ~[FPAGE0]; ~U1;};~~`;");
  // A grave accent in the text: the caret becomes the lead character.
  doc = open_document_lines("b.c", {"a`b ~c"});
  header.clear();
  reserved_name_length = 200;  // longer than the title line: still one blank
  number_program_lines(*doc, 0, false, header);
  reserved_name_length = 0;
  EXPECT_NE(header.find("]; Page"), std::string::npos);
  EXPECT_EQ(header.substr(header.size() - 4), "~~^;");
}

TEST_F(BuildHeader, AutomaticTitle) {
  Document* doc = open_document_lines("t.txt", {"", "  Title  ", " second ", "", "body", ""});
  mark_auto_title(*doc, 0, b5("標楷體"), b5("細明體"), "T24");
  const std::vector<std::string> lines = document_text(doc);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], b5("~[JM][CF;標楷體]T48;Title"));
  EXPECT_EQ(lines[2], "second");
  EXPECT_EQ(lines[3], b5("~[JL][CF;細明體]T24;"));
  EXPECT_EQ(lines[4], "body");
}

TEST_F(BuildHeader, TheSeedRoundTripsThroughTheXmlEngine) {
  const std::string seed = read(work_ / "program" / "printer.xml");
  ASSERT_FALSE(seed.empty());
  EXPECT_EQ(load_print_settings_list(), std::vector<std::string>{b5("系統預設")});
  EXPECT_EQ(print_setting, b5("系統預設"));
  ASSERT_TRUE(save_printer_xml());
  EXPECT_EQ(read(printer_xml()), seed);
  EXPECT_EQ(read(work_ / "program" / "printer.xml"), seed) << "the shipped file is never written";
}

}  // namespace
