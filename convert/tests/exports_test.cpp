#include "convert/src/clipboard.h"
#include "convert/src/comma_text.h"
#include "convert/tranzel.h"
#include "fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace tranzel_test;

class Exports : public TranzelTest {};

TEST_F(Exports, SizeProtocol) {
  write_file(program_ / "b5fix.dat", fix_list({}));
  write_file(program_ / "GBfix.dat", fix_list({}));
  write_file(program_ / "STfix.dat", fix_list({}));
  char out[16];
  // Empty input: one zero byte.
  EXPECT_EQ(gbtobig5("", 0, nullptr, 0), 1);
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(gbtobig5("", 0, out, 1), 1);
  EXPECT_EQ(out[0], '\0');
  // A zero byte at the end is the terminator already.
  EXPECT_EQ(gbtobig5("AB\0", 3, nullptr, 0), 3);
  // inLen -1: up to the first NUL.
  EXPECT_EQ(big5togb("ABC", -1, nullptr, 0), 4);
  EXPECT_EQ(big5togb("ABC", -1, out, 4), 4);
  EXPECT_STREQ(out, "ABC");
  // The second call may reuse the first's result, but only for the same text.
  EXPECT_EQ(big5togb("XYZ", -1, out, 4), 4);
  EXPECT_STREQ(out, "XYZ");
  // One byte short: message, -1, out untouched.
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(big5togb("ABC", 3, out, 3), -1);
  EXPECT_EQ(out[0], 'x');
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "outbufsize is not big enough\r\nrequired size: 4 bytes");
  // Bad lengths and sizes.
  EXPECT_EQ(gbtobig5("ABC", -2, nullptr, 0), -1);
  EXPECT_EQ(gbtobig5("ABC", 3, out, -1), -1);
  EXPECT_EQ(gbtobig5(nullptr, 0, nullptr, 0), 1);
  // A truncated double-byte character at the end is dropped, not read past.
  EXPECT_EQ(gbtobig5("A\xB9", 2, out, 16), 2);
  EXPECT_STREQ(out, "A");
}

// The second call converts straight into the buffer, trusting the size the
// query found for that input; a caller that changed the input in between
// still gets the whole result or -1, never more than its buffer holds.
TEST_F(Exports, SecondCallWritesIntoTheBuffer) {
  write_file(program_ / "b5fix.dat", fix_list({"A,AAAA"}));
  write_file(program_ / "GBfix.dat", fix_list({}));
  write_file(program_ / "STfix.dat", fix_list({}));
  std::string in = "xyz";
  ASSERT_EQ(gbtobig5(in.data(), 3, nullptr, 0), 4);
  std::string out(8, '#');
  EXPECT_EQ(gbtobig5(in.data(), 3, out.data(), 4), 4);
  EXPECT_EQ(out, std::string("xyz\0####", 8));
  // Same place, other text: a shorter result is fine.
  in = "xy";
  EXPECT_EQ(gbtobig5(in.data(), 2, out.data(), 4), 3);
  EXPECT_EQ(out.substr(0, 3), std::string("xy\0", 3));
  in = "xyz";
  ASSERT_EQ(gbtobig5(in.data(), 3, nullptr, 0), 4);
  in = "xyA";  // now 6 bytes and a terminator
  EXPECT_EQ(gbtobig5(in.data(), 3, out.data(), 4), -1);
  EXPECT_EQ(out.substr(4), "####");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "outbufsize is not big enough\r\nrequired size: 7 bytes");
  // The size found then holds for the next call.
  EXPECT_EQ(gbtobig5(in.data(), 3, out.data(), 7), 7);
  EXPECT_EQ(out.substr(0, 7), std::string("xyAAAA\0", 7));
}

