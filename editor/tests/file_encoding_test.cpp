// Files in their own encodings and line ends: UTF-8 and GB files are shown
// as Big5 and saved back byte for byte; text that Big5 cannot carry opens
// read-only; LF files stay LF. And the converter's commands [big5togb],
// [gbtobig5] and [getcode].
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "common/testing/big5_round_trip.h"
#include "editor/core/system_variables.h"
#include "editor/document/journal_line_edits.h"
#include "editor/links/converter_binding.h"
#include "editor/links/file_encoding.h"
#include "editor/links/file_messages.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

std::string b5(const std::string& utf8) { return platform::utf8_to_big5(utf8); }
std::string gbk(const std::string& utf8) {
  return platform::convert(utf8, platform::Codepage::Utf8, platform::Codepage::Gbk).text;
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class FileEncodings : public EngineTest {
 protected:
  void SetUp() override {
    work_ = fs::temp_directory_path() / ("scrivane_encoding_" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_ / "home");
    const char* home = std::getenv("SCRIVANE_HOME");
    old_home_ = home ? home : "";
    ::setenv("SCRIVANE_HOME", (work_ / "home").c_str(), 1);
    old_cwd_ = fs::current_path();
    fs::current_path(work_);
    EngineTest::SetUp();
  }
  void TearDown() override {
    EngineTest::TearDown();
    fs::current_path(old_cwd_);
    ::setenv("SCRIVANE_HOME", old_home_.c_str(), 1);
    fs::remove_all(work_);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    std::ofstream((work_ / name).string(), std::ios::binary) << bytes;
    return name;
  }
  fs::path work_, old_cwd_;
  std::string old_home_;
};

TEST_F(FileEncodings, AFileUnchangedIsSavedWithTheSameBytes) {
  const std::string text = "第一行 text\n中文的第二行\n\nlast\n";
  const struct {
    const char* name;
    std::string bytes;
    std::string first_line;  // as the editor shows it (Big5)
  } files[] = {
      {"utf8_lf.txt", text, b5("第一行 text")},
      {"utf8_crlf.txt", "第一行\r\n中文\r\n", b5("第一行")},
      {"utf8_bom.txt", "\xEF\xBB\xBF" + text, b5("第一行 text")},
      {"gbk.txt", gbk("简体中文的内容和发展。\n第二行\n"), b5("簡體中文的內容和發展。")},
      // Characters, never words: 文件 stays 文件, 台 stays 台.
      {"gbk_words.txt", gbk("这是简体中文的文件内容，台北。\n"), b5("這是簡體中文的文件內容，台北。")},
      {"big5_lf.txt", b5(text), b5("第一行 text")},
      {"big5_crlf.txt", b5("第一行\r\n中文\r\n"), b5("第一行")},
      {"ascii_lf.txt", "plain\nascii\n", "plain"},
      // Files of many pages are converted a block at a time; the mark
      // stays at the start alone.
      {"utf8_bom_long.txt", "\xEF\xBB\xBF" + repeated(text, 3000), b5("第一行 text")},
      {"gbk_long.txt", repeated(gbk("简体中文的内容和发展。\n第二行\n"), 3000), b5("簡體中文的內容和發展。")},
  };
  for (const auto& f : files) {
    write(f.name, f.bytes);
    ASSERT_EQ(run(std::string("[e ") + f.name + "]"), 0) << f.name;
    EXPECT_FALSE(current_document->read_only) << f.name;
    EXPECT_EQ(document_text(current_document)[0], f.first_line) << f.name;
    EXPECT_EQ(run("[save]"), 0) << f.name;
    EXPECT_EQ(read(work_ / f.name), f.bytes) << f.name;
  }
  EXPECT_TRUE(host.boxes.empty());
}

TEST_F(FileEncodings, EditedTextIsWrittenInTheFilesOwnEncoding) {
  write("u.txt", "中文的內容\n");
  write("g.txt", gbk("简体中文的内容和发展。\n"));
  ASSERT_EQ(run("[e u.txt][cursor data][end line]'" + b5("頭髮") + "'[save]"), 0);
  EXPECT_EQ(read(work_ / "u.txt"), "中文的內容頭髮\n");
  ASSERT_EQ(run("[e g.txt][cursor data][end line]'" + b5("頭髮") + "'[save]"), 0);
  EXPECT_EQ(read(work_ / "g.txt"), gbk("简体中文的内容和发展。头发\n"));
  // Saved under another name, the text keeps its encoding too.
  ASSERT_EQ(run("[e u.txt][save copy.txt]"), 0);
  EXPECT_EQ(read(work_ / "copy.txt"), "中文的內容頭髮\n");
}

// A short Big5 file whose bytes happen to be valid UTF-8 reads as Big5
// (its UTF-8 reading, ²Ū, has no Big5 code); UTF-8 text of the same kind
// of bytes that Big5 holds stays UTF-8.
TEST_F(FileEncodings, ShortBig5TextThatIsAlsoUtf8IsBig5) {
  for (const char* text : {"簡讀", "繡羅, 翻譯", "簡讀 / 繡羅, 翻譯\n"}) {
    const std::string bytes = b5(text);
    write("short.txt", bytes);
    ASSERT_EQ(run("[e short.txt]"), 0) << text;
    EXPECT_EQ(current_document->encoding, ::FileEncoding::Big5) << text;
    EXPECT_FALSE(current_document->read_only) << text;
    EXPECT_EQ(document_text(current_document)[0], bytes.substr(0, bytes.find('\n'))) << text;
    ASSERT_EQ(run("[q]"), 0);
  }
  write("utf8.txt", "中文\n");
  ASSERT_EQ(run("[e utf8.txt]"), 0);
  EXPECT_EQ(current_document->encoding, ::FileEncoding::Utf8);
  EXPECT_TRUE(host.boxes.empty());
}

// What is typed into a GB file is saved as the characters typed, each in
// its GB form, never as another word (資料 is not 数据, 文件 not 文档), and
// reads back as typed.
TEST_F(FileEncodings, TypedCharactersAreSavedAsTypedNotAsOtherWords) {
  write("g.txt", gbk("简体中文的内容和发展。\n"));
  const std::string typed = b5("資料，文件，台北，硅，乾淨");
  ASSERT_EQ(run("[e g.txt][cursor data][end line]'" + typed + "'[save]"), 0);
  EXPECT_EQ(read(work_ / "g.txt"), gbk("简体中文的内容和发展。资料，文件，台北，硅，干净\n"));
  write("again.txt", read(work_ / "g.txt"));
  ASSERT_EQ(run("[e again.txt]"), 0);
  EXPECT_FALSE(current_document->read_only);
  EXPECT_EQ(document_text(current_document)[0], b5("簡體中文的內容和發展。資料，文件，台北，硅，干淨"));
}

TEST_F(FileEncodings, TextBig5CannotCarryOpensReadOnlyNamingTheLine) {
  const std::string utf8 = "fine\n中文\n我们 😀\n";
  const std::string traditional_gbk = gbk("第一行\n後來\n");  // GBK holds 後; Big5 to GB gives 后
  write("u.txt", utf8);
  write("g.txt", traditional_gbk + traditional_gbk + traditional_gbk);
  ASSERT_EQ(run("[e u.txt]"), 0);
  EXPECT_TRUE(current_document->read_only);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes[0].find("u.txt: line 3 "), std::string::npos) << host.boxes[0];
  // The file is never written over; another name takes the text.
  EXPECT_EQ(run("[save]"), ERR_READ_ONLY_FILE);
  EXPECT_EQ(run("[file]"), ERR_READ_ONLY_FILE);
  EXPECT_EQ(read(work_ / "u.txt"), utf8);
  EXPECT_EQ(run("[save other.txt]"), 0);
  EXPECT_EQ(read(work_ / "other.txt"), "fine\n中文\n我? ?\n");
  ASSERT_EQ(run("[e g.txt]"), 0);
  EXPECT_TRUE(current_document->read_only);
  ASSERT_EQ(host.boxes.size(), 2u);
  EXPECT_NE(host.boxes[1].find("g.txt: line 2 "), std::string::npos) << host.boxes[1];
}

