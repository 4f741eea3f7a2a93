// The engine's copy and paste over the real Qt clipboard (offscreen): Big5
// text leaves as UTF-8 and outside UTF-8 text comes back as Big5.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "common/testing/big5_round_trip.h"
#include "editor/core/errors.h"
#include "editor/command/variables.h"
#include "editor/core/clipboard_host.h"
#include "editor/qt/qt_clipboard.h"
#include "editor/tests/engine_fixture.h"
#include "platform/codec.h"

namespace {

class QtClipboardTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    install_qt_clipboard();
  }
  void TearDown() override {
    set_clipboard_host(nullptr);
    EngineTest::TearDown();
  }
};

TEST_F(QtClipboardTest, CopiedBig5LinesReadBackAsUtf8AndPasteAsLines) {
  const std::string big5 = "\xA4\xA4\xA4\xE5 ab";  // "中文 ab"
  Document* doc = open_document_lines("q.txt", {big5, "x"});
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(run("[mark line][copy clipboard]"), 0);
  // Other programs get LF line ends, and Chinese text only as UTF-8: as
  // Latin-1 (X11's STRING) it would be question marks.
  const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
  EXPECT_EQ(offered->text().toStdString(), "\xE4\xB8\xAD\xE6\x96\x87 ab\n");
  EXPECT_EQ(offered->data("text/plain;charset=utf-8").toStdString(), "\xE4\xB8\xAD\xE6\x96\x87 ab\n");
  EXPECT_FALSE(offered->formats().contains("text/plain"));
  ASSERT_EQ(run("[unmark][line 2][paste clipboard]"), 0);
  EXPECT_EQ(document_text(doc), (std::vector<std::string>{big5, big5, "x"}));
}

TEST_F(QtClipboardTest, LatinTextIsOfferedAsPlainTextToo) {
  ASSERT_NE(open_document_lines("q.txt", {"plain text"}), nullptr);
  ASSERT_EQ(run("[mark line][copy clipboard]"), 0);
  const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
  EXPECT_TRUE(offered->formats().contains("text/plain"));
  EXPECT_EQ(offered->text().toStdString(), "plain text\n");
}

// Big5 symbols that are Latin-1 characters (the multiplication sign) keep
// the text Latin-1; one Chinese character makes it UTF-8 only.
TEST_F(QtClipboardTest, TextOfLatinSymbolsIsOfferedAsPlainText) {
  const std::string times = "\xA1\xD1";
  ASSERT_EQ(platform::big5_to_utf8(times), "\xC3\x97") << "the multiplication sign";
  ASSERT_NE(open_document_lines("q.txt", {"2" + times + "3", "\xA4\xA4"}), nullptr);
  ASSERT_EQ(run("[mark line][copy clipboard]"), 0);
  EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->formats().contains("text/plain"));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "2\xC3\x97" "3\n");
  ASSERT_EQ(run("[unmark][top][mark line][bottom][mark line][copy clipboard]"), 0);
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->formats().contains("text/plain"));
}

// A copy of megabytes is converted for other programs a run of lines at a
// time, when they ask: the text is what the whole would convert to, and
// pasted back from another program it is every byte it was (user-defined
// characters, codes that share a character, a half character at a line
// end).
TEST_F(QtClipboardTest, ALargeCopyReachesOtherProgramsWholeAndComesBack) {
  const std::vector<std::string> kinds = {"\xA4\xA4\xA4\xE5 ab", "\xFA\x40\x8E\x40\xC6\xA1\x81\x40",
                                          "\xA2\xCC\xA4\x51\xF9\xF9", "tail \xA4", "", "\xF9\xFE\xA3\xE1"};
  std::vector<std::string> lines;
  std::string whole;
  for (int i = 0; whole.size() < 5 * 1024 * 1024 / 2; ++i) {
    lines.push_back(kinds[static_cast<std::size_t>(i) % kinds.size()] + std::to_string(i));
    whole += lines.back() + "\r\n";
  }
  ASSERT_NE(open_document_lines("big.txt", lines), nullptr);
  ASSERT_EQ(run("[top][mark line][bottom][mark line][copy clipboard]"), 0);
  std::string expected;
  for (const char c : platform::big5_to_utf8(whole))
    if (c != '\r') expected += c;  // the text holds no CR but its line ends
  const QByteArray offered = QGuiApplication::clipboard()->mimeData()->data("text/plain;charset=utf-8");
  ASSERT_EQ(static_cast<std::size_t>(offered.size()), expected.size());
  EXPECT_TRUE(offered.toStdString() == expected);
  // Another program's copy of it, pasted into a new document.
  QGuiApplication::clipboard()->setText(QString::fromUtf8(offered));
  Document* copy = open_document_lines("back.txt", {""});
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(run("[paste clipboard]"), 0);
  EXPECT_TRUE(document_text(copy) == lines);
}

