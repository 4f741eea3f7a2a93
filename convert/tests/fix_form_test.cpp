// The fix-list dialogs opened through their exports (the library makes its
// own QApplication, offscreen) and driven as a user would.
#include "convert/tranzel.h"
#include "convert/src/comma_text.h"
#include "convert/src/fix_form.h"
#include "convert/src/my_combo_box.h"
#include "fixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <clocale>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace tranzel_test;
using tranzel::TFormB5fix;

class FixForm : public TranzelTest {
 protected:
  void SetUp() override {
    TranzelTest::SetUp();
    tranzel::fix_form_hooks().message = [this](tranzel::MessageKind, const QString& text) {
      boxes_.push_back(text.toStdString());
    };
  }
  void TearDown() override {
    tranzel::fix_form_hooks() = {};
    TranzelTest::TearDown();
  }

  // Opens a dialog through its export and runs drive once it is shown.
  void open(void (*show)(void*), const std::function<void(TFormB5fix&)>& drive) {
    bool driven = false;
    tranzel::fix_form_hooks().shown = [&](TFormB5fix& form) {
      driven = true;
      drive(form);
    };
    show(nullptr);
    EXPECT_TRUE(driven);
  }

  std::vector<std::string> lines_of(const fs::path& p) { return tranzel::split_lines(read_file(p)); }

  std::vector<std::string> boxes_;  // the message boxes' texts, UTF-8
};

std::string count_label(TFormB5fix& form) { return form.Label4->text().toStdString(); }

int shown_rows(TFormB5fix& form) { return form.SortGrid1->model()->rowCount(); }

void add(TFormB5fix& form, const char* source, const char* target) {
  form.edtGB->setText(QString::fromUtf8(source));
  form.edtB5->setText(QString::fromUtf8(target));
  form.btnIns->click();
}

void search(TFormB5fix& form, const char* text, int column) {
  form.edtSearch->setText(QString::fromUtf8(text));
  form.ComboBox1->setCurrentIndex(column);
  form.btnSearch->click();
}

TEST_F(FixForm, EachListIsEditedSavedWholeAndReindexed) {
  struct Mode {
    void (*show)(void*);
    const char* list;
    std::string (*encode)(std::string_view);
    const char* caption;
    const char* titles;
    std::vector<const char*> index_files;  // the sources of each side rebuilt
  };
  const Mode modes[] = {
      {showb5fixform, "b5fix.dat", big5, "詞彙修正 - 簡體 > 繁體", "搜尋,替換成", {"b5_1.ndx"}},
      {showgbfixform, "GBfix.dat", gb, "詞彙修正 - 繁體 > 簡體", "搜寻,替换成", {"gb_1.ndx"}},
      {showstfixform, "STfix.dat", big5, "兩岸常用語修正", "大陸用語,台灣用語", {"b5_1.ndx", "gb_1.ndx"}},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.list);
    boxes_.clear();
    // Each side then holds this list's rows alone.
    for (const char* f : {"b5fix.dat", "GBfix.dat", "STfix.dat"}) {
      fs::remove(settings_ / f);
      fs::remove(program_ / f);
    }
    // The third row keeps its odd spacing: rows come back as they were read.
    write_file(program_ / m.list, m.encode("-1,-1,-1,-1,-1,-1\r\n舊,題\r\n頭發,頭髮\r\n面條,麵條\r\n電腦 , 計算機\r\n"));
    open(m.show, [&](TFormB5fix& form) {
      EXPECT_EQ(form.windowTitle().toStdString(), m.caption);
      EXPECT_EQ(form.cb_STfix->isVisibleTo(&form), m.list == std::string("STfix.dat"));
      EXPECT_EQ(count_label(form), "總共: 3 組修正詞");

      add(form, "軟件", "軟體");
      EXPECT_EQ(count_label(form), "總共: 4 組修正詞");
      add(form, "面條", "x");  // already there: reported and selected, not added
      EXPECT_EQ(boxes_, std::vector<std::string>{"Duplicate record is found on row !3"});
      EXPECT_EQ(form.selected_row(), 2u);
      EXPECT_EQ(form.list().size(), 4u);

      search(form, "條", 0);  // filter on, then delete the one row shown
      EXPECT_EQ(shown_rows(form), 1);
      EXPECT_EQ(count_label(form), "總共: 1 組修正詞");
      form.btnDel->click();
      EXPECT_EQ(shown_rows(form), 3);

      // A row is edited by deleting it and adding it anew.
      form.select_row(1);
      form.btnDel->click();
      add(form, "頭發", "頭髮髮");

      search(form, "算", 1);  // closing with the filter on loses nothing
      EXPECT_EQ(shown_rows(form), 1);
      form.btnClose->click();
    });
    std::vector<std::string> expected = {"-1,-1,-1,-1,-1,-1", m.encode(m.titles), m.encode("頭發,頭髮髮"),
                                         m.encode("軟件,軟體"), m.encode("電腦 , 計算機")};
    // Saved to the settings folder; the shipped copy stays as it was.
    EXPECT_EQ(lines_of(settings_ / m.list), expected);
    EXPECT_EQ(lines_of(program_ / m.list).size(), 5u);
    for (const char* sources : m.index_files) {
      std::vector<std::string> rows = lines_of(settings_ / sources);
      SCOPED_TRACE(sources);
      EXPECT_EQ(rows.size(), 3u);
      if (sources == std::string("gb_1.ndx") && m.list == std::string("STfix.dat")) continue;  // turned around
      std::sort(rows.begin(), rows.end());
      std::vector<std::string> want = {m.encode("軟件"), m.encode("電腦"), m.encode("頭發")};
      std::sort(want.begin(), want.end());
      EXPECT_EQ(rows, want);
    }
  }
  // The index in memory is the one just built: the Big5 side now fixes
  // 頭發 into the edited target.
  char out[16];
  ASSERT_GT(gbtobig5(gb("头发").c_str(), -1, out, sizeof out), 0);
  EXPECT_EQ(std::string(out), big5("頭髮髮"));
}