// A long text's size query keeps its result for the call after it: that
// call gives what converting gives, and a text changed in between (same
// place and length) is converted afresh, not answered from the old one.
TEST_F(Exports, LongTextsKeepTheQuerysResultOnlyForTheSameText) {
  write_file(program_ / "b5fix.dat", fix_list({"A,AAAA", "B,"}));
  write_file(program_ / "GBfix.dat", fix_list({}));
  write_file(program_ / "STfix.dat", fix_list({}));
  std::string in;
  while (in.size() < (3u << 20)) in += "xy\xB9\xFA\r\n";  // 国 -> 國
  in += "A";
  std::string want;
  while (want.size() < (3u << 20)) want += "xy\xB0\xEA\r\n";
  want += "AAAA";
  want += '\0';
  const int n = static_cast<int>(in.size());
  ASSERT_EQ(gbtobig5(in.data(), n, nullptr, 0), static_cast<int>(want.size()));
  std::string out(want.size(), '#');
  ASSERT_EQ(gbtobig5(in.data(), n, out.data(), static_cast<int>(out.size())), static_cast<int>(want.size()));
  EXPECT_TRUE(out == want);
  // Too small a buffer is refused and the next right one still served.
  ASSERT_EQ(gbtobig5(in.data(), n, nullptr, 0), static_cast<int>(want.size()));
  EXPECT_EQ(gbtobig5(in.data(), n, out.data(), static_cast<int>(out.size()) - 1), -1);
  out.assign(want.size(), '#');
  ASSERT_EQ(gbtobig5(in.data(), n, out.data(), static_cast<int>(out.size())), static_cast<int>(want.size()));
  EXPECT_TRUE(out == want);
  // Changed between the calls: a row that deletes in place of one that grows.
  ASSERT_EQ(gbtobig5(in.data(), n, nullptr, 0), static_cast<int>(want.size()));
  in.back() = 'B';
  want.resize(want.size() - 5);
  want += '\0';
  out.assign(want.size() + 4, '#');
  ASSERT_EQ(gbtobig5(in.data(), n, out.data(), static_cast<int>(out.size())), static_cast<int>(want.size()));
  EXPECT_TRUE(out.substr(0, want.size()) == want);
}

// A text long enough to go in parts on several threads: its size query
// converts the parts side by side into the memory it keeps, and the call
// after it gives what converting gives, whether the parts make as much as
// they take, much more (past what a part may grow in place: the parts are
// counted instead) or less; and a text changed in between is converted
// afresh.
TEST_F(Exports, LongTextsInPartsKeepTheQuerysResultOnlyForTheSameText) {
  write_file(program_ / "b5fix.dat", fix_list({"A,AAAA", "B,"}));
  write_file(program_ / "GBfix.dat", fix_list({}));
  write_file(program_ / "STfix.dat", fix_list({}));
  struct Case {
    const char* name;
    std::string line, converted;
  };
  for (const Case& c : {Case{"as long", "xy\xB9\xFA\r\n", "xy\xB0\xEA\r\n"},
                        Case{"longer", "A\xB9\xFA\r\n", "AAAA\xB0\xEA\r\n"},
                        Case{"shorter", "B\xB9\xFA\r\n", "\xB0\xEA\r\n"}}) {
    std::string in, want;
    while (in.size() < (6u << 20)) {
      in += c.line;
      want += c.converted;
    }
    want += '\0';
    const int n = static_cast<int>(in.size());
    ASSERT_EQ(gbtobig5(in.data(), n, nullptr, 0), static_cast<int>(want.size())) << c.name;
    std::string out(want.size(), '#');
    ASSERT_EQ(gbtobig5(in.data(), n, out.data(), static_cast<int>(out.size())), static_cast<int>(want.size()));
    EXPECT_TRUE(out == want) << c.name;
    // Changed between the calls, in the middle and at the end: the first
    // four bytes of a line become 美美.
    auto change = [&](std::string& text) {
      for (const std::size_t at : {in.size() / 2 / c.line.size() * c.line.size(), in.size() - c.line.size()})
        text.replace(at, 4, "\xC3\xC0\xC3\xC0");
    };
    std::string changed_in(in);
    change(changed_in);
    const std::string changed = convert_text(gbtobig5, changed_in);
    ASSERT_EQ(gbtobig5(in.data(), n, nullptr, 0), static_cast<int>(want.size()));
    change(in);
    out.assign(std::max(want.size(), changed.size() + 1), '#');
    ASSERT_EQ(gbtobig5(in.data(), n, out.data(), static_cast<int>(out.size())),
              static_cast<int>(changed.size() + 1));
    EXPECT_TRUE(out.compare(0, changed.size() + 1, changed + '\0') == 0) << c.name;
    EXPECT_NE(changed + '\0', want) << c.name;
  }
}

