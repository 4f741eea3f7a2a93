// The print setup: a setting read into the form and written back to
// printer.xml, reaching the next print; a document's header read back into
// the form; the form written into the document.
#include "editor/print/page_header.h"
#include "editor/print/print_settings.h"
#include "editor/print/print_setup.h"
#include "editor/print/tests/print_fixture.h"

namespace {

using namespace print_testing;

// Each test starts with a one-line document open, the print dialog command already run and a fresh
// form of its own. The base SetUp goes first, since the other two steps work on what it prepares.
class Setup : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    open_document_lines("t.txt", {"x"});
    EXPECT_EQ(run("[printdialog]"), 0);
  }
  PrintSetupForm form;
};

TEST_F(Setup, TheSeedOpensAsASystemPaper) {
  load_print_setup(form, "Laser on usb://laser");
  EXPECT_EQ(form.paper, PrintSetupForm::SYSTEM);
  EXPECT_FALSE(form.fanfold) << "no continuous paper: the own sizes are off";
  // ASSERT and not EXPECT: the index is used right below, and a negative one cast to size_t would
  // read far outside papers.
  ASSERT_GE(form.paper_index, 0);
  EXPECT_EQ(form.papers[static_cast<std::size_t>(form.paper_index)].name, "A4");
  EXPECT_EQ(form.tray, "auto");
  EXPECT_EQ(form.orientation, "VV");
  EXPECT_EQ(form.format, "WORD");
  EXPECT_EQ(form.font, b5("細明體"));
  EXPECT_EQ(form.size, "T30");
  EXPECT_EQ(form.margins[2], "2.03");
  EXPECT_FALSE(form.page_number);
  EXPECT_EQ(form.number_position, b5("下中"));
  EXPECT_EQ(form.scale, "100% 180DPI");
  EXPECT_FALSE(form.auto_title);
  EXPECT_EQ(form.frame, b5("無"));
  EXPECT_EQ(form.frames.frames.size(), 4u);
}

// Follows one change the whole way: from the form into printer.xml, from there into a second form,
// and at last into the codes at the head of the print. Settings are kept by printer name, so the
// save, the load and the print must all mean the same printer.
TEST_F(Setup, AChangeReachesPrinterXmlAndTheNextPrint) {
  load_print_setup(form, "Dot on parallel:/dev/lp0");
  EXPECT_TRUE(form.fanfold);
  form.paper = PrintSetupForm::CUSTOM;
  form.width = "21.59";
  form.height = "13.97";
  // In the print below "HH" comes out as ~J7V, and the scale "50% 360DPI" as ~P360.
  form.orientation = "HH";
  form.scale = "50% 360DPI";
  form.page_number = true;
  form.number_position = b5("上左");
  form.number_before = b5("第");
  form.frame = b5("雙線框");
  form.auto_title = true;
  form.title_font = b5("標楷體");
  ASSERT_TRUE(save_print_setup(form, "Dot on parallel:/dev/lp0"));
  const std::string xml = read(printer_xml());
  EXPECT_NE(xml.find(b5("<紙張 寬=\"21.59\" 高=\"13.97\">")), std::string::npos);
  EXPECT_NE(xml.find(b5("<名稱>自訂</名稱>")), std::string::npos);
  EXPECT_NE(xml.find(b5("<代碼>256</代碼>")), std::string::npos);
  EXPECT_NE(xml.find(b5("<方向>HH</方向>")), std::string::npos);
  EXPECT_NE(xml.find(b5("<印表機>Dot on parallel:/dev/lp0</印表機>")), std::string::npos);
  // The file reads back as the same form.
  PrintSetupForm again;
  load_print_setup(again, "Dot on parallel:/dev/lp0");
  EXPECT_EQ(again.paper, PrintSetupForm::CUSTOM);
  EXPECT_EQ(again.width, "21.59");
  EXPECT_EQ(again.height, "13.97");
  EXPECT_EQ(again.number_before, b5("第"));
  EXPECT_TRUE(again.auto_title);
  // The next print carries the new codes, on the printer the dialog chose.
  print_dialog.printer = 1;
  ASSERT_EQ(run("[print]"), 0);
  const std::string copy = read(preview_file());
  // Only the codes before the first ~[MT are compared. The paper code puts height before width, in
  // thousandths of an inch: 13.97 / 2.54 = 5.5 gives 5500 and 21.59 / 2.54 = 8.5 gives 8500. The
  // frame, chosen by name in the form, arrives as the path of its picture file.
  EXPECT_EQ(copy.substr(0, copy.find("~[MT")),
            b5("~{??256;5500;8500};~P360;~J7V;~{UT;~[JL];~T16;~[CF;細明體];第~[FPAGE0];~[G;") +
                (work_ / "program" / "outbox" / "frame2.wmf").string() + ";300;300;300;300;-1];};")
      << "13.97 x 21.59 cm is the half sheet's 5.5 x 8.5 inches, kept to 0.01 cm";
  EXPECT_NE(copy.find(b5("~{!自動標題;標楷體};")), std::string::npos);
  EXPECT_NE(copy.find(b5("\r\n~[JM][CF;標楷體]T60;x\r\n")), std::string::npos) << "the title transform ran";
  EXPECT_EQ(started.back().back(), "/ZN='Dot'");
}

