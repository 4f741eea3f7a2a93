#include "face_subset.h"

#include <gtest/gtest.h>
#include <hb-subset.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "document_fonts.h"
#include "embedded_face_file.h"

namespace prentis {
namespace {

using FacePtr = std::unique_ptr<hb_face_t, decltype(&hb_face_destroy)>;

unsigned u16(const std::string& s, std::size_t at) {
  return static_cast<unsigned>(static_cast<unsigned char>(s[at]) << 8 | static_cast<unsigned char>(s[at + 1]));
}
std::size_t u32(const std::string& s, std::size_t at) { return std::size_t{u16(s, at)} << 16 | u16(s, at + 2); }

std::string table(hb_face_t* face, const char* tag) {
  hb_blob_t* blob = hb_face_reference_table(face, hb_tag_from_string(tag, 4));
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  std::string bytes = data ? std::string(data, length) : std::string();
  hb_blob_destroy(blob);
  return bytes;
}

// The installed family's face made ready for subsetting as the export
// makes it, once per test program; none when the family is not installed.
hb_face_t* prepared_face(const std::string& family) {
  static std::map<std::string, FacePtr> faces;
  if (const auto it = faces.find(family); it != faces.end()) return it->second.get();
  FacePtr prepared(nullptr, &hb_face_destroy);
  if (const std::optional<FaceFile> file = face_file(family))
    if (hb_blob_t* blob = hb_blob_create_from_file_or_fail(file->path.c_str())) {
      hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(file->index));
      prepared.reset(hb_subset_preprocess(face));
      hb_face_destroy(face);
      hb_blob_destroy(blob);
    }
  return faces.emplace(family, std::move(prepared)).first->second.get();
}

// Each glyph's outline as the face stores it (a prepared face's loca is long).
std::vector<std::string> outlines(hb_face_t* face) {
  const std::string loca = table(face, "loca"), glyf = table(face, "glyf");
  std::vector<std::string> glyphs;
  for (std::size_t at = 0; at + 8 <= loca.size(); at += 4)
    glyphs.push_back(glyf.substr(u32(loca, at), u32(loca, at + 4) - u32(loca, at)));
  return glyphs;
}
bool composite(const std::string& glyph) { return glyph.size() >= 10 && u16(glyph, 0) == 0xFFFF; }

// A copy of the face with one glyph's outline changed.
FacePtr altered_copy(hb_face_t* face, unsigned glyph, const std::function<void(std::string&)>& alter) {
  std::vector<std::string> glyphs = outlines(face);
  alter(glyphs.at(glyph));
  std::string glyf, loca(4, '\0');
  for (const std::string& g : glyphs) {
    glyf += g;
    for (int shift = 24; shift >= 0; shift -= 8) loca += static_cast<char>(glyf.size() >> shift & 0xFF);
  }
  // A prepared face lists no tables: its file does.
  hb_blob_t* file = hb_face_reference_blob(face);
  const FacePtr listed(hb_face_create(file, 0), &hb_face_destroy);
  hb_blob_destroy(file);
  hb_tag_t tags[64];
  unsigned count = 64;
  hb_face_get_table_tags(listed.get(), 0, &count, tags);
  FacePtr copy(hb_face_builder_create(), &hb_face_destroy);
  for (unsigned i = 0; i < count; ++i) {
    const std::string* own = tags[i] == HB_TAG('g', 'l', 'y', 'f')   ? &glyf
                             : tags[i] == HB_TAG('l', 'o', 'c', 'a') ? &loca
                                                                     : nullptr;
    hb_blob_t* blob = own ? hb_blob_create(own->data(), static_cast<unsigned>(own->size()), HB_MEMORY_MODE_DUPLICATE,
                                           nullptr, nullptr)
                          : hb_face_reference_table(face, tags[i]);
    hb_face_builder_add_table(copy.get(), tags[i], blob);
    hb_blob_destroy(blob);
  }
  return copy;
}

// The installed faces the set-up gives: two Chinese faces of many glyphs
// (one with composite glyphs, one without) and a Latin one whose accented
// letters are composites.
struct Family {
  const char* name;
  bool composites;
};
class FaceSubsetTest : public ::testing::TestWithParam<Family> {
 protected:
  void SetUp() override {
    face = prepared_face(GetParam().name);
    if (!face) GTEST_SKIP() << GetParam().name << " is not installed";
  }
  hb_face_t* face = nullptr;
};

struct GlyphSet {
  std::string name;
  std::vector<unsigned> glyphs;
};

// The face file with outlines copied is HarfBuzz's own, byte for byte,
// whatever glyphs are asked for: none beyond glyph 0, a line of text,
// random few and many (enough for a long loca), the last glyph, and
// composites whose components are not asked for.
TEST_P(FaceSubsetTest, CopiedOutlinesAreHarfBuzzsOwn) {
  const unsigned count = hb_face_get_glyph_count(face);
  std::vector<GlyphSet> sets = {{"nothing", {}}, {"glyph 0", {0}}, {"the last glyph", {count - 1}}};
  hb_font_t* font = hb_font_create(face);
  GlyphSet line{"a line of text", {}};
  for (const char32_t c : U"Subset é ñ Å 中文排版，「臺灣」。") {
    hb_codepoint_t g = 0;
    if (hb_font_get_nominal_glyph(font, c, &g)) line.glyphs.push_back(g);
  }
  hb_font_destroy(font);
  sets.push_back(line);
  std::mt19937 rng(7);
  for (const unsigned size : {1u, 5u, 40u, 300u, 2500u}) {
    GlyphSet set{std::to_string(size) + " at random", {}};
    for (unsigned i = 0; i < size; ++i) set.glyphs.push_back(static_cast<unsigned>(rng() % count));
    sets.push_back(set);
  }
  GlyphSet composites{"composites alone", {}};
  const std::vector<std::string> stored = outlines(face);
  for (unsigned g = 0; g < stored.size() && composites.glyphs.size() < 40; g += 7)
    if (composite(stored[g])) composites.glyphs.push_back(g);
  EXPECT_EQ(!composites.glyphs.empty(), GetParam().composites);
  if (!composites.glyphs.empty()) sets.push_back(composites);

  std::set<unsigned> loca_formats;
  for (GlyphSet& set : sets) {
    SCOPED_TRACE(set.name);
    std::sort(set.glyphs.begin(), set.glyphs.end());
    set.glyphs.erase(std::unique(set.glyphs.begin(), set.glyphs.end()), set.glyphs.end());
    const FaceSubset copied = subset_face(face, set.glyphs);
    const FaceSubset whole = subset_face(face, set.glyphs, OutlineWriter::harfbuzz);
    ASSERT_FALSE(whole.file.empty());
    EXPECT_EQ(copied.writer, OutlineWriter::copied);
    EXPECT_TRUE(copied.file == whole.file);
    EXPECT_EQ(copied.numbers, whole.numbers);
    const testing::FaceTable head = testing::face_table(copied.file, "head");
    ASSERT_GE(head.size, 54u);
    loca_formats.insert(u16(copied.file, head.offset + 50));
    if (set.name == "composites alone") {
      EXPECT_GT(testing::face_glyph_count(copied.file), set.glyphs.size() + 1);  // their components came too
    }
  }
  EXPECT_EQ(loca_formats, (std::set<unsigned>{0, 1}));  // short and long both made
}

INSTANTIATE_TEST_SUITE_P(InstalledFaces, FaceSubsetTest,
                         ::testing::Values(Family{"AR PL UMing TW", true}, Family{"AR PL SungtiL GB", false},
                                           Family{"DejaVu Sans", true}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::erase(name, ' ');
                           return name;
                         });

// A face whose outlines are not as HarfBuzz's preparing leaves them is
// subset by HarfBuzz alone, and gives the file it gives: a simple glyph
// with bytes past its coordinates (HarfBuzz trims them), a composite whose
// component lies past the face's glyphs (HarfBuzz leaves its number).
TEST(FaceSubset, UnusualOutlinesAreLeftToHarfBuzz) {
  hb_face_t* face = prepared_face("DejaVu Sans");
  if (!face) GTEST_SKIP() << "DejaVu Sans is not installed";
  const std::vector<std::string> stored = outlines(face);
  unsigned simple = 0, compound = 0;
  for (unsigned g = 1; g < stored.size() && (!simple || !compound); ++g) {
    if (!simple && stored[g].size() >= 10 && u16(stored[g], 0) > 0 && u16(stored[g], 0) < 0x8000) simple = g;
    if (!compound && composite(stored[g])) compound = g;
  }
  ASSERT_TRUE(simple && compound);
  const struct {
    const char* name;
    unsigned glyph;
    std::function<void(std::string&)> alter;
  } cases[] = {
      {"bytes past the coordinates", simple, [](std::string& g) { g += std::string(3, '\0'); }},
      {"a component past the face", compound, [](std::string& g) { g[12] = g[13] = static_cast<char>(0xFF); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FacePtr altered = altered_copy(face, c.glyph, c.alter);
    const std::vector<unsigned> glyphs = {36, c.glyph};
    const FaceSubset copied = subset_face(altered.get(), glyphs);
    const FaceSubset whole = subset_face(altered.get(), glyphs, OutlineWriter::harfbuzz);
    ASSERT_GE(testing::face_glyph_count(whole.file), 3u);
    EXPECT_EQ(copied.writer, OutlineWriter::harfbuzz);
    EXPECT_TRUE(copied.file == whole.file);
    EXPECT_EQ(copied.numbers, whole.numbers);
  }
}

}  // namespace
}  // namespace prentis