// Callers may convert on several threads at once: each thread's size
// query serves its own next call, whatever the others convert meanwhile.
TEST_F(Exports, ThreadsConvertSideBySide) {
  write_file(program_ / "b5fix.dat", fix_list({"A,AAAA", "B,", "\xB0\xEA\xB0\xEA,X"}));
  write_file(program_ / "GBfix.dat", fix_list({"C,CC"}));
  write_file(program_ / "STfix.dat", fix_list({}));
  // Texts of several lengths, short and long (a long one keeps its result
  // in pages of its own), each converted one way.
  std::vector<std::string> texts;
  for (const std::size_t lines : {1u, 40u, 5000u, 130000u}) {
    std::string t;
    for (std::size_t k = 0; k < lines; ++k) t += k % 3 ? "xy\xB9\xFA\xB9\xFA" "AB\r\n" : "C\xB9\xFA" "B\r\n";
    texts.push_back(t);
  }
  auto convert = [](int (*fn)(const char*, int, char*, int), const std::string& in) {
    const int size = fn(in.data(), static_cast<int>(in.size()), nullptr, 0);
    std::string out(static_cast<std::size_t>(std::max(size, 0)), '#');
    if (fn(in.data(), static_cast<int>(in.size()), out.data(), size) != size) return std::string("failed");
    return out;
  };
  std::vector<std::string> want;
  for (const std::string& t : texts) {
    want.push_back(convert(gbtobig5, t));
    want.push_back(convert(big5togb, t));
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round)
        for (std::size_t k = 0; k < texts.size(); ++k) {
          const std::size_t which = (k + static_cast<std::size_t>(t)) % texts.size();
          const bool to_big5 = (round + t) % 2 == 0;
          if (convert(to_big5 ? gbtobig5 : big5togb, texts[which]) != want[2 * which + (to_big5 ? 0 : 1)]) ++wrong;
        }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Exports, UniconvertChecksCodesAndTypeface) {
  EXPECT_EQ(uniconvert("A", 1, nullptr, 0, 5, 0, 2, 0), -1);
  EXPECT_EQ(uniconvert("A", 1, nullptr, 0, 0, 7, 2, 0), -1);
  EXPECT_EQ(uniconvert("A", 1, nullptr, 0, 2, 0, 3, 0), -1);
  EXPECT_EQ(messages_, (std::vector<std::string>{"incode/outcode must be in the range of 0..4",
                                                 "incode/outcode must be in the range of 0..4",
                                                 "typeface must be in the range of 0..2"}));
}

// Converts with uniconvert through both calls; the terminator is cut off.
std::string uni(std::string_view in, int incode, int outcode, int typeface = 2, int bom = 0) {
  int size = uniconvert(in.data(), static_cast<int>(in.size()), nullptr, 0, incode, outcode, typeface, bom);
  if (size < 0) return "<error>";
  std::string out(static_cast<std::size_t>(size), '\0');
  EXPECT_EQ(uniconvert(in.data(), static_cast<int>(in.size()), out.data(), size, incode, outcode, typeface, bom), size);
  out.resize(static_cast<std::size_t>(size) - (outcode <= 1 ? 2 : 1));
  return out;
}

TEST_F(Exports, UniconvertBetweenUnicodeForms) {
  install_shipped_lists();
  EXPECT_EQ(uniconvert("A", 1, nullptr, 0, 2, 0, 2, 1), 6);
  EXPECT_EQ(uni("A", 2, 0, 2, 1), std::string("\xFF\xFE" "A\0", 4));
  // Characters beyond U+FFFF: four UTF-8 bytes <-> a surrogate pair.
  const std::string smile8 = "\xF0\x9F\x98\x80", smile16le("\x3D\xD8\x00\xDE", 4);
  EXPECT_EQ(uni(smile8, 2, 0), smile16le);
  EXPECT_EQ(uni(smile16le, 0, 2), smile8);
  EXPECT_EQ(uni(std::string("\xFF\xFE", 2) + smile16le, 0, 1), std::string("\xD8\x3D\xDE\x00", 4));
  EXPECT_EQ(uni(smile8 + "\xE5\xA4\xB4", 2, 2, 0), smile8 + "\xE9\xA0\xAD");  // 头 -> 頭
  // Odd UTF-16: the half unit is dropped; inLen -1 stops at the zero unit.
  EXPECT_EQ(uni(std::string("A\0B", 3), 0, 2), "A");
  EXPECT_EQ(uniconvert(std::string("A\0B\0\0\0C\0", 8).data(), -1, nullptr, 0, 0, 2, 2, 0), 3);
  // UTF-8 mark skipped; broken UTF-8 becomes U+FFFD and loses no letter.
  EXPECT_EQ(uni("\xEF\xBB\xBF" "a\xE4" "b", 2, 2, 0), "a\xEF\xBF\xBD" "b");
}