// [insert] reads a file as [e] does: a UTF-8 or GB file goes in as Big5
// (said on the message line); one that is no text, or holds a character
// without a Big5 code, is refused naming it; a line past the limit goes in
// cut, and says so naming the line.
TEST_F(FileEncodings, InsertReadsAFileAsEditDoes) {
  write("doc.txt", b5("第一行\r\n"));
  write("u8.txt", "中文UTF8內容\n");
  write("gb.txt", gbk("简体中文的内容和发展。\n后来\n"));
  write("nul.bin", std::string("abc\0def\r\n", 9));
  write("emoji.txt", "fine\nsmile 😀\n");
  write("long.txt", std::string(5000, 'x') + "\r\n");
  const struct {
    const char* file;
    int error;
    std::vector<std::string> added;
    std::string said;  // on the message line, or in a box
  } cases[] = {
      {"u8.txt", 0, {b5("中文UTF8內容")}, "Inserted u8.txt: 1 line(s), UTF-8 converted to Big5"},
      {"gb.txt", 0, {b5("簡體中文的內容和發展。"), b5("后來")}, "Inserted gb.txt: 2 line(s), GB converted to Big5"},
      {"nul.bin", ERR_INSERT_NOT_TEXT, {}, "nul.bin: Not text: nothing was inserted (NUL bytes"},
      {"emoji.txt", ERR_INSERT_NOT_BIG5, {}, "emoji.txt: line 2 holds a character without a Big5 code"},
      {"long.txt", 0, {std::string(4095, 'x'), std::string(905, 'x')}, "long.txt: line 1 is longer than 4095 bytes"},
  };
  ASSERT_EQ(run("[e doc.txt]"), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    host.boxes.clear();
    host.message_line.clear();
    const std::vector<std::string> before = document_text(current_document);
    EXPECT_EQ(run(std::string("[bottom][insert ") + c.file + "]"), c.error);
    std::vector<std::string> expected = before;
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(document_text(current_document), expected);
    const std::string shown = host.message_line + (host.boxes.empty() ? std::string() : host.boxes.back());
    EXPECT_NE(shown.find(c.said), std::string::npos) << shown;
  }
}

