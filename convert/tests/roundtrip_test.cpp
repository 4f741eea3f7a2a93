// A page of Traditional prose goes to GB and back with the shipped tables
// and fix lists.
#include "convert/tranzel.h"
#include "convert/src/conversion_stream.h"
#include "convert/src/split_conversion.h"
#include "convert/src/unicode_text.h"
#include "fixture.h"
#include "common/testing/big5_round_trip.h"
#include "platform/codec.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace tranzel_test;

std::string convert(int (*fn)(const char*, int, char*, int), const std::string& in) {
  int size = fn(in.data(), static_cast<int>(in.size()), nullptr, 0);
  EXPECT_GT(size, 0);
  std::string out(static_cast<std::size_t>(size), '\0');
  EXPECT_EQ(fn(in.data(), static_cast<int>(in.size()), out.data(), size), size);
  out.resize(static_cast<std::size_t>(size - 1));
  return out;
}

// The characters where two Big5 texts of the same length part, in UTF-8.
std::vector<std::pair<std::string, std::string>> differences(const std::string& got,
                                                             const std::string& want) {
  std::vector<std::pair<std::string, std::string>> diffs;
  EXPECT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < std::min(got.size(), want.size());) {
    std::size_t len = static_cast<unsigned char>(want[i]) >= 0x81 ? 2 : 1;
    if (got.compare(i, len, want, i, len) != 0)
      diffs.emplace_back(got.substr(i, len), want.substr(i, len));
    i += len;
  }
  return diffs;
}

class RoundTrip : public TranzelTest {
 protected:
  void SetUp() override {
    TranzelTest::SetUp();
    install_shipped_lists();
  }
};

TEST_F(RoundTrip, TraditionalProseToGbAndBackLosesNothing) {
  const std::string utf8 = read_file(fs::path(TRANZEL_TEST_DATA) / "prose.txt");
  const std::string b5 = big5(utf8);
  const std::string g = convert(big5togb, b5);
  // The GB text is what a simplified reader expects.
  const std::string g_utf8 = utf8_of(g, platform::Codepage::Gbk);
  for (const char* word : {"头发花白", "台北", "面粉厂", "干涸", "钟表店", "一只旧皮箱", "发黄", "干净"})
    EXPECT_NE(g_utf8.find(word), std::string::npos) << word;
  EXPECT_EQ(g_utf8.find("□"), std::string::npos);
  // Back in Big5 every character is the one it was, or, where a phrase of
  // the fix list reads the words differently, a character with the same
  // simplified form: a choice of word, never a lost character.
  const std::string back = convert(gbtobig5, g);
  auto diffs = differences(back, b5);
  for (auto& [got, want] : diffs) {
    EXPECT_EQ(convert(big5togb, got), convert(big5togb, want))
        << utf8_of(got, platform::Codepage::Big5) << " for " << utf8_of(want, platform::Codepage::Big5);
    std::cout << "word choice: " << utf8_of(got, platform::Codepage::Big5) << " for "
              << utf8_of(want, platform::Codepage::Big5) << "\n";
  }
  EXPECT_LE(diffs.size(), 2u);
  EXPECT_TRUE(messages_.empty());
}

std::string unicode_round(const std::string& in, int incode, int outcode, int typeface = 0) {
  const int n = static_cast<int>(in.size());
  const int size = uniconvert(in.data(), n, nullptr, 0, incode, outcode, typeface, 0);
  EXPECT_GT(size, 0);
  std::string out(static_cast<std::size_t>(std::max(size, 1)), '\0');
  EXPECT_EQ(uniconvert(in.data(), n, out.data(), size, incode, outcode, typeface, 0), size);
  out.resize(static_cast<std::size_t>(size) - (outcode <= 1 ? 2 : 1));
  return out;
}

