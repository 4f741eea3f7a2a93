// A page of Traditional prose goes to GB and back with the shipped tables
// and fix lists.
#include "convert/tranzel.h"
#include "convert/src/unicode_text.h"
#include "fixture.h"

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

}  // namespace
