// [phon] and %Phon against small reading tables made here, so that each
// reading and rule is known; the shipped tables are exercised by the case
// folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/core/system_variables.h"
#include "editor/phonetic/reading_table.h"
#include "editor/tests/engine_fixture.h"

namespace fs = std::filesystem;

namespace {

// 中 A4A4 (index 66), 文 A4E5 (131), 行 A6E6 (446), 銀 BBC8 (3713).
const std::string ZHONG = "\xA4\xA4", WEN = "\xA4\xE5", HANG = "\xA6\xE6", YIN = "\xBB\xC8";
const std::string R_ZHONG = "\x83\x40", R_WEN = "\x83\x41", R_XING = "\x83\x42", R_HANG = "\x83\x43",
                  R_YIN = "\x83\x44";
const std::string COMMA = "\xA1\x41";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string reading_table_bytes() {
  std::vector<std::string> lines(READING_TABLE_LINES);
  lines[66] = R_ZHONG;
  lines[131] = R_WEN;
  lines[446] = R_XING + R_HANG;
  lines[3713] = R_YIN;
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// 行: reading 2 before a pause ("，"), reading 2 after 銀.
std::string rules_bytes() {
  std::string data;
  data += static_cast<char>(2);
  data += static_cast<char>(2) + COMMA + '\0';
  data += static_cast<char>(-2) + YIN + '\0';
  std::string out("\x01\x00", 2);
  out += HANG;
  out += std::string("\x00\x00", 2);
  return out + data;
}

class PhonTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir_ = fs::temp_directory_path() / ("scrivane_phon_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "prog");
    put(dir_ / "prog" / "BIG5PHON.DAT", reading_table_bytes());
    put(dir_ / "prog" / "PHONS.TBL", rules_bytes());
    platform::set_program_folder(dir_ / "prog");
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
    EngineTest::TearDown();
  }
  // Runs [phon] on input text; the output file's bytes.
  std::string phon(const std::string& input, const std::string& option, int* result = nullptr) {
    put(dir_ / "in.txt", input);
    fs::remove(dir_ / "out.txt");
    EXPECT_EQ(run("[phon in.txt out.txt " + option + "]"), 0);
    if (result) *result = command_results.result;
    return slurp(dir_ / "out.txt");
  }
  fs::path dir_, old_cwd_;
};

TEST(ReadingIndex, FollowsTheBig5Ranges) {
  EXPECT_EQ(big5_reading_index(0xA4, 0x40), 0);
  EXPECT_EQ(big5_reading_index(0xC6, 0x7E), 5400);
  EXPECT_EQ(big5_reading_index(0xC9, 0x40), 5401);
  EXPECT_EQ(big5_reading_index(0xA4, 0xA4), 66);
  EXPECT_EQ(big5_reading_index(0xA1, 0x41), -1);
  EXPECT_EQ(big5_reading_index(0xC6, 0xA1), -1);
  EXPECT_EQ(big5_reading_index(0xA4, 0x30), -1);
  EXPECT_TRUE(is_phonetic_glyph(0x83, 0x40));
  EXPECT_TRUE(is_phonetic_glyph(0x8B, 0x6D));
  EXPECT_FALSE(is_phonetic_glyph(0x8B, 0x6E));
  EXPECT_FALSE(is_phonetic_glyph(0xA4, 0x40));
}

TEST_F(PhonTest, ReadingLineAboveCoversChineseAndBlanksTheRest) {
  EXPECT_EQ(phon(ZHONG + WEN + " ok\r\nplain\r\n", "/au"),
            R_ZHONG + R_WEN + "   \r\n" + ZHONG + WEN + " ok\r\nplain\r\n");
  EXPECT_EQ(command_results.result, 1);
  // A tab stays in the reading line so that the columns keep matching.
  EXPECT_EQ(phon("\t" + ZHONG + "\n", "/au"), "\t" + R_ZHONG + "\n\t" + ZHONG + "\n");
}

TEST_F(PhonTest, InlineReadingsFollowTheirCharactersAndRemovingGivesTheTextBack) {
  const std::string text = ZHONG + "x" + WEN + "\r\n\r\n" + "ab\r\n";
  const std::string inline_ = phon(text, "/ar");
  EXPECT_EQ(inline_, ZHONG + R_ZHONG + "x" + WEN + R_WEN + "\r\n\r\nab\r\n");
  put(dir_ / "in.txt", inline_);
  EXPECT_EQ(run("[phon in.txt in.txt /d]"), 0);  // the input is the output too
  EXPECT_EQ(slurp(dir_ / "in.txt"), text);
  // Above-placed readings vanish with their lines; so do blank-only lines.
  const std::string above = phon(ZHONG + "\n \t\n", "/au");
  EXPECT_EQ(phon(above, "-D"), ZHONG + "\n");
}

TEST_F(PhonTest, PolyphonesFollowTheirNeighbours) {
  // Before a pause, a symbol or the end of the text: reading 2.
  EXPECT_EQ(phon(HANG + ZHONG + "\n", "/ar"), HANG + R_XING + ZHONG + R_ZHONG + "\n");
  EXPECT_EQ(phon(HANG + "\n", "/ar"), HANG + R_HANG + "\n");
  EXPECT_EQ(phon(HANG + "\xA1\x43\n", "/ar"), HANG + R_HANG + "\xA1\x43\n");
  EXPECT_EQ(phon(HANG + "a\n", "/ar"), HANG + R_HANG + "a\n");
  // The next character may be on the next line.
  EXPECT_EQ(phon(HANG + "  \n  " + ZHONG + "\n", "/ar"), HANG + R_XING + "  \n  " + ZHONG + R_ZHONG + "\n");
  // After 銀, also across a line end; a letter between clears it.
  EXPECT_EQ(phon(YIN + "\n" + HANG + ZHONG + "\n", "/ar"), YIN + R_YIN + "\n" + HANG + R_HANG + ZHONG + R_ZHONG + "\n");
  EXPECT_EQ(phon(YIN + "a" + HANG + ZHONG + "\n", "/ar"), YIN + R_YIN + "a" + HANG + R_XING + ZHONG + R_ZHONG + "\n");
}

TEST_F(PhonTest, OptionsKeepTheirStateAndUnknownOnesDoNothing) {
  int result = -1;
  EXPECT_EQ(phon(ZHONG + "\n", "/x", &result), "");
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
  EXPECT_EQ(phon(ZHONG + "\n", "/a"), ZHONG + R_ZHONG + "\n");  // /a is inline
  EXPECT_EQ(phon(ZHONG + "\n", "keep"), ZHONG + R_ZHONG + "\n");  // as the last run
  EXPECT_EQ(phon(ZHONG + "\n", "/AU"), R_ZHONG + "\n" + ZHONG + "\n");
  EXPECT_EQ(phon(ZHONG + "\n", "/ax"), R_ZHONG + "\n" + ZHONG + "\n");  // placement unchanged
  EXPECT_EQ(phon(ZHONG + "\n", "/aux", &result), "");
  EXPECT_EQ(result, 0);
}

TEST_F(PhonTest, BadUseAndMissingFiles) {
  EXPECT_EQ(run("[phon in.txt out.txt]"), ERR_BAD_COMMAND);
  EXPECT_EQ(run("[phon a b /au extra]"), ERR_BAD_COMMAND);
  // An input that cannot be read: result 0 and no error.
  EXPECT_EQ(run("[phon missing.txt out.txt /au]"), 0);
  EXPECT_EQ(command_results.result, 0);
  EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
  fs::remove(dir_ / "prog" / "PHONS.TBL");
  put(dir_ / "in.txt", ZHONG);
  EXPECT_EQ(run("[phon in.txt out.txt /au]"), ERR_BAD_FILE_NAME);
  ASSERT_FALSE(host.boxes.empty());
  EXPECT_NE(host.boxes.back().find("PHONS.TBL"), std::string::npos);
  fs::remove(dir_ / "prog" / "BIG5PHON.DAT");
  EXPECT_EQ(run("[phon in.txt out.txt /au]"), ERR_BAD_FILE_NAME);
  EXPECT_NE(host.boxes.back().find("BIG5PHON.DAT"), std::string::npos);
}

TEST_F(PhonTest, LongLinesAndDamagedTablesStayInBounds) {
  // A line far past 511 bytes, LF line ends and no end on the last line.
  std::string longline;
  for (int i = 0; i < 1000; ++i) longline += ZHONG;
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += ZHONG + R_ZHONG;
  EXPECT_EQ(phon(longline + "\n" + WEN, "/ar"), expected + "\n" + WEN + R_WEN + "\n");
  // Tables with odd bytes, too many lines and rules cut off by the end.
  std::string seven;  // one code past the six a line may hold
  for (int k = 0; k < 7; ++k) seven += "\x83\x41";
  std::string table = "\x83\x40\x83\n";  // an odd byte
  for (int n = 1; n < 20000; ++n) table += n == 446 ? R_XING + R_HANG + "\n" : seven + "\n";
  put(dir_ / "prog" / "BIG5PHON.DAT", table);
  // 127 rules announced, the first cut off by the end of the file.
  put(dir_ / "prog" / "PHONS.TBL", std::string("\x01\x00", 2) + HANG + std::string("\x00\x00\x7F\x02", 4) + COMMA);
  EXPECT_EQ(phon("\xA4\x40" + HANG + "\n", "/ar"), "\xA4\x40\x83\x40" + HANG + R_XING + "\n");
  // Past the 13060th line nothing is read.
  EXPECT_EQ(phon("\xF9\xFE\n", "/ar"), "\xF9\xFE\n");
  EXPECT_EQ(phon(WEN + "\n", "/ar"), WEN + "\x83\x41\n");
}

TEST_F(PhonTest, PhonVariableGivesTheReadingsAtTheCursor) {
  open_document_lines("a.txt", {"a" + HANG});
  SystemVariable* phon = find_system_variable("Phon");
  ASSERT_NE(phon, nullptr);
  read_system_variable(*phon);
  EXPECT_EQ(phon->text, "");
  run("[right]");
  read_system_variable(*phon);
  EXPECT_EQ(phon->text, R_XING + R_HANG);
}

}  // namespace
