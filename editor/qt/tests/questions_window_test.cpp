// The questions the window asks while the user works, answered as the user
// answers them: the quit question stands over the document it is about,
// the paste question names the characters Big5 lacks and each of its
// answers does what it says, and a replace too large to undo still says
// how many it replaced, with [undo] giving the true reason after a save.
#include <QAbstractButton>
#include <QClipboard>
#include <QMessageBox>
#include <QTimer>
#include <QLineEdit>
#include <deque>
#include <functional>
#include <vector>

#include "editor/command/interpreter.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/undo_journal.h"
#include "editor/links/document_links.h"
#include "editor/links/save_quit.h"
#include "editor/qt/tests/desktop_window_fixture.h"

using namespace window_test;

namespace {

// A box seen as the user sees it: its text and buttons, and what the
// window behind it showed meanwhile.
struct SeenBox {
  std::string text;
  std::vector<std::string> buttons;
  std::string title;
  std::string first_row;
  std::string status;
};

class QuestionsWindowTest : public DesktopWindowTest {
 protected:
  void SetUp() override {
    DesktopWindowTest::SetUp();
    boxes_.reset();  // the boxes are answered here, by their buttons' labels
    watch_.setInterval(10);
    QObject::connect(&watch_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->property("answered").toBool()) return;
      box->setProperty("answered", true);
      SeenBox seen = seen_now(box->text().toStdString());
      for (QAbstractButton* b : box->buttons()) seen.buttons.push_back(b->text().toStdString());
      seen_.push_back(seen);
      const std::string wanted = answers_.empty() ? std::string() : answers_.front();
      if (!answers_.empty()) answers_.pop_front();
      for (QAbstractButton* b : box->buttons()) {
        if (b->text().toStdString().find(wanted) == std::string::npos) continue;
        // Pressed where the user presses it.
        desktop_click(b, b->rect().center());
        return;
      }
      ADD_FAILURE() << "no answer \"" << wanted << "\" in " << seen.text;
      box->reject();
    });
    watch_.start();
  }
  void TearDown() override {
    watch_.stop();
    DesktopWindowTest::TearDown();
  }
  std::string line(int n) {
    commit_current_line();
    return read_line_text(*current_document, n);
  }
  // What the user sees behind a question asking `text`.
  SeenBox seen_now(const std::string& text) const {
    return SeenBox{text, {}, frame_->windowTitle().toStdString(), row_text(0, 20), status_row()};
  }
  // b.txt ("bee text") and a.txt ("aye text") open, a.txt shown and the
  // cursor in its text, each of `changed` with an "x" typed at its start:
  // the path of b.txt.
  std::string open_two(const std::vector<std::string>& changed) {
    const std::string other = (dir_ / "b.txt").string();
    std::ofstream(other, std::ios::binary) << "bee text\r\n";
    std::ofstream(file_, std::ios::binary) << "aye text\r\n";
    open({other, file_});
    activate();
    key("Esc");
    for (const std::string& name : changed) {
      EXPECT_EQ(run_macro(("[e " + (name == "b.txt" ? other : file_) + "][cursor data]").c_str()), 0);
      type("x");
    }
    EXPECT_EQ(run_macro(("[e " + file_ + "][cursor data]").c_str()), 0);
    EXPECT_EQ(current_document->name, file_);
    return other;
  }
  // The question stood over the document it names: its name in the title
  // and the status line, its changed text in the window.
  static void expect_over(const SeenBox& box, const char* name, const char* text) {
    EXPECT_NE(box.title.find(name), std::string::npos) << box.text << " asked under " << box.title;
    EXPECT_NE(box.first_row.find(text), std::string::npos) << box.text << " asked over " << box.first_row;
    EXPECT_NE(box.status.find(name), std::string::npos) << box.text << " over " << box.status;
  }
  QTimer watch_;
  std::deque<std::string> answers_;  // a part of the label of each button to press
  std::vector<SeenBox> seen_;
};

// a.txt and b.txt both changed, a.txt shown: Ctrl+Q asks about each over
// its own text, title and status line.
TEST_F(QuestionsWindowTest, TheQuitQuestionStandsOverItsDocument) {
  const std::string other = open_two({"b.txt", "a.txt"});
  answers_ = {"Discard", "Discard"};
  key("Ctrl-Q");
  ASSERT_EQ(seen_.size(), 2u);
  for (const SeenBox& box : seen_) {
    const bool about_b = box.text.find("b.txt") != std::string::npos;
    expect_over(box, about_b ? "b.txt" : "a.txt", about_b ? "xbee text" : "xaye text");
  }
  EXPECT_TRUE(editor_exited);
  EXPECT_EQ(file_bytes(file_), "aye text\r\n");
  EXPECT_EQ(file_bytes(other), "bee text\r\n");
}

// a.txt shown, b.txt changed: [q b.txt] asks about b.txt over its own
// text and status line, and N keeps it open with a.txt shown again.
TEST_F(QuestionsWindowTest, ClosingAnotherDocumentAsksOverItsText) {
  const std::string other = open_two({"b.txt"});
  SeenBox asked;
  QTimer::singleShot(100, [&] {
    asked = seen_now(message_row());
    key("N");
  });
  ASSERT_EQ(run_macro(("[q " + other + "]").c_str()), 0);
  EXPECT_NE(asked.text.find("(Y/N/S)"), std::string::npos) << asked.text;
  expect_over(asked, "b.txt", "xbee text");
  EXPECT_EQ(document_count, 2);
  EXPECT_EQ(current_document->name, file_);
  front_end_after_input();
  EXPECT_NE(row_text(0, 20).find("aye text"), std::string::npos) << row_text(0, 20);
  EXPECT_EQ(file_bytes(other), "bee text\r\n");
}