// Every Big5 code, the user-defined ones, the codes without a character,
// bytes that begin none and a half character at the end of a line and of
// the text: offered to other programs as the pair's UTF-8 and pasted back
// from another program's copy, as lines and as text within a line.
TEST_F(QtClipboardTest, EveryBig5CodeLeavesAndComesBack) {
  const std::vector<std::string> lines = testing_support::big5_round_trip_lines();
  std::string expected;
  for (const std::string& line : lines) expected += platform::big5_to_utf8(line) + "\n";
  ASSERT_NE(open_document_lines("all.txt", lines), nullptr);
  ASSERT_EQ(run("[top][mark line][bottom][mark line][copy clipboard]"), 0);
  const QByteArray offered = QGuiApplication::clipboard()->mimeData()->data("text/plain;charset=utf-8");
  EXPECT_TRUE(offered.toStdString() == expected) << "not the pair's UTF-8";
  QGuiApplication::clipboard()->setText(QString::fromUtf8(offered));
  Document* back = open_document_lines("back.txt", {""});
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(run("[paste clipboard]"), 0);
  std::vector<std::string> pasted = document_text(back);
  if (!pasted.empty() && pasted.back().empty()) pasted.pop_back();
  EXPECT_TRUE(pasted == lines) << "pasted as other bytes";
  // Text without a line end, pasted into a line, ends in a half character.
  for (const std::string& line : {lines[0x7F], lines.back()}) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(platform::big5_to_utf8(line)));
    Document* into = open_document_lines(("into" + std::to_string(line.size()) + ".txt").c_str(), {"ab"});
    ASSERT_NE(into, nullptr);
    ASSERT_EQ(run("[column 2][paste clipboard]"), 0);
    EXPECT_TRUE(document_text(into) == std::vector<std::string>{"a" + line + "b"}) << "within a line";
  }
}

// Lines from other programs end in CR LF, LF or CR: each end breaks the
// line where the text is pasted, none is kept as a character.
TEST_F(QtClipboardTest, EveryLineEndOfOtherProgramsBreaksTheLine) {
  const char* texts[] = {"one\r\ntwo\r\n", "one\ntwo\n", "one\rtwo\r"};
  for (int i = 0; i < 3; ++i) {
    Document* doc = open_document_lines(("q" + std::to_string(i) + ".txt").c_str(), {"last"});
    ASSERT_NE(doc, nullptr);
    QGuiApplication::clipboard()->setText(QString::fromLatin1(texts[i]));
    ASSERT_EQ(run("[column 3][paste clipboard]"), 0) << texts[i];
    EXPECT_EQ(document_text(doc), (std::vector<std::string>{"laone", "two", "st"})) << texts[i];
  }
}

// %ClipboardType of another program's text: LINE whenever it holds a line
// break of any kind, BLOCK only for text without one.
TEST_F(QtClipboardTest, OutsideTextWithAnyLineBreakIsOfTypeLine) {
  const struct {
    const char* text;
    const char* type;
  } cases[] = {{"one\ntwo\n", "LINE"},   {"one\r\ntwo\r\n", "LINE"}, {"one\rtwo\r", "LINE"},
               {"one\ntwo", "LINE"},     {"one\n", "LINE"},          {"one two", "BLOCK"},
               {"\xE5\xA4\xA9\n", "LINE"}};
  ASSERT_NE(open_document_lines("q.txt", {"x"}), nullptr);
  for (const auto& c : cases) {
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.text));
    ASSERT_EQ(run("[%t=%ClipboardType]"), 0) << c.text;
    const UserVariable* t = find_user_variable("t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, c.type) << c.text;
  }
  // The editor's own copy keeps its kind, whatever its line ends.
  ASSERT_EQ(run("[mark line][copy clipboard][unmark][%t=%ClipboardType]"), 0);
  EXPECT_EQ(find_user_variable("t")->text, "LINE");
  ASSERT_EQ(run("[mark block][copy clipboard][unmark][%t=%ClipboardType]"), 0);
  EXPECT_EQ(find_user_variable("t")->text, "BLOCK");
}

TEST_F(QtClipboardTest, OutsideUtf8TextPastesAsBig5Characters) {
  Document* doc = open_document_lines("q.txt", {"ab"});
  ASSERT_NE(doc, nullptr);
  // "天氣" and a snowman, which has no Big5 form: never pasted as "?".
  QGuiApplication::clipboard()->setText(QString::fromUtf8("\xE5\xA4\xA9\xE6\xB0\xA3\xE2\x98\x83"));
  EXPECT_EQ(run("[column 2][paste clipboard]"), ERR_PASTE_WITHOUT_BIG5);
  EXPECT_EQ(document_text(doc), (std::vector<std::string>{"ab"}));
  QGuiApplication::clipboard()->setText(QString::fromUtf8("\xE5\xA4\xA9\xE6\xB0\xA3"));
  ASSERT_EQ(run("[column 2][paste clipboard]"), 0);
  EXPECT_EQ(document_text(doc), (std::vector<std::string>{"a" + platform::utf8_to_big5("\xE5\xA4\xA9\xE6\xB0\xA3") + "b"}));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
