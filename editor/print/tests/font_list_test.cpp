// The font list and the print program's font map in prentis.ini.
#include <algorithm>

#include "editor/command/command_table.h"
#include "editor/command/variables.h"
#include "editor/print/font_list.h"
#include "editor/print/tests/print_fixture.h"
#include "platform/process.h"
#include "platform/profile.h"

namespace {

using namespace print_testing;

class Fonts : public PrintTest {
 protected:
  fs::path ini() const { return work_ / "home" / "prentis.ini"; }
  std::string key(const char* k) { return platform::get_profile_string("FONT", k, "?", "prentis.ini"); }
};

TEST_F(Fonts, ANewMapGuessesFacesFromTheHintCharacters) {
  create_print_font_map();
  const std::string logfont = "-33,0,0,0,400,0,0,0,136,3,2,1,49,";
  EXPECT_EQ(key("M"), logfont + b5("細明體")) << "the first Chinese face with 明";
  EXPECT_EQ(key("K"), logfont + b5("標楷體"));
  EXPECT_EQ(key("N"), logfont + b5("華康新明體"));
  EXPECT_EQ(key("A"), logfont + "NULL");
  EXPECT_EQ(key("aa"), logfont + "@NULL");
  EXPECT_EQ(key("mm"), logfont + "@" + b5("細明體"));
  EXPECT_EQ(key("EG"), logfont + b5("細明體"));
  EXPECT_EQ(platform::get_profile_string("Settings", "PreviewPages", "", "prentis.ini"), "2");
  const std::string text = read(ini());
  EXPECT_EQ(text.substr(0, 40), "[Settings]\r\nPreviewPages=2\r\n\r\n[FONT]\r\nA=");
  // An existing file is never overwritten at start-up.
  write(ini(), "[FONT]\r\nM=mine\r\n");
  create_print_font_map();
  EXPECT_EQ(read(ini()), "[FONT]\r\nM=mine\r\n");
}

TEST_F(Fonts, TheDialogWritesEveryLetterWithItsVerticalKey) {
  create_print_font_map();
  FontLetterTable t = read_print_font_map();
  EXPECT_EQ(t.faces[12], b5("細明體"));
  EXPECT_EQ(t.faces[0], "") << "NULL reads as no face";
  EXPECT_EQ(t.faces[26], b5("細明體")) << "EG";
  t.faces[12].clear();  // the box of "M" emptied
  t.faces[0] = "DejaVu Sans";
  ASSERT_TRUE(write_print_font_map(t));
  EXPECT_EQ(key("M"), "-33,0,0,0,400,0,0,0,136,3,2,1,49,NULL");
  EXPECT_EQ(key("mm"), "-33,0,0,0,400,0,0,0,136,3,2,1,49,@NULL");
  EXPECT_EQ(key("A"), "-33,0,0,0,400,0,0,0,136,3,2,1,49,DejaVu Sans");
  EXPECT_EQ(key("aa"), "-33,0,0,0,400,0,0,0,136,3,2,1,49,@DejaVu Sans");
  // Re-mapping picks the first Chinese face holding the hint.
  const FontFaces fonts = enumerate_fonts();
  EXPECT_EQ(guess_letter_face(fonts, 10), b5("標楷體"));
  EXPECT_EQ(guess_letter_face(fonts, 1), "") << "no face holds 黑";
}

TEST_F(Fonts, ListsForTheDialogsAndGenfontlist) {
  EXPECT_EQ(font_list_entries(0), (std::vector<std::string>{b5("細明體"), b5("標楷體"), b5("華康新明體"), "DejaVu Sans", "Arial"}));
  EXPECT_EQ(font_list_entries(1).size(), 3u);
  EXPECT_EQ(font_list_entries(2), (std::vector<std::string>{"DejaVu Sans", "Arial"}));
  ASSERT_EQ(run("[genfontlist]"), 0);
  ASSERT_EQ(current_document->name, ".work");
  const std::vector<std::string> expected{b5("*** 非中文字體 (2) ***"), "", "DejaVu Sans", "Arial", "",
                                          b5("*** 中文字體 (3) ***"),   "", b5("細明體"), b5("標楷體"), b5("華康新明體")};
  EXPECT_EQ(document_text(current_document), expected);
  ASSERT_EQ(run("[genfontlist]"), 0);
  EXPECT_EQ(document_text(current_document), expected) << "a second call rebuilds it";
  fonts_.clear();
  ASSERT_EQ(run("[genfontlist fonts.lst]"), 0);
  EXPECT_EQ(current_document, find_document_by_name("fonts.lst"));  // by its full name
  EXPECT_EQ(document_text(current_document), std::vector<std::string>{""});
}

// The faces this machine has, as fontconfig reports them: a face that
// covers Traditional Chinese is a Chinese face though its name is English
// (fonts-arphic-uming, a package the suite installs, is "AR PL UMing TW").
TEST_F(Fonts, FontconfigFacesCoveringTraditionalChineseAreChinese) {
  set_font_source(nullptr);
  const FontFaces fonts = enumerate_fonts();
  ASSERT_NE(std::find(fonts.faces.begin(), fonts.faces.end(), "AR PL UMing TW"), fonts.faces.end())
      << "fonts-arphic-uming is not installed";
  ASSERT_EQ(run("[genfontlist]"), 0);
  const std::vector<std::string> lines = document_text(current_document);
  const auto chinese_head = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind(b5("*** 中文字體 ("), 0) == 0;
  });
  ASSERT_NE(chinese_head, lines.end());
  EXPECT_EQ(lines[0].rfind(b5("*** 非中文字體 ("), 0), 0u) << "the other faces come first";
  EXPECT_NE(std::find(chinese_head, lines.end(), "AR PL UMing TW"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), chinese_head, "AR PL UMing TW"), chinese_head);
  EXPECT_NE(*chinese_head, b5("*** 中文字體 (0) ***"));
  // The print map finds the Ming face for "M" by its English name.
  EXPECT_EQ(guess_letter_face(fonts, 12).find("AR PL UMing"), 0u) << guess_letter_face(fonts, 12);
}