// Every Big5 byte sequence goes through each Unicode form and back as it
// was when the characters are kept (typeface 2): user-defined codes, both
// codes of each pair CP950 maps onto one character, codes without a
// character and bytes that begin none, as the editor's own pair takes them
// through Unicode. The other typefaces change only the forms of
// characters, never to □, "?" or nothing.
TEST_F(RoundTrip, EveryBig5CodeComesBackThroughUnicode) {
  std::string text, special;
  for (const std::string& line : testing_support::big5_round_trip_lines()) {
    text += line + "\n";
    for (std::size_t i = 0; i + 1 < line.size(); i += static_cast<unsigned char>(line[i]) >= 0x81 ? 2 : 1) {
      const unsigned code = static_cast<unsigned char>(line[i]) << 8 | static_cast<unsigned char>(line[i + 1]);
      if (platform::big5_user_code_point(code) || platform::big5_twin_character(code)) special += line.substr(i, 2);
    }
    special += "\n";
  }
  EXPECT_TRUE(unicode_round(text, 4, 2, 2) == platform::big5_to_utf8(text)) << "not the editor's pair";
  for (int form : {0, 1, 2}) {
    SCOPED_TRACE("Unicode form " + std::to_string(form));
    const std::string back = unicode_round(unicode_round(text, 4, form, 2), form, 4, 2);
    int changed = 0;
    for (const auto& [got, want] : differences(back, text))
      if (++changed <= 5) ADD_FAILURE() << utf8_of(got, platform::Codepage::Big5) << " for " << utf8_of(want, platform::Codepage::Big5);
    EXPECT_TRUE(back == text);
  }
  // Text in another program's UTF-8 keeps its characters too.
  EXPECT_EQ(unicode_round("台北市的干貝，范先生", 2, 4, 2), big5("台北市的干貝，范先生"));
  for (int typeface : {0, 1})
    for (int form : {0, 1, 2}) {
      SCOPED_TRACE(std::to_string(form) + " in typeface " + std::to_string(typeface));
      // Big5 made from Unicode takes the traditional forms the tables
      // choose, so a code may come back as another (干 as 幹), never as □,
      // "?" or nothing; the user-defined codes and both codes of each twin
      // come back as they were.
      const std::string back = unicode_round(unicode_round(text, 4, form, typeface), form, 4, typeface);
      EXPECT_EQ(back.size(), text.size());
      EXPECT_TRUE(unicode_round(unicode_round(special, 4, form, typeface), form, 4, typeface) == special);
      int other = 0;
      for (const auto& [got, want] : differences(back, text))
        if ((got == "\xA1\xBC" || got.find('?') != std::string::npos) && ++other <= 5)
          ADD_FAILURE() << utf8_of(got, platform::Codepage::Big5) << " for " << utf8_of(want, platform::Codepage::Big5);
      EXPECT_EQ(other, 0);
    }
  struct Case {
    const char* big5;
    const char* utf8;
  };
  const Case cases[] = {
      {"\xFA\x40", "\uE000"},        {"\x8E\x40", "\uE311"},        {"\x81\x40", "\uEEB8"},
      {"\xC6\xA1", "\uF6B1"},        {"\xA2\xCC", "\u5341\uFE00"}, {"\xA4\x51", "\u5341"},
      {"\xF9\xF9", "\u2550\uFE00"}, {"\xA2\xA4", "\u2550"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unicode_round(c.big5, 4, 2), c.utf8) << c.utf8;
    EXPECT_EQ(unicode_round(c.utf8, 2, 4), c.big5) << c.utf8;
    EXPECT_EQ(unicode_round(std::string("a") + c.utf8 + "b", 2, 4), std::string("a") + c.big5 + "b") << c.utf8;
  }
}

// Big5 goes to UTF-8 straight from byte to byte, whole or in parts on
// several threads, exactly as the editor's pair takes it through Unicode,
// and back as it was: the round-trip text and every pair of bytes that
// begins with a high byte (a lead before a line feed, where the parts are
// cut, among them), repeated until the text is long enough for parts.
TEST_F(RoundTrip, Big5ToUtf8WholeOrInPartsIsTheEditorsPair) {
  std::string block;
  for (const std::string& line : testing_support::big5_round_trip_lines()) block += line + "\n";
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead)
    for (unsigned next = 0; next <= 0xFF; ++next) {
      block += static_cast<char>(lead);
      block += static_cast<char>(next);
    }
  std::string text;
  while (text.size() < 1200 * 1024) text += block;
  const std::string expected = platform::big5_to_utf8(text);
  for (const std::size_t threads : {1u, 3u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::string out;
    if (threads == 1) {
      tranzel::StringSink whole(out);
      tranzel::UniConvert(text, 4, 2, false, 2, whole);
    } else {
      tranzel::BufferSink counter(nullptr, 0);
      ASSERT_TRUE(tranzel::UniConvertInParts(text, 4, 2, false, 2, counter, threads));
      out.resize(counter.total());
      tranzel::BufferSink writer(out.data(), out.size());
      ASSERT_TRUE(tranzel::UniConvertInParts(text, 4, 2, false, 2, writer, threads));
    }
    EXPECT_TRUE(out == expected) << out.size() << " bytes for " << expected.size();
    EXPECT_TRUE(unicode_round(out, 2, 4, 2) == text);
  }
}

}  // namespace