// The two columns share the width the rows are shown in once the dialog is
// shown and again on every resize, and never need a horizontal scroll bar.
TEST_F(FixForm, ColumnsShareTheGridWidth) {
  open(showb5fixform, [](TFormB5fix& form) {
    const auto check = [&](int at_least) {
      const int shown = form.SortGrid1->viewport()->width();
      EXPECT_GT(shown, at_least);
      EXPECT_EQ(form.SortGrid1->columnWidth(0) + form.SortGrid1->columnWidth(1), shown);
      EXPECT_LE(std::abs(form.SortGrid1->columnWidth(0) - form.SortGrid1->columnWidth(1)), 1);
      EXPECT_FALSE(form.SortGrid1->horizontalScrollBar()->isVisible());
    };
    check(400);
    form.resize(900, 500);
    QCoreApplication::processEvents();
    check(700);
    form.btnClose->click();
  });
}

// Two programs with the dialog open at once, each driven by keys: the
// first adds a row and stays open, the second adds another and closes, then
// the first closes. Each saves only what it changed: both rows stay.
TEST_F(FixForm, TwoDialogsAtOnceKeepEachOthersRows) {
  write_file(program_ / "STfix.dat", fix_list({big5("軟件,軟體")}));
  struct Peer {
    const char* source;
    const char* target;
    int ready[2], go[2];
    pid_t pid = -1;
  };
  Peer peers[] = {{"網絡", "網路", {}, {}}, {"硬盤", "硬碟", {}, {}}};
  for (Peer& p : peers) {
    ASSERT_EQ(::pipe(p.ready), 0);
    ASSERT_EQ(::pipe(p.go), 0);
    const std::string fds[] = {std::to_string(p.ready[1]), std::to_string(p.go[0])};
    const std::string program = program_.string();
    const char* args[] = {TRANZEL_FIX_FORM_PEER, program.c_str(), p.source, p.target,
                          fds[0].c_str(), fds[1].c_str(), nullptr};
    p.pid = ::fork();
    ASSERT_GE(p.pid, 0);
    if (p.pid == 0) {
      ::execv(args[0], const_cast<char* const*>(args));
      ::_exit(127);
    }
    ::close(p.ready[1]);
    ::close(p.go[0]);
  }
  // Both dialogs hold their new row before either closes.
  char byte = 0;
  for (Peer& p : peers) ASSERT_EQ(::read(p.ready[0], &byte, 1), 1) << p.source;
  const auto close_and_wait = [&](Peer& p) {
    EXPECT_EQ(::write(p.go[1], "g", 1), 1);
    int status = -1;
    EXPECT_EQ(::waitpid(p.pid, &status, 0), p.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << p.source;
    ::close(p.ready[0]);
    ::close(p.go[1]);
  };
  close_and_wait(peers[1]);
  close_and_wait(peers[0]);
  const std::vector<std::string> expected = {"-1,-1,-1,-1,-1,-1", big5("大陸用語,台灣用語"), big5("網絡,網路"),
                                             big5("硬盤,硬碟"), big5("軟件,軟體")};
  EXPECT_EQ(lines_of(settings_ / "STfix.dat"), expected);
}

// A program that converts, and goes on running, converts with a row that
// another program's dialog added as soon as that dialog has closed.
TEST_F(FixForm, RowsAnotherProgramAddsReachARunningConverter) {
  write_file(program_ / "b5fix.dat", fix_list({}));
  write_file(program_ / "GBfix.dat", fix_list({}));
  write_file(program_ / "STfix.dat", fix_list({big5("軟件,軟體")}));
  EXPECT_EQ(convert_text(gbtobig5, gb("网络软件")), big5("網絡軟體"));
  EXPECT_EQ(convert_text(big5togb, big5("網路軟體")), gb("网路软件"));
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const std::string fds[] = {std::to_string(ready[1]), std::to_string(go[0])};
  const std::string program = program_.string();
  const char* args[] = {TRANZEL_FIX_FORM_PEER, program.c_str(), "網絡", "網路", fds[0].c_str(), fds[1].c_str(), nullptr};
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execv(args[0], const_cast<char* const*>(args));
    ::_exit(127);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char byte = 0;
  EXPECT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(::write(go[1], "g", 1), 1);
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(ready[0]);
  ::close(go[1]);
  EXPECT_EQ(convert_text(gbtobig5, gb("网络软件")), big5("網路軟體"));
  EXPECT_EQ(convert_text(big5togb, big5("網路軟體")), gb("网络软件"));
}

TEST_F(FixForm, SwitchAloneSavesAndRebuildsBothSides) {
  write_file(program_ / "b5fix.dat", fix_list({"A,B"}));
  write_file(program_ / "GBfix.dat", fix_list({"G,H"}));
  write_file(program_ / "STfix.dat", fix_list({"C,D"}));
  open(showstfixform, [](TFormB5fix& form) {
    EXPECT_TRUE(form.cb_STfix->isChecked());
    form.cb_STfix->click();
    form.btnClose->click();
  });
  EXPECT_EQ(platform::get_profile_int("Data", "EnableSTfix", 1, "tranzel.ini"), 0);
  EXPECT_TRUE(fs::exists(settings_ / "STfix.dat"));
  EXPECT_EQ(lines_of(settings_ / "b5_1.ndx"), std::vector<std::string>{"A"});
  EXPECT_EQ(lines_of(settings_ / "gb_1.ndx"), std::vector<std::string>{"G"});
}

TEST_F(FixForm, NewListKeepsItsRowAndUnchangedCloseWritesNothing) {
  // The application made for the dialog leaves the host's locale alone.
  ::setenv("LC_ALL", "C.UTF-8", 1);
  std::setlocale(LC_ALL, "C");
  open(showb5fixform, [this](TFormB5fix& form) {
    EXPECT_EQ(count_label(form), "總共: 1 組修正詞");
    form.btnDel->click();
    search(form, "", 0);
    add(form, "", "x");
    search(form, "無", 2);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"列表最少要有一筆紀錄.", "Search string not found!",
                                                "Edit box cannot be empty!", "找不到 \"無\""}));
    EXPECT_EQ(form.list().size(), 1u);
    form.btnClose->click();
  });
  EXPECT_FALSE(fs::exists(settings_ / "b5fix.dat"));
  EXPECT_FALSE(fs::exists(settings_ / "b5_1.ndx"));
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  ::unsetenv("LC_ALL");
}

