/*
 * Checks how the letter codes of a document act on its layout, first the number reader, then the
 * codes themselves. A test starts from reset_state(), feeds strings to apply_code_letters and
 * looks at where the effect lands: in the CodeState passed in, or in the fixture's document,
 * options and printer settings. Codes applied one after another share those objects, so later
 * expectations in a test depend on the calls before them. Many expectations show a rejected value
 * leaving the earlier one in place.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "code_letters.h"
#include "doc_fixture.h"
#include "printer_settings.h"

namespace prentis {
namespace {

using testing::DocFixture;

// The reader takes a whole run of digits and minus signs, then converts the front of it. "3-4"
// therefore gives 3 but moves past all three characters, and "--5" gives 0 and also ends at 3.
// With no such character at the start the value is -1 and the position stays put, which tells "no
// number" from a real 0. Eleven nines are held to 999999999, yet all eleven are passed over.
TEST(ReadCodeNumber, DigitsAndMinusSigns) {
  struct C {
    const char* text;
    std::size_t start;
    int value;
    std::size_t next;
  };
  for (C c : {C{"12x", 0, 12, 2}, C{"W-5;", 1, -5, 3}, C{"-", 0, 0, 1}, C{"3-4", 0, 3, 3},
              C{"x", 0, -1, 0}, C{"--5", 0, 0, 3}, C{"", 0, -1, 0}, C{"99999999999", 0, 999999999, 11}}) {
    const CodeNumber n = read_code_number(c.text, c.start);
    EXPECT_EQ(n.value, c.value) << c.text;
    EXPECT_EQ(n.next, c.next) << c.text;
  }
}

using Change = std::function<void(CodeState&)>;
// The change is written as an edit of a reset state, so a case names just the fields that should
// differ, and a stray change to another compared field fails it too.
struct CodeLetterCase {
  std::vector<std::string> codes;  // code tokens applied in order
  Change change;                   // what they change in a reset state
};

class CodeLetters : public DocFixture {};

TEST_F(CodeLetters, CodesChangeTheState) {
  // Expected both for codes that are refused, such as W256, and for codes that end where they
  // began, such as W2T30 followed by I.
  const Change none = [](CodeState&) {};
  // Neighbouring rows mark the limits: T255 is taken and T256 is not. A bare L or S stores -1, the
  // same value read_code_number gives for no number. Some codes undo others: T30 clears the size
  // set by TX48, and L8 puts lc_value back to 255. In a position group "#" means relative, so
  // 100;200 followed by #10;#-20 ends at 110;180. PP scales its numbers by 0.18, turning 1000;500
  // into 180;90.
  const std::vector<CodeLetterCase> cases = {
      {{"W2"}, [](CodeState& s) { s.h_magnify = 2; }},
      {{"W0"}, none},
      {{"W256"}, none},
      {{"w3z4"}, [](CodeState& s) { s.h_magnify = 3; s.v_magnify = 4; }},
      {{"GB3"}, [](CodeState& s) { s.v_align = 3; s.shading = 3; }},
      {{"GT2"}, [](CodeState& s) { s.v_align = 1; }},
      {{"GM"}, [](CodeState& s) { s.v_align = 2; }},
      {{"G1"}, [](CodeState& s) { s.symbol_join = 1; }},
      {{"G3"}, none},
      {{"LC5"}, [](CodeState& s) { s.lc_value = 5; }},
      {{"L"}, [](CodeState& s) { s.line_gap = -1; }},
      {{"LC5", "L8"}, [](CodeState& s) { s.line_gap = 8; s.lc_value = 255; }},
      {{"L300"}, none},
      {{"T256"}, none},
      {{"T255"}, [](CodeState& s) { s.char_size = 255; }},
      {{"TX48TY24"}, [](CodeState& s) { s.size_x = 48; s.size_y = 24; }},
      {{"TX48", "T30"}, [](CodeState& s) { s.char_size = 30; }},
      {{"TX15"}, none},
      {{"U2", "U4", "U1"}, [](CodeState& s) { s.line_flags = 2; }},
      {{"U2", "U4", "U6", "U3"}, [](CodeState& s) { s.line_flags = 1; }},
      {{"U2U6U5"}, [](CodeState& s) { s.line_flags = 1; }},
      {{"U8", "U9", "U7"}, none},
      {{"U9U2", "U0"}, [](CodeState& s) { s.line_flags = 1; }},
      {{"OT2", "O4"}, [](CodeState& s) { s.text_colour = 4; s.line_colour = 4; s.symbol_colour = 2; }},
      {{"OL3OB14"}, [](CodeState& s) { s.line_colour = 3; s.back_colour = 14; }},
      {{"O16"}, none},
      {{"W2ABC"}, [](CodeState& s) { s.h_magnify = 2; s.ascii_font = 'C'; }},
      {{"Wb"}, none},
      {{"S"}, [](CodeState& s) { s.weight = -1; }},
      {{"S2"}, [](CodeState& s) { s.weight = 2; }},
      {{"B3", "R2"}, [](CodeState& s) { s.reverse = 2; }},
      {{"B7"}, none},
      {{"D4"}, [](CodeState& s) { s.density = 4; }},
      {{"D8"}, none},
      {{"FB"}, [](CodeState& s) { s.font_letter = 'B'; }},
      {{"fk"}, [](CodeState& s) { s.font_letter = 'K'; }},
      {{"F1W2"}, [](CodeState& s) { s.h_magnify = 2; }},
      {{"VC"}, [](CodeState& s) { s.direction = 'V'; s.ascii_font = 'C'; }},
      {{"V", "HE"}, none},
      {{"X20"}, [](CodeState& s) { s.char_gap = 20; }},
      {{"X-3"}, none},
      {{"A5K3NY9M"}, none},
      {{"\xA4\xA4W2"}, [](CodeState& s) { s.h_magnify = 2; }},
      {{"W2T30", "I"}, none},
      {{"[J1]"}, [](CodeState& s) { s.justify = 1; }},
      {{"[jm]"}, [](CodeState& s) { s.justify = 1; }},
      {{"{JR}"}, [](CodeState& s) { s.justify = 2; }},
      {{"[J2]", "[Jx]"}, none},
      {{"[J1"}, none},
      {{"[!\xA6\xDB\xB0\xCA;x]W2"}, [](CodeState& s) { s.h_magnify = 2; }},
      {{"[CF;My Face]"}, [](CodeState& s) { s.font_letter = kChineseFaceLetter; s.face_name = "My Face"; }},
      {{"[EF;Courier]"}, [](CodeState& s) { s.font_letter = kEnglishFaceLetter; s.face_name = "Courier"; }},
      {{"[cF;x]"}, [](CodeState& s) { s.font_letter = kEnglishFaceLetter; s.face_name = "x"; }},
      {{"[CF;" + std::string(40, 'a') + "]"},
       [](CodeState& s) { s.font_letter = kChineseFaceLetter; s.face_name = std::string(31, 'a'); }},
      {{"[R;50;200]"}, [](CodeState& s) { s.scale_x = 50; s.scale_y = 200; }},
      {{"[P;100;200]"}, [](CodeState& s) { s.has_position = 1; s.pos_x = 100; s.pos_y = 200; }},
      {{"[P;100;200]", "[P;#10;#-20]"},
       [](CodeState& s) { s.has_position = 1; s.pos_x = 110; s.pos_y = 180; }},
      {{"[PP;1000;500]"}, [](CodeState& s) { s.has_position = 1; s.pos_x = 180; s.pos_y = 90; }},
      {{"[Q]"}, none},
  };
  for (const auto& c : cases) {
    CodeState state = reset_state();
    CodeState expected = reset_state();
    c.change(expected);
    // The state is fresh for each case, but the document is the fixture's and is shared by the
    // whole table, so what a code does to the document carries into later rows.
    for (const auto& code : c.codes) apply_code_letters(state, code, *doc);
    std::string label;
    for (const auto& code : c.codes) label += "~" + code + ";";
    EXPECT_EQ(state, expected) << label;
  }
}

TEST_F(CodeLetters, ResolutionClassIsSetOncePerDocument) {
  CodeState s = reset_state();
  apply_code_letters(s, "W2P24", *doc);
  EXPECT_EQ(doc->resolution_class, 9);
  EXPECT_EQ(s.h_magnify, 1) << "P resets the state for the new class";
  apply_code_letters(s, "P300", *doc);
  EXPECT_EQ(doc->resolution_class, 9);

  // Lowering the flag lets the next class code through, where P300 above left the class at 9.
  doc->class_set = false;
  apply_code_letters(s, "P60", *doc);
  EXPECT_EQ(doc->resolution_class, 60);
  EXPECT_EQ(s.line_gap, 2);
  EXPECT_EQ(doc->emulated.x, 300);
}

// The lead character and the indent live in the document's state region and the page base in the
// options, so none of them would show up in a CodeState comparison.
TEST_F(CodeLetters, LeadCharacterIndentAndPageNumbers) {
  CodeState s = reset_state();
  apply_code_letters(s, "~#", *doc);
  EXPECT_EQ(doc->state_region->lead, '#');
  apply_code_letters(s, "~A", *doc);
  EXPECT_EQ(doc->state_region->lead, '#') << "a letter never becomes the lead character";
  apply_code_letters(s, "IP", *doc);
  EXPECT_EQ(doc->state_region->lead, '~');
  EXPECT_TRUE(options.page_base_set);
  EXPECT_EQ(options.page_base, 1);
  // With nothing after it, "~" leaves no lead character at all, unlike IP, which puts "~" back.
  apply_code_letters(s, "~", *doc);
  EXPECT_EQ(doc->state_region->lead, '\0');

  apply_code_letters(s, "Q4", *doc);
  EXPECT_EQ(doc->state_region->indent, 4);
  // Neither 260 nor 0 is accepted as an indent, and both keep the 4 set before instead of clearing
  // it.
  apply_code_letters(s, "Q260", *doc);
  EXPECT_EQ(doc->state_region->indent, 4);
  apply_code_letters(s, "Q0", *doc);
  EXPECT_EQ(doc->state_region->indent, 4);
}

TEST_F(CodeLetters, PageSetupCodesChangeThePrinterAndMeasureAgain) {
  CodeState s = reset_state();
  // A reference to the live record, so each check below sees what the code just wrote.
  DevMode& m = *settings.devmode();
  // The count is taken as a difference because measurements made before this point are not of
  // interest.
  const int before = source.measures;

  apply_code_letters(s, "J7", *doc);
  EXPECT_EQ(m.dmOrientation, DMORIENT_LANDSCAPE);
  // Shows that the document's own metrics were refreshed, not just the orientation field in the
  // settings.
  EXPECT_GT(doc->metrics().physical_width, doc->metrics().physical_height);
  apply_code_letters(s, "PP", *doc);
  EXPECT_EQ(m.dmOrientation, DMORIENT_PORTRAIT);
  apply_code_letters(s, "PL", *doc);
  EXPECT_EQ(m.dmOrientation, DMORIENT_LANDSCAPE);

  apply_code_letters(s, "PA3", *doc);
  EXPECT_EQ(m.dmPaperSize, DMPAPER_A3);
  apply_code_letters(s, "PBxW2", *doc);
  EXPECT_EQ(m.dmPaperSize, DMPAPER_B4);
  EXPECT_EQ(s.h_magnify, 2) << "PB consumes one more character, then reading goes on";
  apply_code_letters(s, "PA5", *doc);
  EXPECT_EQ(m.dmPaperSize, DMPAPER_B4);
  // The total matches one measurement per call, including the PA5 call that leaves the paper at
  // B4.
  EXPECT_EQ(source.measures - before, 6);
}

TEST_F(CodeLetters, PaperGroups) {
  struct C {
    const char* group;
    int paper;
    int length;
    int width;
  };
  for (C c : {C{"[?2]", DMPAPER_A4, 0, 0}, C{"[?91]", DMPAPER_B4, 0, 0}, C{"[?5]", 39, 0, 0},
              C{"[?100;11000;8500]", DMPAPER_USER, 2794, 2159}, C{"[??70]", 70, 0, 0},
              C{"[??256;1000;2000]", DMPAPER_USER, 254, 508}, C{"{??8;5500;8500}", DMPAPER_A3, 0, 0}}) {
    DevMode& m = *settings.devmode();
    // Clearing the record each round means the DM_PAPERSIZE bit and the sizes can come only from
    // this group. It also wipes the device name, which is why that is put back.
    m = DevMode{};
    m.dmDeviceName = "Laser";
    CodeState s = reset_state();
    apply_code_letters(s, c.group, *doc);
    EXPECT_EQ(m.dmPaperSize, c.paper) << c.group;
    EXPECT_EQ(m.dmPaperLength, c.length) << c.group;
    EXPECT_EQ(m.dmPaperWidth, c.width) << c.group;
    EXPECT_TRUE(m.dmFields & DM_PAPERSIZE) << c.group;
  }
  // A copy of the whole record, so the comparison also catches a changed size or field flag.
  DevMode before = *settings.devmode();
  CodeState s = reset_state();
  apply_code_letters(s, "[?42]", *doc);
  EXPECT_EQ(*settings.devmode(), before) << "an unknown paper code changes nothing";
}

// Margins are given in thousandths of an inch from the paper's edge, while the body's rectangle is
// in dots from the printable area, so the 0.25 inch border is taken off first: the top is (1.5 -
// 0.25) x 300 = 375. A margin smaller than the border is ignored and the former one stays.
TEST_F(CodeLetters, MarginsMoveTheBodyAboveTheUnprintableBorder) {
  CodeState s = reset_state();
  apply_code_letters(s, "[ML;1000][MT;1500]", *doc);
  EXPECT_FLOAT_EQ(doc->margin_left, 1.0f);
  EXPECT_EQ(doc->templates[0]->rect.left, 225);  // (1 - 0.25) x 300
  EXPECT_EQ(doc->templates[0]->rect.top, 375);
  apply_code_letters(s, "[ML;100]", *doc);  // inside the unprintable border
  EXPECT_FLOAT_EQ(doc->margin_left, 1.0f);
  apply_code_letters(s, "[mr;2000]", *doc);
  // The right edge is counted back from the printable width: (2 - 0.25) x 300 = 525 dots. The
  // lower-case group name works as well.
  EXPECT_EQ(doc->templates[0]->rect.right,
            static_cast<int>(doc->metrics().printable_width * 300) - 525);
}

TEST_F(CodeLetters, HeaderFooterCopiesBinAndPrinterGroups) {
  CodeState s = reset_state();
  apply_code_letters(s, "[UT;Title][DF;/no/such/file][DX]", *doc);
  // The body is template 0, and the three groups append theirs in the order they were read, DX
  // included although its content is empty.
  ASSERT_EQ(doc->templates.size(), 4u);
  EXPECT_EQ(doc->templates[1]->type, RegionType::Header);
  EXPECT_EQ(doc->templates[1]->content, "Title");
  EXPECT_EQ(doc->templates[2]->content_kind, 1);
  EXPECT_EQ(doc->templates[3]->content, "");

  apply_code_letters(s, "[C3]", *doc);
  EXPECT_EQ(options.copies, 3);
  EXPECT_TRUE(options.copies_set);

  // The bin is found by its name, with the quotes left out, and stored as its number. A name that
  // matches no bin keeps the former choice.
  apply_code_letters(s, "[SOURCE;'Tray 2']", *doc);
  EXPECT_EQ(settings.devmode()->dmDefaultSource, 258);
  apply_code_letters(s, "[SOURCE;Nowhere]", *doc);
  EXPECT_EQ(settings.devmode()->dmDefaultSource, 258);

  // Changing the printer reaches further than the name: the document takes on the new resolution
  // and the settings the new paper size.
  apply_code_letters(s, "[Z  Other]", *doc);
  EXPECT_EQ(options.printer_name, "Other");
  EXPECT_EQ(settings.printer_name(), "Other");
  EXPECT_EQ(doc->dpi_x, 600);
  EXPECT_EQ(settings.current_paper_size(), DMPAPER_LETTER);

  // This has to come last, because a printer that cannot be opened leaves the settings without a
  // record for other groups to change.
  apply_code_letters(s, "[Z  Missing]", *doc);
  EXPECT_FALSE(settings.has_settings());
  EXPECT_NE(error_text.find("OpenPrinter() error"), std::string::npos);
}

}  // namespace
}  // namespace prentis