TEST_F(Setup, APaperWithoutANumberGoesByItsSize) {
  load_print_setup(form, "Laser on usb://laser");
  form.paper_index = 2;  // "Postcard": no paper number of its own
  ASSERT_TRUE(save_print_setup(form, "Laser on usb://laser"));
  ASSERT_EQ(run("[print]"), 0);
  // 14.8 / 2.54 is 5.82677 and gives 5826, so thousandths are cut off, not rounded; 10 / 2.54
  // gives 3937. The 19 characters are exactly the paper code.
  EXPECT_EQ(read(preview_file()).substr(0, 19), "~{??256;5826;3937};") << "14.8 x 10 cm";
}

// One form runs through the rows in order, so a row also shows that nothing stays from the one
// before: after ~P240 has set 75%, the unlisted ~P999 must bring back 100% 180DPI.
TEST_F(Setup, ReadingADocumentsHeader) {
  load_print_setup(form, "Dot on parallel:/dev/lp0");
  // In ~J, 7 or 6 gives the first orientation letter, H or V; a V after it makes the second letter
  // H, while an H or nothing makes it V. So ~J7V reads as HH and ~J6V as VH. A size such as
  // 5500;8500 is recognised as a named paper and leaves both fields empty; 1000;2000 is not, and
  // becomes height 2.54 and width 5.08 cm.
  const struct {
    const char* header;
    PrintSetupForm::Paper paper;
    std::string height, width, orientation, scale;
  } cases[] = {
      {"~{??256;5500;8500};", PrintSetupForm::HALF_SHEET, "", "", "VV", "100% 180DPI"},
      {"~{??256;3346;6898};~J7V;", PrintSetupForm::CHEQUE, "", "", "HH", "100% 180DPI"},
      {"~{??256;1000;2000};~J6V;~P240;", PrintSetupForm::CUSTOM, "2.54", "5.08", "VH", "75% 240DPI"},
      {"~{?2};~J6;~P999;", PrintSetupForm::SYSTEM, "", "", "VV", "100% 180DPI"},
      {"~{??39};~J7H;~P102;", PrintSetupForm::SYSTEM, "", "", "HV", "175% 102DPI"},
  };
  for (const auto& c : cases) {
    open_document_lines("h.txt", {c.header, "text"});
    // Cleared for each row, so that the sizes read by the custom row cannot be taken for results
    // of the rows after it.
    form.height.clear();
    form.width.clear();
    ASSERT_TRUE(read_document_page_format(form)) << c.header;
    EXPECT_EQ(form.paper, c.paper) << c.header;
    EXPECT_EQ(form.height, c.height) << c.header;
    EXPECT_EQ(form.width, c.width) << c.header;
    EXPECT_EQ(form.orientation, c.orientation) << c.header;
    EXPECT_EQ(form.scale, c.scale) << c.header;
  }
  EXPECT_EQ(form.papers[static_cast<std::size_t>(form.paper_index)].name, "US Fanfold");
  open_document_lines("h.txt", {"~{?2};", "text"});
  ASSERT_TRUE(read_document_page_format(form));
  EXPECT_EQ(form.papers[static_cast<std::size_t>(form.paper_index)].name, "A4");
  open_document_lines("plain.txt", {"no header"});
  EXPECT_FALSE(read_document_page_format(form));
}

