// The print preview offscreen: paging by toolbar and keys, the go-to
// answers, one or two pages, and the setup change that reopens it.
#include "qt_app_fixture.h"
#include "preview_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "layout_doc.h"

namespace prentis {
namespace {

// Gives each test a document of five blank pages, built with indices 0 to 4, while the views count
// shown pages from 1. The document is a fixture member, so it outlives the views that the tests
// create on it as locals.
class PreviewTest : public QtAppTest {
 protected:

  PreviewTest() {
    for (int i = 0; i < 5; ++i) d.doc.pages.push_back(std::make_unique<PrintPage>(i));
  }
  // Buttons are found by position, so adding or moving a toolbar action shifts the indices used
  // throughout these tests.
  QAction* button(MyPreviewView& v, int index) { return v.toolbar()->actions().at(index); }
  testing::LayoutDoc d;
};

TEST_F(PreviewTest, GoToClampsToTheDocument) {
  struct Case {
    int asked, shown;
  };
  for (Case c : {Case{0, 1}, Case{-3, 1}, Case{3, 3}, Case{5, 5}, Case{999, 5}})
    EXPECT_EQ(clamp_goto_page(c.asked, 5), c.shown) << c.asked;
  // An empty document still answers 1, not 0.
  EXPECT_EQ(clamp_goto_page(7, 0), 1);

  MyPreviewView view(d.doc, false);
  // The go-to dialog is modal and blocks trigger() until it closes. The timer has to be queued
  // beforehand, so that it fires inside the dialog's own event loop and can fill it in and accept
  // it.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<GotoPageDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->edit->setText("999");
    dialog->accept();
  });
  button(view, 7)->trigger();  // 到
  EXPECT_EQ(view.shown_page(), 5);
}

TEST_F(PreviewTest, ToolbarAndKeysPageWithinTheDocument) {
  MyPreviewView view(d.doc, true, 999);
  EXPECT_EQ(view.shown_page(), 5) << "a start page past the end shows the last";
  ASSERT_EQ(view.toolbar()->actions().size(), 9);
  EXPECT_EQ(button(view, 0)->text(), "&Print");
  EXPECT_EQ(button(view, 4)->text(), "1<>2 Page");
  button(view, 2)->trigger();  // next on the last page
  EXPECT_EQ(view.shown_page(), 5);
  view.show();
  QApplication::setActiveWindow(&view);
  // From page 5, two steps back reach 3, and the step forward then gives 4.
  QTest::keyClick(&view, Qt::Key_PageUp);
  QTest::keyClick(&view, Qt::Key_PageUp);
  EXPECT_EQ(view.shown_page(), 3);
  QTest::keyClick(&view, Qt::Key_PageDown);
  EXPECT_EQ(view.shown_page(), 4);

  button(view, 4)->trigger();  // two pages: 4 and 5
  EXPECT_EQ(view.pages_side_by_side(), 2);
  // With 4 and 5 showing, a further step would leave the right side without a page, so the first
  // page stays at 4.
  button(view, 2)->trigger();
  EXPECT_EQ(view.shown_page(), 4) << "the last pair stays";
  button(view, 5)->trigger();
  EXPECT_GT(view.zoom(), 1.0);
  EXPECT_FALSE(view.grab().isNull());

  // The spy only records signals emitted after it is created, so it comes before the key press.
  // Escape finishes with false, meaning no reopen is wanted.
  QSignalSpy finished(&view, &MyPreviewView::finished);
  QTest::keyClick(&view, Qt::Key_Escape);
  ASSERT_EQ(finished.size(), 1);
  EXPECT_FALSE(finished.at(0).at(0).toBool());
}

TEST_F(PreviewTest, TwoPagesSideBySideWhenTheDocumentHasThem) {
  MyPreviewView view(d.doc, false, 5);
  int told = 0;
  view.on_pages_changed = [&](int pages) { told = pages; };
  view.set_pages_side_by_side(2);
  EXPECT_EQ(view.pages_side_by_side(), 2);
  // Starting on page 5 of 5, the view steps back to 4 so that both sides have a page.
  EXPECT_EQ(view.shown_page(), 4) << "the last pair";
  button(view, 4)->trigger();
  EXPECT_EQ(view.pages_side_by_side(), 1);
  EXPECT_EQ(told, 1);

  testing::LayoutDoc one;
  one.doc.pages.push_back(std::make_unique<PrintPage>(0));
  MyPreviewView single(one.doc, false);
  single.set_pages_side_by_side(2);
  EXPECT_EQ(single.pages_side_by_side(), 1) << "one page has no second";
}

TEST_F(PreviewTest, SetupChangeClosesForAReopenAndPrintLeavesItOpen) {
  MyPreviewView view(d.doc, false);
  view.show();
  int prints = 0;
  bool changed = false;
  view.on_print = [&] { ++prints; };
  // The setup callback's result says whether anything changed. It captures the flag by reference,
  // so one handler serves both presses below.
  view.on_setup = [&] { return changed; };
  QSignalSpy finished(&view, &MyPreviewView::finished);
  button(view, 0)->trigger();
  EXPECT_EQ(prints, 1);
  button(view, 1)->trigger();  // setup left unchanged
  EXPECT_TRUE(view.isVisible());
  changed = true;
  button(view, 1)->trigger();
  EXPECT_FALSE(view.isVisible());
  // One signal after two setup presses also proves that the unchanged one emitted nothing; its
  // true argument asks for the preview to be reopened.
  ASSERT_EQ(finished.size(), 1);
  EXPECT_TRUE(finished.at(0).at(0).toBool());
}

}  // namespace
}  // namespace prentis