// Every Big5 byte sequence goes into a UTF-8 file and comes back as it was:
// user-defined characters in the Private Use Area, the second of two codes
// of one character with a variation selector, bytes that begin no
// character as U+F800 and the byte. Text typed into a UTF-8 file and a
// UTF-8 file holding those characters both make the round trip.
TEST_F(FileEncodings, EveryBig5CodeGoesThroughAUtf8FileAndBack) {
  const std::vector<std::string> lines = testing_support::big5_round_trip_lines();
  std::string utf8;
  for (const std::string& line : lines) utf8 += platform::big5_to_utf8(line) + "\n";
  write("u.txt", utf8);
  ASSERT_EQ(run("[e u.txt]"), 0);
  EXPECT_EQ(current_document->encoding, ::FileEncoding::Utf8);
  EXPECT_FALSE(current_document->read_only);
  std::vector<std::string> shown = document_text(current_document);
  if (!shown.empty() && shown.back().empty()) shown.pop_back();
  EXPECT_TRUE(shown == lines) << "the file is not read as the Big5 it holds";
  EXPECT_EQ(run("[save]"), 0);
  EXPECT_TRUE(read(work_ / "u.txt") == utf8);
  // Typed into a UTF-8 file, saved, opened again.
  write("t.txt", "\xE4\xB8\xAD\n");
  ASSERT_EQ(run("[e t.txt]"), 0);
  ASSERT_EQ(replace_line_by_lines(*current_document, 1, lines), 0);
  EXPECT_EQ(run("[save][quit]"), 0);
  EXPECT_TRUE(read(work_ / "t.txt") == utf8) << "saved as other characters";
  ASSERT_EQ(run("[e t.txt]"), 0);
  shown = document_text(current_document);
  if (!shown.empty() && shown.back().empty()) shown.pop_back();
  EXPECT_TRUE(shown == lines) << "read back as other Big5";
  EXPECT_TRUE(host.boxes.empty()) << host.boxes[0];
}

