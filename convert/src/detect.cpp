/*
 * Guesses an encoding number from raw bytes, taking the strongest evidence first and returning at
 * the first firm answer. Two-byte codes are looked up in two fixed sets, built once on first use,
 * and the set with more hits wins. Text without evidence, such as plain ASCII, gives 5.
 */
#include "convert/src/detect.h"

#include "convert/src/code_tables.h"
#include "convert/src/resources.h"

#include <array>
#include <bitset>

namespace tranzel {

namespace {

constexpr std::size_t kUtf8Sample = 3006;
constexpr std::size_t kUtf8Enough = 3000;
constexpr int kMaxVotes = 5120;

using CodeSet = std::bitset<0x10000>;

CodeSet make_set(const unsigned char* table) {
  CodeSet s;
  // Two table bytes make one code, high byte first, so the 244 bytes give 122 codes.
  for (std::size_t i = 0; i + 1 < 244; i += 2) s.set(static_cast<std::size_t>(table[i] << 8 | table[i + 1]));
  return s;
}

const CodeSet& big5_list() {
  static const CodeSet s = make_set(res::kTestTbl1);
  return s;
}
const CodeSet& gb_list() {
  static const CodeSet s = make_set(res::kTestTbl2);
  return s;
}

}  // namespace

bool LooksLikeUTF8(std::string_view bytes) {
  const std::size_t n = std::min(bytes.size(), kUtf8Sample);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  bool answer = false;
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t more;
    if ((c & 0xE0) == 0xC0) more = 1;
    else if ((c & 0xF0) == 0xE0) more = 2;
    else if ((c & 0xF8) == 0xF0) more = 3;  // characters beyond U+FFFF
    else return false;
    // A sequence cut off by the end of the sample is judged on what the
    // sample holds of it: it neither proves nor disproves anything.
    if (i + more >= n) {
      for (std::size_t k = i + 1; k < n; ++k)
        if ((p[k] & 0xC0) != 0x80) return false;
      // False if only ASCII came before the cut, true if a whole sequence did.
      return answer;
    }
    for (std::size_t k = 1; k <= more; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    answer = true;
    i += more + 1;
    // The sample runs 6 bytes past this mark, so a sequence starting at or before it is never cut
    // by the sample limit.
    if (i > kUtf8Enough) return true;
  }
  return answer;
}

int DetectCodeMethod(std::string_view bytes) {
  if (bytes.size() < 2) return 5;
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  if (b(0) == 0xFF && b(1) == 0xFE) return 0;
  if (b(0) == 0xFE && b(1) == 0xFF) return 1;
  if (b(0) == 0xEF && b(1) == 0xBB && bytes.size() > 2 && b(2) == 0xBF) return 2;
  if (LooksLikeUTF8(bytes)) return 2;

  int seen = 0, big5_hits = 0, gb_hits = 0, outside_gb2312 = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    if (b(i) < 0x81) {
      ++i;
      continue;
    }
    if (i + 1 >= bytes.size()) break;
    unsigned code = static_cast<unsigned>(b(i)) << 8 | b(i + 1);
    // The second byte is skipped whatever its value, which keeps the pairs aligned.
    i += 2;
    if (big5_list().test(code)) ++big5_hits;
    if (gb_list().test(code)) ++gb_hits;
    if (!IsGB2312Code(code, 0)) ++outside_gb2312;
    if (++seen > kMaxVotes) break;
  }
  if (seen == 0) return 5;
  if (gb_hits > big5_hits) return 3;
  if (big5_hits > gb_hits) return 4;
  if (seen <= 50) return 5;
  // On a tie over more than 50 pairs, codes outside GB2312 decide: 5 of 100 is above 4 percent and
  // gives 4, while 4 of 100 gives 3.
  return static_cast<double>(outside_gb2312) / seen * 100.0 > 4.0 ? 4 : 3;
}

}  // namespace tranzel