// The regional variants of a family ("AR PL UMing TW", "... CN") stand
// together where the first of them stood, the Traditional-Chinese one
// first; every other face keeps its place.
TEST_F(Fonts, AFamilysTraditionalVariantComesFirst) {
  fonts_ = {"Noto Serif CJK SC", "AR PL UMing CN", "DejaVu Sans", "AR PL UMing HK", "AR PL UMing TW",
            "Noto Serif CJK TC", "AR PL UMing TW MBE", "Arial", "Noto Serif CJK JP"};
  EXPECT_EQ(enumerate_fonts().faces,
            (std::vector<std::string>{"Noto Serif CJK TC", "Noto Serif CJK SC", "Noto Serif CJK JP", "AR PL UMing TW",
                                      "AR PL UMing HK", "AR PL UMing CN", "DejaVu Sans", "AR PL UMing TW MBE",
                                      "Arial"}));
}

// A first start of the editor on this machine's fonts writes the print
// map, and [genfontlist] lists the faces, with the Traditional-Chinese face
// of fonts-arphic-uming (a package the suite installs) before its
// Simplified one.
TEST_F(Fonts, AFirstStartMapsTheTraditionalVariant) {
  write(work_ / "docs" / "job.pro", "def autoexec=[genfontlist fonts.lst][save][all quit]\r\n");
  const platform::ProcessResult r = platform::start_process(
      {std::string(SCRIVANE_BIN_DIR) + "/scrivane", "/B", "/P=job.pro"}, true, work_ / "docs", true);
  ASSERT_TRUE(r.started) << r.error;
  ASSERT_EQ(r.exit_code, 0);
  const std::string logfont = "-33,0,0,0,400,0,0,0,136,3,2,1,49,";
  EXPECT_EQ(key("M"), logfont + "AR PL UMing TW");
  EXPECT_EQ(key("mm"), logfont + "@AR PL UMing TW");
  const std::string list = read(work_ / "docs" / "fonts.lst");
  const std::size_t tw = list.find("AR PL UMing TW\r\n"), cn = list.find("AR PL UMing CN\r\n");
  ASSERT_NE(tw, std::string::npos) << list;
  ASSERT_NE(cn, std::string::npos) << list;
  EXPECT_LT(tw, cn);
}

TEST_F(Fonts, PrintCodesAreMadeOnce) {
  ASSERT_EQ(run("[def update_pntcode=[%n=%n+1]][%n=0]"), 0);
  write(ini(), "[Settings]\r\nGenPntCode=0\r\n");
  ensure_print_codes();
  EXPECT_EQ(platform::get_profile_string("Settings", "GenPntCode", "", "prentis.ini"), "1");
  ensure_print_codes();
  ASSERT_EQ(run("[%m=%n]"), 0);
  const VariableRef* v = lookup_variable("%n");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->number, 2) << "MENU and POPUP once, and not again";
  // Without the user's macro nothing is reported.
  free_user_macros();
  write(ini(), "");
  ensure_print_codes();
  EXPECT_EQ(error_number, 0);
}

}  // namespace
