#include "pdf_streams.h"

#include <gtest/gtest.h>
#include <hpdf.h>

#include <random>
#include <string>
#include <vector>

namespace prentis {
namespace {

// A PDF of a page with a line on it (a content stream libharu fills) and a
// stream of each of the contents, as libharu saves it; with a compressor,
// the streams compressed by it first. The count of streams it compressed
// goes to compressed.
std::string pdf_of(const std::vector<std::string>& contents, StreamCompressor* compressor = nullptr,
                   int* compressed = nullptr, bool save_twice = false) {
  HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
  EXPECT_NE(pdf, nullptr);
  if (!pdf) return {};
  HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
  HPDF_Page page = HPDF_AddPage(pdf);
  HPDF_Page_MoveTo(page, 10, 10);
  HPDF_Page_LineTo(page, 100, 200);
  HPDF_Page_Stroke(page);
  for (const std::string& content : contents) {
    HPDF_Dict dict = HPDF_DictStream_New(pdf->mmgr, pdf->xref);
    dict->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
    HPDF_Stream_Write(dict->stream, reinterpret_cast<const HPDF_BYTE*>(content.data()),
                      static_cast<HPDF_UINT>(content.size()));
  }
  if (compressor) *compressed = compressor->compress_streams(pdf);
  std::string bytes;
  for (int save = 0; save < (save_twice ? 2 : 1); ++save) {
    EXPECT_EQ(HPDF_SaveToStream(pdf), HPDF_OK);
    EXPECT_EQ(HPDF_ResetStream(pdf), HPDF_OK);
    bytes.assign(HPDF_GetStreamSize(pdf), '\0');
    auto size = static_cast<HPDF_UINT32>(bytes.size());
    EXPECT_EQ(HPDF_ReadFromStream(pdf, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size), HPDF_OK);
    bytes.resize(size);
  }
  HPDF_Free(pdf);
  return bytes;
}

std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// Text alike to a page's: operators with numbers, repeating in part.
std::string page_text(std::size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i) s += std::to_string(i % 613 * 7) + " " + std::to_string(i % 97) + " m\nBT <" + std::to_string(i) + "> Tj ET\n";
  s.resize(n);
  return s;
}

// A glyph map's shape: two bytes for each number up to the highest, most
// of them 0.
std::string glyph_map(unsigned highest) {
  std::string s(2 * (highest + 1), '\0');
  for (unsigned g = 17, n = 1; g <= highest; g += 383, ++n) s[2 * g] = static_cast<char>(n >> 8), s[2 * g + 1] = static_cast<char>(n);
  return s;
}

// Each stream compressed by the kept compressor is the very stream libharu
// compresses itself, whatever its size against zlib's and libharu's
// buffers, from the first document to the later ones, and a second save
// writes the same file.
TEST(StreamCompressor, GivesTheBytesLibharuWrites) {
  const std::vector<std::vector<std::string>> documents = {
      {"q Q\n"},
      {page_text(4095), page_text(4096), page_text(4097), page_text(12289)},
      {random_bytes(200000, 1), "", glyph_map(54000)},
      {std::string(1 << 20, 'x'), page_text(300000), random_bytes(1, 2)},
  };
  StreamCompressor kept;
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < documents.size(); ++i) {
      SCOPED_TRACE("document " + std::to_string(i) + ", round " + std::to_string(round));
      const bool twice = i == 1;
      const std::string plain = pdf_of(documents[i], nullptr, nullptr, twice);
      int compressed = 0;
      const std::string fast = pdf_of(documents[i], &kept, &compressed, twice);
      ASSERT_FALSE(plain.empty());
      EXPECT_TRUE(fast == plain);
      // The page's content and every stream not empty (libharu writes an
      // empty one as nothing).
      std::size_t filled = 1;
      for (const std::string& content : documents[i]) filled += content.empty() ? 0 : 1;
      EXPECT_EQ(compressed, static_cast<int>(filled));
    }
  }
}

}  // namespace
}  // namespace prentis