// A Unicode form into itself with the characters kept is the text as it
// is, with the byte-order mark the call asks for: one when asked (never
// two), none otherwise, whether the input had one or not.
TEST_F(Exports, UniconvertIntoItsOwnFormWritesTheMarkAsked) {
  struct Form {
    int code;
    std::string mark, text;
  } const forms[] = {{0, std::string("\xFF\xFE", 2), std::string("A\0\x2D\x4E", 4)},
                     {1, std::string("\xFE\xFF", 2), std::string("\0A\x4E\x2D", 4)},
                     {2, "\xEF\xBB\xBF", "A\xE4\xB8\xAD"}};
  for (const Form& f : forms)
    for (const bool marked : {false, true})
      for (const int bom : {0, 1}) {
        SCOPED_TRACE("code " + std::to_string(f.code) + (marked ? ", a mark in" : "") + ", bom " + std::to_string(bom));
        EXPECT_EQ(uni((marked ? f.mark : "") + f.text, f.code, f.code, 2, bom), (bom ? f.mark : "") + f.text);
      }
  EXPECT_EQ(uniconvert("A", 1, nullptr, 0, 2, 2, 2, 1), 5);  // EF BB BF 41 00
}

TEST_F(Exports, UniconvertCharacterForms) {
  install_shipped_lists();
  EXPECT_EQ(uni("头发和面条", 2, 2, 0), "頭髮和麵條");
  EXPECT_EQ(uni("頭髮和麵條", 2, 2, 1), "头发和面条");
  EXPECT_EQ(utf8_of(uni("头发", 2, 4, 0), platform::Codepage::Big5), "頭髮");
  EXPECT_EQ(utf8_of(uni("头发", 2, 4, 1), platform::Codepage::Big5), "頭髮");  // Big5 holds no simplified forms
  // Kept (typeface 2), a character Big5 holds is itself and one it lacks
  // is "?", as the system's conversion writes it.
  EXPECT_EQ(utf8_of(uni("台干头", 2, 4, 2), platform::Codepage::Big5), "台干?");
  EXPECT_EQ(utf8_of(uni(big5("頭髮"), 4, 3, 1), platform::Codepage::Gbk), "头发");
  EXPECT_EQ(uni(gb("头发"), 3, 4), big5("頭髮"));
  // Characters that GB lacks pass the change of forms untouched.
  EXPECT_EQ(uni("😀头", 2, 2, 0), "😀頭");
}

// Big5 to Big5 keeps every character, also those GB lacks.
TEST_F(Exports, Big5StaysBig5) {
  install_shipped_lists();
  // 干 would become 幹 through GB; the last code is one that GBK lacks.
  const std::string text = big5("干杯，乾坤") + "\xA1\xC3";
  for (int typeface : {0, 1, 2}) EXPECT_EQ(uni(text, 4, 4, typeface), text);
  // From Unicode, what GB lacks but Big5 holds is kept too.
  EXPECT_EQ(uni(utf8_of("\xA1\xC3", platform::Codepage::Big5), 2, 4), "\xA1\xC3");
}

