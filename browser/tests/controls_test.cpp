// The two own controls: the image-list button and the in-place caption edit.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "browser/tests/fixture.h"
#include "browser/ui/panel_edit.h"
#include "browser/ui/style_btn.h"

namespace pictavo {
namespace {

// One flat colour per pixmap, so a single pixel is enough to tell which image the button shows.
QPixmap filled(QColor c) {
  QPixmap p(20, 10);
  p.fill(c);
  return p;
}

QColor colour_of(const QPixmap& p) { return p.toImage().pixelColor(0, 0); }

class StyleBtn : public ::testing::Test {
 protected:
  // The application has to exist before any QPixmap is made. The button gets pointers to the
  // lists, and its 20 x 10 size is what puts x = 30 and x = -1 outside it in the tests.
  void SetUp() override {
    test::ensure_app();
    normal = {filled(Qt::white), filled(Qt::gray)};
    down = {filled(Qt::blue)};
    move = {filled(Qt::yellow), filled(Qt::green)};
    disabled = {filled(Qt::black)};
    button = std::make_unique<TStyleBtn>();
    button->ImageNormal = &normal;
    button->ImageDown = &down;
    button->ImageMove = &move;
    button->ImageDisable = &disabled;
    button->resize(20, 10);
    QObject::connect(button.get(), &TStyleBtn::OnClick, [this] { ++clicks; });
  }
  // Declared before button, so they are destroyed after it and its pointers stay valid for its
  // whole life.
  ImageList normal, down, move, disabled;
  std::unique_ptr<TStyleBtn> button;
  int clicks = 0;
};

// Follows one press through leaving, returning and a release outside, checking state, image and
// tracking on the way.
TEST_F(StyleBtn, HoverPressAndReleaseOutsideStillClicks) {
  // Before any mouse event the state is None, not Normal, although the normal image is already
  // shown.
  EXPECT_EQ(button->shownState(), TStyleBtn::None);
  EXPECT_EQ(colour_of(button->shownImage()), QColor(Qt::white));
  EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);

  button->MouseMove(Qt::NoButton, {5, 5});
  EXPECT_EQ(button->shownState(), TStyleBtn::Hover);
  EXPECT_TRUE(button->tracking());
  button->MouseDown(Qt::LeftButton, {5, 5});
  EXPECT_EQ(colour_of(button->shownImage()), QColor(Qt::blue));
  // Dragged out with the button held: normal image, still tracking.
  button->MouseMove(Qt::LeftButton, {30, 5});
  EXPECT_EQ(button->shownState(), TStyleBtn::Normal);
  EXPECT_TRUE(button->tracking());
  button->MouseMove(Qt::LeftButton, {5, 5});
  EXPECT_EQ(button->shownState(), TStyleBtn::Pressed);
  // The release lies outside, yet it counts as a click; the state then goes to Normal and tracking
  // ends.
  button->MouseUp(Qt::NoButton, {30, 5});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button->shownState(), TStyleBtn::Normal);
  EXPECT_FALSE(button->tracking());

  // Moving out without a button ends the tracking.
  button->MouseMove(Qt::NoButton, {5, 5});
  button->MouseMove(Qt::NoButton, {-1, 5});
  EXPECT_FALSE(button->tracking());
  EXPECT_EQ(button->shownState(), TStyleBtn::Normal);
}

TEST_F(StyleBtn, AnIndexWrittenIsKeptAndShownWhenItsStateIsOnShow) {
  button->MouseMove(Qt::NoButton, {5, 5});
  // A fresh button is in state None, so a move and a release bring it to Normal first. The ASSERT
  // stops the test if that fails, since the checks below depend on it.
  button->MouseUp(Qt::NoButton, {5, 5});
  ASSERT_EQ(button->shownState(), TStyleBtn::Normal);
  // Index 1 picks the second pixmap of the list, gray instead of white.
  button->SetIdNormal(1);
  EXPECT_EQ(button->IdNormal(), 1);
  EXPECT_EQ(colour_of(button->shownImage()), QColor(Qt::gray));
  // Another state's index is kept without changing what is shown, and
  // shows when its state comes.
  button->SetIdMove(1);
  EXPECT_EQ(button->shownState(), TStyleBtn::Normal);
  EXPECT_EQ(colour_of(button->shownImage()), QColor(Qt::gray));
  button->MouseMove(Qt::NoButton, {5, 5});
  // Green is the second hover image, so the index set earlier was kept until hovering began.
  EXPECT_EQ(colour_of(button->shownImage()), QColor(Qt::green));
}