class ChineseQuestionsTest : public QuestionsWindowTest {
 protected:
  ChineseQuestionsTest() { language_ = 'C'; }
};

// Simplified characters with some that have no Big5 code in any form:
// the question names only those, Cancel pastes nothing, and the first
// answer pastes the rest in traditional forms and names what it left out;
// a text of nothing but such characters is refused without a question.
TEST_F(ChineseQuestionsTest, ThePasteQuestionNamesWhatBig5LacksAndDoesWhatItOffers) {
  open_active("ab\r\n");
  key("End");
  QApplication::clipboard()->setText(QString::fromUtf8("简体字😀€©丂結束"));
  answers_ = {"取消"};
  key("Ctrl-V");
  ASSERT_EQ(seen_.size(), 1u);
  const std::string& asked = seen_[0].text;
  const std::string named = "U+1F600 U+00A9 U+4E02";
  EXPECT_NE(asked.find("轉成繁體字也沒有"), std::string::npos) << asked;
  EXPECT_NE(asked.find(named), std::string::npos) << asked;
  EXPECT_EQ(asked.find("U+7B80"), std::string::npos) << "简 has a Big5 code as 簡: " << asked;
  EXPECT_EQ(line(0), "ab");
  EXPECT_NE(message_row().find("U+1F600"), std::string::npos) << message_row();

  answers_ = {"轉成繁體字再貼上"};
  key("Ctrl-V");
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(line(0), "ab" + b5("簡體字€結束"));
  EXPECT_NE(message_row().find(named), std::string::npos) << message_row();
  EXPECT_NE(message_row().find(b5("略去")), std::string::npos) << message_row();
  key("End");

  // Nothing to convert: the answer offered pastes without them.
  QApplication::clipboard()->setText(QString::fromUtf8("ok😀!"));
  answers_ = {"略去這些字再貼上"};
  key("Ctrl-V");
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[2].buttons.size(), 2u);
  EXPECT_EQ(line(0), "ab" + b5("簡體字€結束") + "ok!");

  // Nothing would be left to paste: no question, nothing pasted, and the
  // message line says why.
  QApplication::clipboard()->setText(QString::fromUtf8("😀©"));
  key("Ctrl-V");
  EXPECT_EQ(seen_.size(), 3u) << seen_.back().text;
  EXPECT_EQ(line(0), "ab" + b5("簡體字€結束") + "ok!");
  EXPECT_NE(message_row().find("U+1F600 U+00A9"), std::string::npos) << message_row();
  EXPECT_NE(message_row().find(b5("沒有貼上")), std::string::npos) << message_row();
  key("F2");
  EXPECT_EQ(file_bytes(file_), "ab" + b5("簡體字€結束") + "ok!\r\n");
}

// A file opened and, as the first thing, a replace of every occurrence
// from the replace dialog that outgrows the undo journal: after the notice
// it goes on to the end and says how many it replaced (the notice that the
// file was loaded does not take its place); Ctrl+Z says why it takes
// nothing back, before a save and after it alike.
TEST_F(QuestionsWindowTest, AReplaceTooLargeToUndoKeepsItsCountAndItsReason) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "word " + std::to_string(i) + "\r\n";
  std::ofstream(file_, std::ios::binary) << text;
  open({file_});
  activate();
  undo_record_limit = 100;  // the journal holds a third of the replacements
  answers_ = {"OK"};
  key_with_dialog("Ctrl-H", "QX_REPLACE_DIALOG", [](QWidget* dialog) {
    desktop_type(dialog, "word");
    desktop_key(dialog, "Tab");
    desktop_type(dialog, "WORD");
    auto* letters = dialog->findChild<QLineEdit*>("1157");  // the option letters
    if (!letters) {
      ADD_FAILURE() << "no option letters";
      dialog->close();
      return;
    }
    letters->setFocus();
    desktop_type(dialog, "*A");  // all, from the top
    desktop_key(dialog, "Enter");
  });
  ASSERT_EQ(seen_.size(), 1u) << "no notice that undo cannot take it back";
  EXPECT_NE(seen_[0].text.find("undo"), std::string::npos) << seen_[0].text;
  EXPECT_EQ(read_line_text(*current_document, 299), "WORD 299");
  EXPECT_NE(message_row().find("300 replaced"), std::string::npos) << message_row();
  const std::string reason = "larger than the undo journal";
  key("Esc");
  key("Ctrl-Z");
  EXPECT_NE(message_row().find(reason), std::string::npos) << message_row();
  key("Ctrl-S");
  ASSERT_EQ(file_bytes(file_).substr(0, 8), "WORD 0\r\n");
  key("Ctrl-Z");
  EXPECT_NE(message_row().find(reason), std::string::npos) << "after the save: " << message_row();
  EXPECT_EQ(read_line_text(*current_document, 0), "WORD 0");
}

}  // namespace