// A GB file takes the GB form of each character (Traditional forms become
// Simplified ones); a character with no GB form at all is never written as
// □ or "?" or left out: the save is refused and says so.
TEST_F(FileEncodings, TextTheFilesEncodingCannotHoldIsNotSaved) {
  const std::string gb = gbk("简体中文的内容和发展。\n");
  write("g.txt", gb);
  const struct {
    const char* what;
    std::string big5;
  } cannot[] = {
      {"a byte that begins no character", "\x81\x30 broken"},
      {"a user-defined character", "\xFA\x40"},
      {"a user-defined character of C6A1-C8FE", "\xC6\xBF"},
      {"a code with no character", "\xA3\xC0"},
      {"0xFF", "a\xFF"},
      {"a half character at the line end", "\xA4\xA4\xA4"},
  };
  ASSERT_EQ(run("[e g.txt][cursor data][end line]'x'"), 0);
  ASSERT_EQ(current_document->encoding, ::FileEncoding::Gb);
  for (const auto& c : cannot) {
    replace_line(*current_document, c.big5.data(), static_cast<int>(c.big5.size()));
    load_current_line(*current_document);
    EXPECT_EQ(run("[save]"), ERR_CANNOT_ENCODE) << c.what;
    EXPECT_EQ(read(work_ / "g.txt"), gb) << c.what;
    EXPECT_TRUE(current_document->flags & DOC_MODIFIED) << c.what;
  }
  // □ itself has a GB form, and so have € and the ETen ① (C6A1), and
  // they read back as they were.
  const std::string box = b5("中□") + "\xA3\xE1\xC6\xA1";
  replace_line(*current_document, box.data(), static_cast<int>(box.size()));
  load_current_line(*current_document);
  EXPECT_EQ(run("[save]"), 0);
  EXPECT_EQ(read(work_ / "g.txt"), gbk("中□") + "\xA2\xE3" + gbk("①\n"));
  write("again.txt", read(work_ / "g.txt") + gb);
  ASSERT_EQ(run("[e again.txt]"), 0);
  EXPECT_FALSE(current_document->read_only);
  EXPECT_EQ(document_text(current_document)[0], box);
  ASSERT_EQ(run("[q][e g.txt]"), 0);
  // Failing many pages into a long file, the save leaves the old file
  // whole and no part of the new one beside it.
  const std::string long_text = repeated(gb, 20000);
  write("long.txt", long_text);
  ASSERT_EQ(run("[e long.txt][bottom][cursor data][end line]'x'"), 0);
  replace_line(*current_document, "\x81\x30 broken", 9);
  load_current_line(*current_document);
  EXPECT_EQ(run("[save]"), ERR_CANNOT_ENCODE);
  EXPECT_EQ(read(work_ / "long.txt"), long_text);
  for (const auto& entry : fs::directory_iterator(work_))
    EXPECT_EQ(entry.path().filename().string().find(".long.txt."), std::string::npos) << entry.path();
}

// Two Big5 names are two files, also where CP950 shows both codes as one
// character (十 is A2CC and A451, ═ F9F9 and A2A4) and where one name's bytes
// are the other's UTF-8 spelling (C2A7 and §, A1B1): each save keeps its
// own file, and the folder lists each under its own name.
TEST_F(FileEncodings, Big5NamesOfOneCharacterAreTwoFiles) {
  const std::pair<std::string, std::string> pairs[] = {
      {"\xA2\xCC", "\xA4\x51"}, {"\xF9\xF9", "\xA2\xA4"}, {"\xA1\xB1", "\xC2\xA7"}};
  for (const auto& [one, other] : pairs) {
    fs::remove_all(work_ / "n");
    fs::create_directories(work_ / "n");
    ASSERT_EQ(run("[e n/" + one + ".txt][cursor data]'1'[save][e n/" + other + ".txt][cursor data]'2'[save]"), 0);
    std::map<std::string, std::string> held;
    for (const auto& entry : fs::directory_iterator(work_ / "n"))
      held[platform::name_from_system(entry.path().filename().string())] = read(entry.path());
    const std::map<std::string, std::string> expected{{one + ".txt", "1\r\n"}, {other + ".txt", "2\r\n"}};
    EXPECT_TRUE(held == expected) << held.size() << " files for " << one.size() << " names";
  }
}

TEST_F(FileEncodings, LineEndsFollowTheFileUnlessTheSaveSaysOtherwise) {
  write("lf.txt", "a\nb\n");
  write("crlf.txt", "a\r\nb\r\n");
  ASSERT_EQ(run("[e lf.txt][save lf_cr.txt CR][save lf_nocr.txt NOCR][save lf_same.txt]"), 0);
  EXPECT_EQ(read(work_ / "lf_cr.txt"), "a\r\nb\r\n");
  EXPECT_EQ(read(work_ / "lf_nocr.txt"), "a\nb\n");
  EXPECT_EQ(read(work_ / "lf_same.txt"), "a\nb\n");
  ASSERT_EQ(run("[e crlf.txt][save crlf_nocr.txt NOCR][set savewithoutcr on][save crlf_option.txt]"), 0);
  EXPECT_EQ(read(work_ / "crlf_nocr.txt"), "a\nb\n");
  EXPECT_EQ(read(work_ / "crlf_option.txt"), "a\nb\n");
  ASSERT_EQ(run("[set savewithoutcr off][e new.txt][cursor data]'x'[save]"), 0);
  EXPECT_EQ(read(work_ / "new.txt"), "x\r\n");
}