TEST_F(Exports, DetectionAndKeyExports) {
  EXPECT_EQ(getcodemethod(""), 5);
  EXPECT_EQ(getcodemethod(nullptr), 5);
  EXPECT_EQ(getcodemethod("\xFF\xFE" "A"), 0);
  write_file(program_ / "b5fix.dat", fix_list({"A,B"}));
  write_file(program_ / "GBfix.dat", fix_list({"C,D"}));
  write_file(program_ / "STfix.dat", fix_list({}));
  EXPECT_EQ(uni("A", 3, 4), "B");
  write_file(program_ / "b5fix.dat", fix_list({"A,E"}));
  EXPECT_EQ(uni("A", 3, 4), "B");  // initialisation happens once
  stgenkey();
  EXPECT_EQ(uni("A", 3, 4), "B");
  b5genkey();
  EXPECT_EQ(uni("A", 3, 4), "E");
  write_file(program_ / "GBfix.dat", fix_list({"C,F"}));
  gbgenkey();
  char out[4];
  EXPECT_EQ(big5togb("C", 1, out, 4), 2);
  EXPECT_STREQ(out, "F");
}

TEST_F(Exports, ClipboardConvertsItsTextInPlace) {
  install_shipped_lists();
  std::string board = "头发 and 面条";
  int sets = 0;
  tranzel::set_clipboard_backend({[&](std::string& t) { t = board; return true; },
                                  [&](std::string_view t) { board = t; ++sets; return true; }});
  clpbrd_g2b();
  EXPECT_EQ(board, "頭髮 and 麵條");
  clpbrd_b2g();
  EXPECT_EQ(board, "头发 and 面条");
  board.clear();
  clpbrd_g2b();
  EXPECT_EQ(sets, 2);  // an empty clipboard stays as it is
  tranzel::set_clipboard_backend({});
}

// GB characters that Big5 holds only in the form Taiwan writes them take
// that form, through the table and through uniconvert alike.
TEST_F(Exports, GbCharactersTakeTheirTaiwanForm) {
  install_shipped_lists();
  const std::pair<const char*, const char*> cases[] = {
      {"他看着我", "他看著我"}, {"幺", "么"}, {"爲", "為"}, {"衆", "眾"}, {"啓", "啟"},
      {"羣", "群"},             {"牀", "床"}, {"麪", "麵"}, {"峯", "峰"},
  };
  for (const auto& [simplified, traditional] : cases) {
    EXPECT_EQ(utf8_of(convert_text(gbtobig5, gb(simplified)), platform::Codepage::Big5), traditional) << simplified;
    const std::string utf8 = simplified;
    const int size = uniconvert(utf8.data(), static_cast<int>(utf8.size()), nullptr, 0, 2, 4, 0, 0);
    std::string out(static_cast<std::size_t>(size), '\0');
    ASSERT_EQ(uniconvert(utf8.data(), static_cast<int>(utf8.size()), out.data(), size, 2, 4, 0, 0), size);
    out.pop_back();
    EXPECT_EQ(utf8_of(out, platform::Codepage::Big5), traditional) << simplified;
  }
}

// Character by character through the tables alone: no word form, no
// regional term; a GB character that is one of its own traditional forms
// stays itself, and each one's text comes back through the other side.
TEST_F(Exports, CharacterConversionChangesCharactersOnly) {
  install_shipped_lists();
  const struct {
    const char* gb;   // as GB holds it
    const char* big5; // as the character conversion gives it in Big5
  } cases[] = {
      {"这是简体中文的文件内容", "這是簡體中文的文件內容"},  // 文件, not 檔案
      {"台北的干贝，之后", "台北的干貝，之后"},                // 台 干 后 stay
      {"硅谷", "硅谷"},                                        // not 矽谷
      {"头发，信息", "頭發，信息"},                            // characters: 發, not 髮
  };
  for (const auto& c : cases) {
    const std::string big5_text = convert_text(gbtobig5chars, gb(c.gb));
    EXPECT_EQ(utf8_of(big5_text, platform::Codepage::Big5), c.big5) << c.gb;
    EXPECT_EQ(convert_text(big5togbchars, big5_text), gb(c.gb)) << c.gb;
  }
  // Big5 to GB takes each character's GB form: 資料 is 资料, never 数据.
  EXPECT_EQ(utf8_of(convert_text(big5togbchars, big5("資料，臺灣，乾淨")), platform::Codepage::Gbk),
            "资料，台湾，干净");
  // What the table has no counterpart for is the white square; bytes below
  // 0x81 stay, and a lead byte before one that cannot follow it is "?".
  EXPECT_EQ(convert_text(big5togbchars, "\xFA\x40 A\xA4\n"), "\xA1\xF5 A?\n");
}

