/*
 * Checks how text gets its font, from code letters to an installed family. Codes change a
 * CodeState, select_document_fonts turns that state into the document's Chinese, symbol and
 * English fonts, and a FaceProvider says which faces exist and which family draws them. The
 * DocumentFontsTest cases use a fake provider, so their results don't depend on the machine; the
 * FontconfigFaces cases ask the real fontconfig and expect AR PL UMing TW to be installed. The
 * face provider and the font table are shared between tests, so a test has to set up what it
 * relies on.
 */
#include <gtest/gtest.h>

#include <set>

#include "code_letters.h"
#include "document_fonts.h"
#include "font_table.h"
#include "platform/codec.h"
#include "platform/profile.h"
#include "print_document.h"
#include "taiwan_faces.h"

namespace prentis {
namespace {

// Faces the "printer" has: a fixed set, drawn with their own name.
class FakeFaces : public FaceProvider {
 public:
  // No name here starts with "@", so an exact lookup of a vertical name finds nothing.
  std::set<std::string> faces{"Known Face", "Courier"};
  std::optional<LogFont> find_face(std::string_view face) override {
    if (!faces.count(std::string(face))) return std::nullopt;
    LogFont f;
    f.face = std::string(face);
    return f;
  }
  // The prefix shows in a result that the family came from this provider and was not just the face
  // name copied.
  std::string resolve_family(std::string_view face) override { return "family:" + std::string(face); }
};

class DocumentFontsTest : public ::testing::Test {
 protected:
  DocumentFontsTest() : doc(nullptr, nullptr) {
    set_face_provider(&faces);
    // Starts from a default table, so faces that an earlier test put in it can't leak in. Letter A
    // gets only a horizontal face, letter B both; NamedFaces relies on the missing vertical one.
    font_table() = FontTable{};
    font_table().horizontal[0].face = "Letter A face";
    font_table().horizontal[1].face = "Letter B face";
    font_table().vertical[1].face = "@Letter b face";
    PrinterMetrics m;
    m.dpi_x = m.dpi_y = 600;
    // The metrics go in before the resolution is reset, so that the 600 dpi is there for the sizes
    // the tests expect.
    doc.set_metrics(m);
    doc.reset_document_resolution();
    doc.start_body_template();
  }
  // The provider is a member of the fixture, so the global pointer to it must be cleared before
  // the fixture goes.
  ~DocumentFontsTest() override { set_face_provider(nullptr); }

  // Each call starts from a fresh state, so codes from an earlier call don't carry over, while the
  // fonts and their creation counts stay in doc. Codes are given bare, without the "~" and ";"
  // that enclose them in a line of text.
  CodeState with(std::string_view codes) {
    CodeState s;
    reset_code_state(s, 9);
    apply_code_letters(s, codes, doc);
    select_document_fonts(doc, s);
    return s;
  }