// A full press and release while disabled must leave both the click count and the state alone;
// enabling goes to Normal and brings the hand cursor back.
TEST_F(StyleBtn, DisabledShowsItsImageIgnoresTheMouseAndRestoresTheCursor) {
  button->SetEnabled(false);
  EXPECT_EQ(colour_of(button->shownImage()), QColor(Qt::black));
  EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
  button->MouseDown(Qt::LeftButton, {5, 5});
  button->MouseUp(Qt::NoButton, {5, 5});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(button->shownState(), TStyleBtn::Disabled);
  button->SetEnabled(true);
  EXPECT_EQ(button->shownState(), TStyleBtn::Normal);
  EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
}

TEST(PanelEdit, StartsHiddenWithLimeFocusColour) {
  test::ensure_app();
  TPanelEdit panel;
  EXPECT_EQ(panel.size(), QSize(120, 60));
  EXPECT_TRUE(panel.innerEdit()->isHidden());
  EXPECT_EQ(panel.FocusColor, QColor(0, 255, 0));
  // Masking checks that the Tab bit is present, so a policy that also accepts clicks passes too.
  EXPECT_EQ(panel.focusPolicy() & Qt::TabFocus, Qt::TabFocus);
}

// The table checks the height on either side of its steps, such as 9 and 10 points, and that 36
// points gets no more than the 40 that 20 points gets.
TEST(PanelEdit, InnerEditHeightFollowsTheFontAndStaysCentred) {
  test::ensure_app();
  const std::pair<int, int> table[] = {{8, 21}, {9, 21}, {10, 24}, {11, 24}, {12, 28}, {13, 28}, {14, 32},
                                       {16, 32}, {17, 34}, {18, 37}, {19, 37}, {20, 40}, {36, 40}};
  for (const auto& [points, height] : table) EXPECT_EQ(TPanelEdit::editHeightForPoints(points), height) << points;

  TPanelEdit panel;
  panel.show();
  QFont f = panel.font();
  f.setPointSize(17);
  panel.setFont(f);
  EXPECT_EQ(panel.innerEdit()->height(), 34);
  panel.resize(200, 81);
  // (81 - 34) >> 1 is 23, and the width 194 is 200 less 3 on each side.
  EXPECT_EQ(panel.innerEdit()->geometry(), QRect(3, (81 - 34) >> 1, 194, 34));
  // Going back to a smaller font shows that the height shrinks again as well as grows.
  f.setPointSize(12);
  panel.setFont(f);
  EXPECT_EQ(panel.innerEdit()->height(), 28);
  EXPECT_EQ(panel.innerEdit()->font().pointSize(), 12);
}

// Enter and the loss of focus can both end the same edit, so the test ends it twice and expects
// one report.
TEST(PanelEdit, EnterCopiesTheTextAndReportsTheChangeOnce) {
  test::ensure_app();
  TPanelEdit panel;
  int modified = 0;
  // Connected before the text is first set, so the final count of 1 also shows that FSetEditText
  // itself reports nothing.
  QObject::connect(&panel, &TPanelEdit::AfterModify, [&] { ++modified; });
  panel.FSetEditText("舊");
  EXPECT_EQ(panel.innerEdit()->text(), "舊");
  panel.show();
  // Taken before Edit checks the panel and changes its colour; the last line compares against it.
  const QColor before = panel.Color();
  panel.Edit();
  EXPECT_TRUE(panel.Checked());
  EXPECT_EQ(panel.Color(), panel.FocusColor);
  EXPECT_FALSE(panel.innerEdit()->isHidden());

  // With the old text selected, typing replaces it instead of adding to it.
  panel.innerEdit()->selectAll();
  QTest::keyClicks(panel.innerEdit(), "new name");
  QTest::keyClick(panel.innerEdit(), Qt::Key_Return);
  EXPECT_EQ(panel.FGetEditText(), "new name");
  EXPECT_TRUE(panel.innerEdit()->isHidden());
  panel.EditExit();  // the focus leaving as well
  EXPECT_EQ(modified, 1);

  // Unchanged text: no report.
  panel.Edit();
  panel.EditKeyUp(Qt::Key_Return);
  EXPECT_EQ(modified, 1);

  // Edit left the panel checked, so unchecking it has to bring the saved colour back.
  panel.FSetCheck(false);
  EXPECT_EQ(panel.Color(), before);
}

// The panel starts 60 high with the edit centred, so y = 30 falls on the edit and y = 2 above it.
// The same point is tried unchecked and checked, which shows that the check makes the difference.
TEST(PanelEdit, ClickOnACheckedPanelOpensTheEditOnlyOnItsLine) {
  test::ensure_app();
  TPanelEdit panel;
  panel.show();
  panel.WMMouse({50, 30});  // not checked: nothing
  EXPECT_TRUE(panel.innerEdit()->isHidden());
  panel.FSetCheck(true);
  panel.WMMouse({50, 2});  // above the edit: the panel takes the focus
  EXPECT_TRUE(panel.innerEdit()->isHidden());
  panel.WMMouse({50, 30});
  EXPECT_FALSE(panel.innerEdit()->isHidden());
}

}  // namespace
}  // namespace pictavo