// Characters GB holds are never □: € (A3E1) at its GB18030 code A2E3,
// both ways, and the ETen numbers (①, ⑩, ⑴, ⅹ at C6A1-C6BE) at their GB
// codes; the character conversion takes those back to their codes.
TEST_F(Exports, EuroAndTheEtenNumbersHaveTheirGbCodes) {
  install_shipped_lists();
  const std::string big5_text = "\xA3\xE1\xC6\xA1\xC6\xAA\xC6\xAB\xC6\xBE";
  const std::string gb_text = "\xA2\xE3" + gb("①⑩⑴ⅹ");
  for (auto* to_gb : {big5togb, big5togbchars}) EXPECT_EQ(convert_text(to_gb, big5_text), gb_text);
  EXPECT_EQ(convert_text(gbtobig5chars, gb_text), big5_text);
  EXPECT_EQ(convert_text(gbtobig5, "\xA2\xE3"), "\xA3\xE1");
}

// The shipped regional terms change the words they are for and keep the
// everyday words that hold them, both ways: each Taiwan text converts to
// the mainland text beside it and back.
TEST_F(Exports, RegionalTermsKeepTheEverydayWordsAroundThem) {
  install_shipped_lists();
  const std::pair<const char*, const char*> texts[] = {
      // Everyday words that hold a term.
      {"法院依法執行死刑。", "法院依法执行死刑。"},
      {"艾德華和理查德建立外交關係。", "艾德华和理查德建立外交关系。"},
      {"方程式賽車", "方程式赛车"},
      {"穿過傳送門", "穿过传送门"},
      {"人事檔案", "人事档案"},
      {"參考資料來源", "参考资料来源"},
      {"卜算子", "卜算子"},
      {"紅頭文件", "红头文件"},
      {"短信息", "短信息"},
      {"法律程序", "法律程序"},
      // The terms themselves, also where one term is a piece of another.
      {"儲存裝置", "存储设备"},
      {"原始碼", "源代码"},
      {"執行程式", "运行程序"},
      {"資料庫的資料", "数据库的数据"},
      {"檔案", "文件"},
      {"標頭檔案", "头文件"},
  };
  for (const auto& [taiwan, mainland] : texts) {
    EXPECT_EQ(utf8_of(convert_text(big5togb, big5(taiwan)), platform::Codepage::Gbk), mainland) << taiwan;
    EXPECT_EQ(utf8_of(convert_text(gbtobig5, gb(mainland)), platform::Codepage::Big5), taiwan) << mainland;
  }
}

// A regional term of one character changes only the phrases that hold it:
// words that share the character keep it.
TEST_F(Exports, RegionalTermsOfOneCharacterStayInTheirPhrases) {
  install_shipped_lists();
  const std::pair<const char*, const char*> to_gb[] = {
      {"商埠", "商埠"}, {"埠頭", "埠头"}, {"通訊埠", "通信端口"},
  };
  for (const auto& [traditional, simplified] : to_gb)
    EXPECT_EQ(utf8_of(convert_text(big5togb, big5(traditional)), platform::Codepage::Gbk), simplified) << traditional;
  EXPECT_EQ(utf8_of(convert_text(gbtobig5, gb("通信端口")), platform::Codepage::Big5), "通訊埠");
  // No shipped row takes a longer term to one character.
  for (const std::string& line : tranzel::split_lines(read_file(program_ / "STfix.dat"))) {
    const std::vector<std::string> f = tranzel::split_comma_text(line);
    if (f.size() == 2 && f[1].size() == 2 && static_cast<unsigned char>(f[1][0]) >= 0x81) {
      EXPECT_EQ(f[0].size(), 2u) << utf8_of(line, platform::Codepage::Big5);
    }
  }
}