TEST_F(FixForm, TextTheListCannotHoldIsRefused) {
  write_file(program_ / "b5fix.dat", fix_list({"A,B"}));
  open(showb5fixform, [this](TFormB5fix& form) {
    add(form, "汉字", "x");  // simplified forms Big5 lacks
    EXPECT_EQ(boxes_, std::vector<std::string>{"The new row has characters that b5fix.dat cannot hold!"});
    EXPECT_EQ(form.list().size(), 1u);
    form.btnClose->click();
  });
  EXPECT_FALSE(fs::exists(settings_ / "b5fix.dat"));
}

// A list may hold one source twice: the row deleted is the one selected.
TEST_F(FixForm, DeleteTakesTheSelectedRowOfASharedSource) {
  write_file(program_ / "GBfix.dat", fix_list({"A,1", "A,2", "B,3"}));
  open(showgbfixform, [](TFormB5fix& form) {
    search(form, "2", 1);
    form.btnDel->click();
    EXPECT_EQ(form.selected_row(), 0u);  // the row above the deleted one
    form.btnClose->click();
  });
  EXPECT_EQ(lines_of(settings_ / "GBfix.dat"),
            (std::vector<std::string>{"-1,-1,-1,-1,-1,-1", gb("搜寻,替换成"), "A,1", "B,3"}));
}

// A list that cannot be saved keeps the dialog open with its rows.
TEST_F(FixForm, FailedSaveIsReportedAndKeepsTheDialogOpen) {
  fs::create_directories(settings_ / "b5fix.dat");  // in the way of the file
  open(showb5fixform, [this](TFormB5fix& form) {
    add(form, "A", "B");
    form.btnClose->click();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].rfind("Cannot save b5fix.dat: ", 0), 0u) << boxes_[0];
    EXPECT_EQ(form.list().row(0).source, "A");
  });
  EXPECT_FALSE(fs::exists(settings_ / "b5_1.ndx"));
}

TEST(MyComboBox, ItemTextsNameCaptionAndPicture) {
  struct Case { const char* text; const char* caption; int image; };
  const Case cases[] = {{"第一行|0", "第一行", 0}, {"全部| 2 ", "全部", 2}, {"a|b|1", "a|b", 1}, {"plain", "plain", 0},
                        {"bad|x", "bad", 0}};
  for (const Case& c : cases) {
    auto item = tranzel::TMyComboBox::parse_item(QString::fromUtf8(c.text));
    EXPECT_EQ(item.caption.toStdString(), c.caption);
    EXPECT_EQ(item.image, c.image) << c.text;
  }
}

}  // namespace