// A printer without continuous paper offers none of the own sizes: a
// header asking for one shows the printer's own paper instead, as a
// setting of one does when the dialog opens.
TEST_F(Setup, AnOwnSizeOnAPrinterWithoutContinuousPaperReadsAsItsPaper) {
  load_print_setup(form, "Laser on usb://laser");
  ASSERT_FALSE(form.fanfold);
  for (const char* header : {"~{??256;1000;2000};", "~{??256;5500;8500};", "~{?100;1000;2000};"}) {
    open_document_lines("h.txt", {header, "text"});
    ASSERT_TRUE(read_document_page_format(form)) << header;
    EXPECT_EQ(form.paper, PrintSetupForm::SYSTEM) << header;
    ASSERT_GE(form.paper_index, 0) << header;
    EXPECT_EQ(form.papers[static_cast<std::size_t>(form.paper_index)].name, "A4") << header;
  }
}

TEST_F(Setup, AHeaderWrittenByTheBuilderReadsBackWhole) {
  load_print_setup(form, "Dot on parallel:/dev/lp0");
  form.page_number = true;
  form.number_position = b5("下右");
  form.number_size = "T20";
  form.number_font = b5("標楷體");
  form.number_before = b5("第");
  form.number_style = b5("壹貳參");
  form.number_after = b5("頁");
  form.frame = b5("粗線框");
  form.tray = "manual";
  form.format = "DOS";
  form.auto_title = true;
  form.title_font = b5("華康新明體");
  // The preset comes before the margin because presets fill in margins too: the other way round
  // the 1.27 would be lost. The T24 and the spacings checked below are what this preset leaves in
  // the form.
  apply_format_preset(form, "DOS");
  form.margins[0] = "1.27";
  Document* doc = open_document_lines("doc.txt", {"~{??1};old header", "body"});
  ASSERT_EQ(write_setup_into_document(form, "Dot on parallel:/dev/lp0"), 0);
  EXPECT_TRUE(current_document->flags & DOC_MODIFIED);
  ASSERT_EQ(document_text(doc).size(), 2u) << "the old header was replaced";
  PrintSetupForm read;
  // A header carries the frame's file, not its name, so the new form needs these lists to get back
  // to a name such as 粗線框.
  read.frames = form.frames;
  read.papers = form.papers;
  ASSERT_TRUE(read_document_page_format(read));
  EXPECT_TRUE(read.page_number);
  EXPECT_EQ(read.number_position, b5("下右"));
  EXPECT_EQ(read.number_size, "T20");
  EXPECT_EQ(read.number_font, b5("標楷體"));
  EXPECT_EQ(read.number_before, b5("第"));
  EXPECT_EQ(read.number_style, b5("壹貳參"));
  EXPECT_EQ(read.number_after, b5("頁"));
  EXPECT_EQ(read.frame, b5("粗線框"));
  EXPECT_EQ(read.margins[0], "1.27");
  EXPECT_EQ(read.margins[1], "0.00");
  EXPECT_EQ(read.size, "T24");
  EXPECT_EQ(read.line_spacing, "6");
  EXPECT_EQ(read.char_spacing, "12");
  EXPECT_EQ(read.tray, "manual");
  EXPECT_TRUE(read.auto_title);
  EXPECT_EQ(read.title_font, b5("華康新明體"));
  EXPECT_EQ(read.format, "DOS");
  // Without a header line, one is inserted.
  doc = open_document_lines("new.txt", {"body"});
  ASSERT_EQ(write_setup_into_document(form, ""), 0);
  EXPECT_EQ(document_text(doc).size(), 2u);
}

TEST_F(Setup, FormatPresets) {
  apply_format_preset(form, "WORD");
  EXPECT_EQ(form.margins[0], "2.54");
  EXPECT_EQ(form.margins[1], "2.54");
  EXPECT_EQ(form.margins[2], "2.03");
  EXPECT_EQ(form.margins[3], "2.03");
  EXPECT_EQ(form.size, "T30");
  // USER sets the format name but leaves the size alone, so the T30 from the WORD preset must
  // survive.
  apply_format_preset(form, "USER");
  EXPECT_EQ(form.size, "T30") << "自訂 has no preset";
  EXPECT_EQ(form.format, "USER");
}

}  // namespace
