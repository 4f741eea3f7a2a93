// Arbitrary bytes through every export and as fix lists and index files:
// each call gives a defined result and touches no memory it should not
// (the sanitizer build checks the second part).
#include "convert/tranzel.h"
#include "fixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace tranzel_test;

std::string noise(std::mt19937& rng, std::size_t max_len) {
  // Mostly high bytes, with line ends, commas, quotes and NULs among them.
  static const char specials[] = {'\r', '\n', ',', '"', ' ', '\0', 'A', '\x80', '\xFF', '\xFE'};
  std::uniform_int_distribution<std::size_t> len(0, max_len);
  std::uniform_int_distribution<int> byte(0, 255), pick(0, 9), kind(0, 3);
  std::string s(len(rng), '\0');
  for (char& c : s) c = kind(rng) == 0 ? specials[pick(rng)] : static_cast<char>(byte(rng));
  return s;
}

class Garbage : public TranzelTest {};

TEST_F(Garbage, EveryExportGivesADefinedResult) {
  std::mt19937 rng(20261214);
  write_file(program_ / "b5fix.dat", noise(rng, 4000));
  write_file(program_ / "GBfix.dat", noise(rng, 4000));
  write_file(program_ / "STfix.dat", noise(rng, 4000));
  for (int round = 0; round < 40; ++round) {
    std::string in = noise(rng, 200);
    const int len = static_cast<int>(in.size());
    for (auto fn : {gbtobig5, big5togb}) {
      int size = fn(in.data(), len, nullptr, 0);
      ASSERT_GE(size, 1);
      std::string out(static_cast<std::size_t>(size), 'x');
      ASSERT_EQ(fn(in.data(), len, out.data(), size), size);
      EXPECT_EQ(out.back(), '\0');
    }
    for (int incode = 0; incode <= 4; ++incode)
      for (int outcode = 0; outcode <= 4; ++outcode)
        for (int typeface = 0; typeface <= 2; ++typeface) {
          int size = uniconvert(in.data(), len, nullptr, 0, incode, outcode, typeface, round % 2);
          ASSERT_GE(size, 1) << incode << outcode << typeface;
          std::string out(static_cast<std::size_t>(size), 'x');
          ASSERT_EQ(uniconvert(in.data(), len, out.data(), size, incode, outcode, typeface, round % 2), size);
        }
    std::string text = in + '\0';
    int code = getcodemethod(text.c_str());
    EXPECT_TRUE(code >= 0 && code <= 5);
  }
}

TEST_F(Garbage, DamagedIndexFilesNeverBreakALoad) {
  std::mt19937 rng(7);
  install_shipped_lists();
  b5genkey();
  gbgenkey();
  for (int round = 0; round < 4; ++round) {
    for (const char* f :
         {"key1.ndx", "b5_1.ndx", "b5_2.ndx", "b5_map.ndx", "key2.ndx", "gb_1.ndx", "gb_2.ndx", "gb_map.ndx"}) {
      fs::permissions(settings_ / f, fs::perms::owner_write, fs::perm_options::add);
      std::string bytes = read_file(settings_ / f);
      // Flip some bytes of the real file, or cut it short.
      for (int k = 0; k < 8 && !bytes.empty(); ++k)
        bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(rng)] ^= 0x5A;
      if (round % 3 == 0) bytes.resize(bytes.size() / 2);
      write_file(settings_ / f, bytes);
    }
    tranzel::reset_state();
    char out[8];
    ASSERT_GE(gbtobig5("\xCD\xB7", 2, out, sizeof out), 1);
    ASSERT_GE(big5togb("\xC0\x59", 2, out, sizeof out), 1);
  }
}

}  // namespace