// A lead byte before a byte that cannot follow it is "?" alone and the
// byte after it stays, whatever that byte is and wherever the text is cut;
// a UTF-8 byte-order mark at the start is no character and passes as it is.
TEST_F(Exports, StrayLeadByteKeepsTheByteAfterIt) {
  install_shipped_lists();
  struct Case {
    std::string in, gb_to_big5, big5_to_gb;
  };
  const std::string zhong_b5 = big5("中"), zhong_gb = gb("中");
  std::vector<Case> cases;
  for (const char next : {'\n', '\r', ' ', '\x7F', '\0', '0', '\t'}) {
    const std::string tail = std::string(1, next) + "B";
    cases.push_back({std::string("A\xA4") + tail, "A?" + tail, "A?" + tail});
  }
  // After a whole character, and a lead byte at the very end (dropped).
  cases.push_back({zhong_gb + "\xB7\n", "", ""});
  cases.back().gb_to_big5 = zhong_b5 + "?\n";
  cases.push_back({zhong_b5 + "\xB7\n", "", ""});
  cases.back().big5_to_gb = zhong_gb + "?\n";
  cases.push_back({"A\xA4", "A", "A"});
  // A byte-order mark, then a line feed or a character.
  cases.push_back({"\xEF\xBB\xBF\n", "\xEF\xBB\xBF\n", "\xEF\xBB\xBF\n"});
  cases.push_back({"\xEF\xBB\xBF" + zhong_gb + "\n", "\xEF\xBB\xBF" + zhong_b5 + "\n", ""});
  cases.push_back({"\xEF\xBB\xBF" + zhong_b5 + "\n", "", "\xEF\xBB\xBF" + zhong_gb + "\n"});
  for (const Case& c : cases) {
    if (!c.gb_to_big5.empty()) {
      EXPECT_EQ(convert_text(gbtobig5, c.in), c.gb_to_big5) << c.in;
    }
    if (!c.big5_to_gb.empty()) {
      EXPECT_EQ(convert_text(big5togb, c.in), c.big5_to_gb) << c.in;
    }
  }
  // In a text long enough to go in parts on several threads, each stray
  // lead keeps its line feed: as many lines come out as went in.
  std::string text;
  while (text.size() < (5u << 20)) text += zhong_gb + "\xB7\n" + zhong_gb + zhong_gb + "\n";
  const std::string out = convert_text(gbtobig5, text);
  EXPECT_EQ(out.size(), text.size());
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(text.begin(), text.end(), '\n'));
}

// A settings folder left alone for a while is looked up once, then only
// the files found in it are checked: a list added to it later, and one
// written over in place, still reach the next conversion.
TEST_F(Exports, ListsChangedInASettledSettingsFolderReachTheNextConversion) {
  write_file(program_ / "b5fix.dat", fix_list({}));
  write_file(program_ / "STfix.dat", fix_list({}));
  // Past the folder's last tick (on a folder whose times are whole seconds
  // the lookups simply go on afresh).
  const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
  // A list written, its time moved on so that its packed age (two-second
  // steps) tells the index it is stale.
  const auto write_list = [](const fs::path& p, const std::string& bytes, int later) {
    write_file(p, bytes);
    fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(later));
  };
  EXPECT_EQ(convert_text(gbtobig5, gb("网络软件")), big5("網絡軟件"));
  settle();
  EXPECT_EQ(convert_text(gbtobig5, gb("网络软件")), big5("網絡軟件"));
  // Added under a name of another case, as a user may copy it in.
  write_list(settings_ / "stfix.DAT", fix_list({big5("軟件,軟體")}), 10);
  EXPECT_EQ(convert_text(gbtobig5, gb("网络软件")), big5("網絡軟體"));
  settle();
  EXPECT_EQ(convert_text(gbtobig5, gb("网络软件")), big5("網絡軟體"));
  // Written over in place: the folder's entries stay as they were.
  write_list(settings_ / "stfix.DAT", fix_list({big5("軟件,軟體"), big5("網絡,網路")}), 20);
  EXPECT_EQ(convert_text(gbtobig5, gb("网络软件")), big5("網路軟體"));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Exports, MissingDataFolderStillConvertsByTable) {
  fs::remove_all(program_);
  EXPECT_EQ(uni(gb("国家"), 3, 4), big5("國家"));
  EXPECT_EQ(messages_.size(), 4u);  // each missing list reported
}

}  // namespace