TEST_F(FileEncodings, ConversionCommandsConvertFilesEvenIntoThemselves) {
  const std::string big5 = b5("中文的內容和發展\n");
  write("a.txt", big5);
  ASSERT_EQ(run("[big5togb a.txt a.txt]"), 0);
  EXPECT_EQ(read(work_ / "a.txt"), gbk("中文的内容和发展\n"));
  EXPECT_EQ(host.message_line, b5("Big5 -> GB 轉換成功！"));
  ASSERT_EQ(run("[gbtobig5 a.txt b.txt]"), 0);
  EXPECT_EQ(read(work_ / "b.txt"), big5);
  // One name: the current document's file is the source.
  write("empty.txt", "");
  ASSERT_EQ(run("[e b.txt][big5togb c.txt][e empty.txt][gbtobig5 d.txt]"), 0);
  EXPECT_EQ(read(work_ / "c.txt"), gbk("中文的内容和发展\n"));
  EXPECT_TRUE(fs::exists(work_ / "d.txt"));
  EXPECT_EQ(read(work_ / "d.txt"), "");
  EXPECT_EQ(run("[gbtobig5 missing.txt e.txt]"), ERR_BAD_COMMAND);
  EXPECT_FALSE(fs::exists(work_ / "e.txt"));
}

// Files of several megabytes, which the commands read and convert in
// memory of their own (large pages) and the library splits across threads,
// ending neither at a line end nor at a whole page, come out whole.
TEST_F(FileEncodings, ConversionCommandsConvertLongFilesWhole) {
  const std::string big5_line = b5("中文的內容和發展，頭髮\r\n"), gb_line = gbk("中文的内容和发展，头发\r\n");
  const int lines = (5 << 20) / static_cast<int>(gb_line.size());
  const std::string big5 = repeated(big5_line, lines) + b5("發展"), gb = repeated(gb_line, lines) + gbk("发展");
  write("gb.txt", gb);
  write("big5.txt", big5);
  ASSERT_EQ(run("[gbtobig5 gb.txt to-big5.txt][big5togb big5.txt to-gb.txt]"), 0);
  EXPECT_TRUE(read(work_ / "to-big5.txt") == big5);
  EXPECT_TRUE(read(work_ / "to-gb.txt") == gb);
}

// A conversion written over the open document's own file, once the user
// lets it, keeps the text it replaces in the backups, as a save does.
TEST_F(FileEncodings, AConversionOverAnOpenDocumentsFileBacksItUp) {
  const std::string big5 = b5("中文的內容和發展，備份的原文。\n");
  write("a.txt", big5);
  host.yes_no_answers = {true};
  ASSERT_EQ(run("[e a.txt][big5togb a.txt]"), 0);
  EXPECT_EQ(read(work_ / "a.txt"), gbk("中文的内容和发展，备份的原文。\n"));
  int kept = 0;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(platform::state_folder() / "backup", ec))
    if (e.is_regular_file() && read(e.path()) == big5) ++kept;
  EXPECT_EQ(kept, 1);
}

TEST_F(FileEncodings, GetcodeNamesTheEncoding) {
  write("u.txt", "中文的內容，足夠長的一段文字。\n");
  write("b.txt", b5("中文的內容，足夠長的一段文字。這是繁體中文，用來測試編碼的判斷是否正確。\n"));
  write("a.txt", "ascii only\n");
  const struct {
    std::string macro;
    int code;
    const char* name;
  } cases[] = {
      {"[getcode u.txt]", 2, "UTF-8"},
      {"[getcode b.txt]", 4, "Big5"},
      {"[getcode a.txt]", 5, "Plain ASCII"},
      {"[getcode S \"\xEF\xBB\xBFx\"]", 2, "UTF-8"},
      {"[getcode]", 5, "Plain ASCII"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(run(c.macro), 0) << c.macro;
    EXPECT_EQ(command_results.result, c.code) << c.macro;
    EXPECT_EQ(host.message_line, c.name) << c.macro;
  }
  EXPECT_EQ(run("[getcode missing.txt]"), 0);
  EXPECT_EQ(host.boxes.size(), 1u);
}

TEST_F(FileEncodings, WithoutTheFixListsNothingConvertsAndEveryFileIsBig5) {
  platform::set_program_folder(work_);  // no library and no fix lists here
  write("u.txt", "中文\n");
  EXPECT_EQ(run("[getcode u.txt]"), 0);
  EXPECT_EQ(command_results.result, 5);
  ASSERT_FALSE(host.boxes.empty());
  EXPECT_NE(host.boxes.back().find(b5("找不到 B5FIX.DAT 和 GBFIX.DAT")), std::string::npos);
  EXPECT_EQ(run("[big5togb u.txt v.txt]"), 0);
  EXPECT_FALSE(fs::exists(work_ / "v.txt"));
  ASSERT_EQ(run("[e u.txt][save]"), 0);
  EXPECT_EQ(current_document->encoding, ::FileEncoding::Big5);
  EXPECT_EQ(read(work_ / "u.txt"), "中文\n");
}

}  // namespace