  // Declared before doc and so destroyed after it.
  FakeFaces faces;
  CPrentisDoc doc;
};

TEST_F(DocumentFontsTest, SizesFollowTheCodeState) {
  with("FBTX48TY24");
  const LogFont& h = doc.fonts.chinese_h.font->log;
  // Emulated dots are 1/180 inch: 24 * 600 / 180 = 80, negative in lfHeight. The width takes half
  // of TX48, which is 24 dots and again 80.
  EXPECT_EQ(h.lfHeight, -80) << "24 emulated dots high";
  EXPECT_EQ(h.lfWidth, 80) << "48 / 2 dots wide";
  EXPECT_EQ(h.face, "Letter B face");
  EXPECT_EQ(doc.fonts.chinese_v.font->log.face, "@Letter b face");
  EXPECT_EQ(doc.fonts.english.font->log.face, font_table().english().face);
  // The symbol font swaps the axes: its height is built on TX48, 55 * 600 / 180 = 183 rounded, and
  // its width comes to 25 dots, or 83.
  const LogFont& sym = doc.fonts.symbol.font->log;
  EXPECT_EQ(sym.lfHeight, -mul_div(48 + 6 + 1, 600, 180)) << "height follows the horizontal size";
  EXPECT_EQ(sym.lfWidth, mul_div(12 + 12 + 1, 600, 180)) << "width follows the vertical size";
  EXPECT_EQ(h.lfOutPrecision, 4);
  EXPECT_EQ(h.lfQuality, 1);
}

TEST_F(DocumentFontsTest, BoldOnlyForWeightTwo) {
  for (auto [codes, weight] : {std::pair{"S2", 700}, std::pair{"S1", 400}, std::pair{"S3", 400}}) {
    with(codes);
    for (const DocumentFont* f : {&doc.fonts.chinese_h, &doc.fonts.chinese_v, &doc.fonts.symbol,
                                  &doc.fonts.english})
      EXPECT_EQ(f->font->log.lfWeight, weight) << codes;
  }
}

TEST_F(DocumentFontsTest, NamedFaces) {
  with("[CF;No Such Face]");
  EXPECT_EQ(doc.fonts.chinese_h.font->log.face, "Letter A face") << "a missing face gives letter A";
  // The fixture set no face for vertical letter A, so this name can only be the horizontal letter
  // A face with "@" put before it.
  EXPECT_EQ(doc.fonts.chinese_v.font->log.face, "@Letter A face") << "turned, as the vertical face asks";
  EXPECT_EQ(doc.fonts.chinese_h.font->log.lfHeight, -80);
  EXPECT_EQ(doc.fonts.english.font->log.face, "Letter A face");

  with("[CF;Known Face]");
  EXPECT_EQ(doc.fonts.chinese_h.font->log.face, "Known Face");
  EXPECT_EQ(doc.fonts.chinese_h.font->family, "family:Known Face");
  // Checks the name asked for, not the face found, as the fake provider lists no "@Known Face".
  EXPECT_EQ(doc.fonts.chinese_v.request.name, "@Known Face");

  // The counts are taken after [CF;Known Face], and the next call repeats that code because its
  // state starts afresh. Only the English request differs then, so the other fonts must be kept.
  const int chinese = doc.fonts.chinese_h.creations;
  const int symbol = doc.fonts.symbol.creations;
  with("[CF;Known Face][EF;Courier]");
  EXPECT_EQ(doc.fonts.chinese_h.creations, chinese) << "[EF] leaves the Chinese fonts alone";
  EXPECT_EQ(doc.fonts.symbol.creations, symbol);
  EXPECT_EQ(doc.fonts.english.font->log.face, "Courier");
}

TEST_F(DocumentFontsTest, FontsAreRecreatedOncePerPage) {
  PrintPage page(0);
  page.regions.push_back(std::make_unique<PageRegion>(*doc.templates[0]));
  // Links the page's copy of the region to its template; the state checked at the end belongs to
  // the template, not to the copy.
  page.regions[0]->source = doc.templates[0].get();
  for (const char* text : {"~W2;a", "~W2;b", "~W2;c"}) {
    auto line = std::make_unique<PrintLine>(0, 0);
    build_print_line(*line, doc, text);
    page.regions[0]->lines.push_back(std::move(line));
  }
  // Taken after the lines are built, so only creations during drawing count.
  const int before = doc.fonts.chinese_h.creations;
  page.draw(nullptr, doc);
  page.draw(nullptr, doc);
  // Three lines drawn twice make six requests, yet only two creations: one for each draw. The
  // second draw creates the font again although nothing changed, so a font is not carried from one
  // draw to the next.
  EXPECT_EQ(doc.fonts.chinese_h.creations - before, 2) << "equal requests cost nothing within a page";
  EXPECT_EQ(doc.state_region, doc.templates[0].get());
  EXPECT_EQ(doc.state_region->state.h_magnify, 2);
}

TEST(FontTable, ProfileEntries) {
  const std::string ini = "fonts_test.ini";
  // An entry is thirteen numbers followed by the face name; the first number is lfHeight.
  platform::write_profile_string("FONT", "B", "-40,0,0,0,700,0,0,0,136,3,2,1,49,Some Face", ini);
  platform::write_profile_string("FONT", "C", "-40,0,0", ini);  // too few numbers
  platform::write_profile_string("FONT", "D", "0,0,0,0,400,0,0,0,136,3,2,1,49,Zero", ini);
  FontTable t;
  load_font_table(t, ini);
  EXPECT_EQ(t.horizontal[1].lfHeight, -40);
  EXPECT_EQ(t.horizontal[1].face, "Some Face");
  // An entry that is too short is dropped whole: not even its -40 is kept.
  EXPECT_EQ(t.horizontal[2], default_log_font(false));
  EXPECT_EQ(t.vertical[0].face, default_log_font(true).face);
  // substr(1) skips the "@" that marks the vertical face.
  EXPECT_EQ(t.vertical[0].face.substr(1), kDefaultMingFace);
  // The same table is passed twice, so nothing differs between the two, and missing keys must
  // still be written.
  EXPECT_TRUE(save_font_table(t, t, ini));
  EXPECT_EQ(platform::get_profile_string("FONT", "EG", "", ini),
            "-33,0,0,0,400,0,0,0,136,3,2,1,49," + std::string(kDefaultMingFace))
      << "a missing key is written back with its default";
  EXPECT_EQ(platform::get_profile_string("FONT", "zz", "", ini).substr(0, 4), "-33,");
  // Loading what was saved must give an equal table, for horizontal and vertical faces alike.
  FontTable again;
  load_font_table(again, ini);
  EXPECT_EQ(again.horizontal, t.horizontal);
  EXPECT_EQ(again.vertical, t.vertical);
}

TEST(FontconfigFaces, MingNamesResolveToTheInstalledMingFace) {
  FontconfigFaces fc;
  EXPECT_EQ(fc.resolve_family(kDefaultMingFace), "AR PL UMing TW");
  std::string vertical = "@";
  vertical.append(kDefaultMingFace);
  EXPECT_EQ(fc.resolve_family(vertical), "AR PL UMing TW");
  EXPECT_TRUE(fc.find_face("AR PL UMing TW").has_value());
  EXPECT_FALSE(fc.find_face("No Such Face 123").has_value());
  EXPECT_FALSE(fc.find_face("@No Such Face 123").has_value());
  // The Windows faces are there as the Taiwan face that stands for them,
  // upright and vertical, as a document names them.
  EXPECT_EQ(fc.find_face(kDefaultMingFace).value_or(LogFont{}).face, kDefaultMingFace);
  // find_face gives back the name as it was asked for, "@" included, while resolve_family gives
  // the installed family. value_or avoids reading an empty optional if the face is missing.
  EXPECT_EQ(fc.find_face(vertical).value_or(LogFont{}).face, vertical);
  EXPECT_EQ(fc.find_face("@AR PL UMing TW").value_or(LogFont{}).face, "@AR PL UMing TW");
}

// Which installed faces draw the Ming and Kai faces, whatever fontconfig
// prefers: Droid Sans Fallback (which says it covers Taiwan's Chinese and
// not the mainland's, and draws the mainland forms) and the collection's
// mainland and Hong Kong faces never while a Taiwan face is installed.
TEST(TaiwanFaces, TheTaiwanFacesWinOverWhatFontconfigPrefers) {
  // The flags say whether a family claims to cover Taiwan's and the mainland's Chinese. They can't
  // decide alone: UMing CN and UMing TW have the same pair, and so do Droid and the Big5 faces.
  const InstalledFamily droid{"Droid Sans Fallback", true, false}, uming_cn{"AR PL UMing CN", true, true},
      uming_hk{"AR PL UMing HK", true, true}, uming_tw{"AR PL UMing TW", true, true},
      uming_mbe{"AR PL UMing TW MBE", true, true}, ukai_tw{"AR PL UKai TW", true, true},
      ukai_cn{"AR PL UKai CN", true, true}, dejavu{"DejaVu Sans", false, false},
      sungti_gb{"AR PL SungtiL GB", false, true}, noto_sc{"Noto Serif CJK SC", true, true},
      noto_tc{"Noto Serif CJK TC", true, true}, big5_ming{"AR PL Mingti2L Big5", true, false},
      big5_kai{"AR PL KaitiM Big5", true, false}, zen_hei{"WenQuanYi Zen Hei", true, false};
  // An empty string means no suitable face, even if Droid claims coverage. The fallback goes one
  // way: with only a Kai face installed, Ming takes it too ("Kai alone"), but with only Ming faces
  // Kai stays empty ("Droid first").
  const struct {
    const char* machine;
    std::vector<InstalledFamily> faces;
    std::string ming, kai;
  } cases[] = {
      {"Droid first", {droid, uming_cn, uming_hk, uming_tw, uming_mbe, dejavu}, "AR PL UMing TW", ""},
      {"with Kai", {droid, ukai_cn, ukai_tw, uming_cn, uming_tw}, "AR PL UMing TW", "AR PL UKai TW"},
      {"Kai alone", {droid, ukai_cn, ukai_tw}, "AR PL UKai TW", "AR PL UKai TW"},
      {"Noto", {noto_sc, droid, noto_tc}, "Noto Serif CJK TC", ""},
      {"Big5 faces", {zen_hei, big5_kai, droid, big5_ming}, "AR PL Mingti2L Big5", "AR PL KaitiM Big5"},
      {"mainland only", {droid, zen_hei, sungti_gb, noto_sc, dejavu}, "", ""},
      {"no Chinese", {dejavu}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    TaiwanFaces chosen = choose_taiwan_faces(c.faces);
    EXPECT_EQ(chosen.ming, c.ming);
    EXPECT_EQ(chosen.kai, c.kai);
    std::vector<InstalledFamily> reversed(c.faces.rbegin(), c.faces.rend());
    chosen = choose_taiwan_faces(reversed);
    EXPECT_EQ(chosen.ming, c.ming) << "whatever the order";
  }
  for (const char* kai : {"標楷體", "DFKai-SB", "華康楷書體W5", "AR PL UKai TW"}) EXPECT_TRUE(names_kai_face(kai)) << kai;
  for (const char* other : {"細明體", "NULL", "華康中黑體", "MingLiU"}) EXPECT_FALSE(names_kai_face(other)) << other;
}

// A face resolves to the family its first asking gave, asked again in any
// order, upright or vertical, by its Big5 name or its installed one, and
// beyond the number of faces whose answers are kept.
TEST(FontconfigFaces, AFaceAskedAgainResolvesAsAtFirst) {
  const std::string ming(kDefaultMingFace);
  std::vector<std::string> faces = {ming,
                                    "@" + ming,
                                    platform::utf8_to_big5("細明體"),
                                    platform::utf8_to_big5("新細明體"),
                                    platform::utf8_to_big5("標楷體"),
                                    "@" + platform::utf8_to_big5("標楷體"),
                                    platform::utf8_to_big5("華康楷書體W5"),
                                    "DFKai-SB",
                                    "AR PL UMing TW",
                                    "@AR PL UMing TW",
                                    "AR PL UKai TW",
                                    "DejaVu Sans",
                                    "NULL",
                                    "",
                                    "@",
                                    "\xA4\xA4\xFF\x81"};
  // Adds fifty "Kai" names and fifty "No Such Face" names to the sixteen above, to go past the
  // number of answers kept.
  for (int i = 0; i < 100; ++i) faces.push_back((i % 2 ? "Kai " : "No Such Face ") + std::to_string(i));
  std::vector<std::string> first;
  // A new object for each name, so that no answer held in the object can influence the next.
  for (const std::string& face : faces) first.push_back(FontconfigFaces().resolve_family(face));
  FontconfigFaces kept;
  // One object now answers all the names twice, last to first. The test i-- > 0 stops after index
  // 0 without the unsigned index wrapping inside the loop.
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = faces.size(); i-- > 0;)
      EXPECT_EQ(kept.resolve_family(faces[i]), first[i]) << ::testing::PrintToString(faces[i]) << " pass " << pass;
  // The vertical Big5 name and the English name of the Kai face must come to one family.
  EXPECT_EQ(kept.resolve_family("@" + platform::utf8_to_big5("標楷體")), kept.resolve_family("DFKai-SB"));
}

// A face that is missing or named NULL is drawn with the Taiwan Ming face,
// never with fontconfig's first match for zh-tw (the collection's first
// face, AR PL UMing CN, or Droid Sans Fallback where that is installed).
TEST(FontconfigFaces, MissingFacesTakeTheTaiwanVariantFirst) {
  FontconfigFaces fc;
  for (const std::string face : {"NULL", "@NULL", "", "No Such Face 123", "@No Such Face 123"}) {
    SCOPED_TRACE(face);
    const std::string family = fc.resolve_family(face);
    EXPECT_EQ(family, "AR PL UMing TW");
    // The resolved name must itself be found, or the fallback would name a face that can't be
    // used.
    EXPECT_TRUE(fc.find_face(family).has_value()) << "an installed face";
  }
  EXPECT_EQ(traditional_face(), "AR PL UMing TW");
}

// A document face that is not installed (the editor's page header asks for
// 細明體 and prentis.ini names NULL for letter A) comes to the same face.
TEST(FontconfigFaces, ADocumentFaceNotInstalledFallsBackToTheTaiwanVariant) {
  // Without the fake provider the family has to be a real one, not a "family:" name.
  set_face_provider(nullptr);
  // A copy, put back at the end because the table is shared with other tests.
  FontTable saved = font_table();
  font_table().horizontal[0].face = "NULL";
  DocumentFont font;
  FontRequest req{20, -40, 0, 0, platform::utf8_to_big5("細明體"), false, 0, 0};
  ASSERT_TRUE(request_document_font(font, req));
  ASSERT_TRUE(font.font.has_value());
  EXPECT_EQ(font.font->family, "AR PL UMing TW");
  font_table() = saved;
}

}  // namespace
}  // namespace prentis
