// Pop-up text windows: where [window] puts them, what they cover and give
// back, typed text inside, windows that do not fit, and the clean-up after
// a failed macro.
#include "editor/command/variables.h"
#include "editor/document/document_ring.h"
#include "editor/shell/frame_decoration.h"
#include "editor/shell/popup_windows.h"
#include "screen_fixture.h"

namespace {

using PopupTest = ScreenTest;

TEST_F(PopupTest, FramedWindowWithShadowTitleAndTypedText) {
  open_numbered(30);
  const auto before = snapshot();
  ASSERT_EQ(run("[window 5,10,15,40,Notes]\"hi\\nyo\""), 0);
  ASSERT_EQ(error_number, 0);
  const TextWindow* w = top_popup_window();
  ASSERT_NE(w, nullptr);
  // 31 columns become 32 (whole Big5 characters); the shadow adds a row and two columns.
  const FrameDecoration& d = frame_decoration();
  EXPECT_EQ(d.kind, 1);
  EXPECT_EQ(d.top, 4);
  EXPECT_EQ(d.left, 9);
  EXPECT_EQ(d.bottom, 14);
  EXPECT_EQ(d.right, 40);
  EXPECT_STREQ(d.title, "Notes");
  EXPECT_EQ(w->bottom, 15);
  EXPECT_EQ(w->right, 42);
  EXPECT_EQ(w->inner_top, 6);
  EXPECT_EQ(w->inner_left, 12);
  EXPECT_EQ(w->height, 8);
  EXPECT_EQ(w->width, 26);
  const int body = color_items[5] & 0xFF, shade = color_items[6] & 0xFF, plain = color_items[0] & 0xFF;
  EXPECT_EQ(attribute(4, 9), body);
  EXPECT_EQ(attribute(14, 40), body);
  EXPECT_EQ(attribute(5, 41), shade);
  EXPECT_EQ(attribute(15, 12), shade);
  EXPECT_EQ(attribute(15, 11), plain);
  EXPECT_EQ(attribute(4, 41), plain);
  // Typed text goes into the pop-up, never into the document.
  EXPECT_EQ(text(6, 12, 2), "hi");
  EXPECT_EQ(text(7, 12, 2), "yo");
  EXPECT_EQ(attribute(6, 12), body);
  EXPECT_FALSE(current_document->flags & DOC_MODIFIED);
  // Text past the window's edge is not written outside it.
  const auto open_cells = snapshot();
  run("\"\\n0123456789012345678901234567890123456789\"");
  EXPECT_EQ(text(8, 12, 10), "0123456789");
  for (int c = 41; c < 80; ++c) EXPECT_EQ(cell_address(8, c)[0], open_cells[2 * (8 * 80 + c)]) << c;
  // [close] gives back every covered cell and the frame goes.
  ASSERT_EQ(run("[close]"), 0);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(frame_decoration().kind, 0);
  EXPECT_EQ(is_popup_open(), 0);
  EXPECT_EQ(run("[close]"), -1);
  EXPECT_EQ(error_number, ERR_BAD_COMMAND);
}

TEST_F(PopupTest, PlacementFormsAndFrameStyleTitles) {
  open_numbered(5);
  const struct {
    const char* macro;
    int top, left, bottom, right;
    const char* title;
  } cases[] = {
      {"[window -1,1,10,30,]", 6, 25, 15, 54, ""},          // centred, 10 x 30
      {"[window 5,10,15,40,DOUBLE]", 4, 9, 14, 40, ""},     // a frame style is no title
      {"[window -2,1,5,20,x]", 16, 58, 20, 77, "x"},        // bottom right, kept inside
      {"[window 20,70,24,79,Edge]", 19, 68, 23, 77, "Edge"}, // moved left to fit its shadow
      {"[window 0,-5,3,4,Neg]", 0, 0, 3, 9, "Neg"},          // negative edges moved to 0
  };
  for (const auto& c : cases) {
    ASSERT_EQ(run(c.macro), 0) << c.macro;
    const FrameDecoration& d = frame_decoration();
    EXPECT_EQ(d.top, c.top) << c.macro;
    EXPECT_EQ(d.left, c.left) << c.macro;
    EXPECT_EQ(d.bottom, c.bottom) << c.macro;
    EXPECT_EQ(d.right, c.right) << c.macro;
    EXPECT_STREQ(d.title, c.title) << c.macro;
    const TextWindow* w = top_popup_window();
    EXPECT_LE(w->right, cell_screen.right) << c.macro;
    EXPECT_LE(w->bottom, cell_screen.bottom) << c.macro;
    EXPECT_GE(w->left, 0) << c.macro;
    EXPECT_GE(w->top, 0) << c.macro;
    run("[close]");
  }
  EXPECT_EQ(is_popup_open(), 0);
}

TEST_F(PopupTest, WindowLargerThanTheGridIsRefusedAndStopsTheMacro) {
  open_numbered(5);
  const auto before = snapshot();
  for (const char* macro : {"[window 1,1,30,90,Big]\"typed\"", "[window 1,1,25,80,Full]\"typed\"",
                            "[window 1,1,24,79,Shadow]\"typed\""}) {
    host.sounds.clear();
    EXPECT_EQ(run(macro), -1) << macro;
    EXPECT_EQ(is_popup_open(), 0) << macro;
    EXPECT_EQ(snapshot(), before) << macro;
    EXPECT_EQ(host.sounds.size(), 1u) << macro;
    EXPECT_FALSE(current_document->flags & DOC_MODIFIED) << macro;
  }
  // Without a shadow the whole grid is just room enough.
  TextWindow* w = open_popup_window(0, 0, 24, 79, nullptr, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(attribute(24, 79), 7);
  close_popup_window(w);
  EXPECT_EQ(snapshot(), before);
  // A bad expression fails with its own error.
  EXPECT_EQ(run("[window 1+,1,5,5,x]"), -1);
  EXPECT_NE(error_number, 0);
  EXPECT_EQ(run("[window 1,2,3]"), -1);
  EXPECT_EQ(error_number, ERR_BAD_COMMAND);
}

TEST_F(PopupTest, Big5CharactersCutByTheEdgesShowBlanksAndComeBack) {
  // A character at columns 8-9 and one at 20-21: the window covers 9..20.
  open("b.txt", {"abcdefgh\xA4\xA4" "0123456789\xA4\xE5tail"});
  const auto before = snapshot();
  ASSERT_EQ(run("[window 1,10,5,20,t]"), 0);
  EXPECT_EQ(text(0, 8, 1), " ");   // the lead whose trail is under the window
  EXPECT_EQ(text(0, 7, 1), "h");
  const TextWindow* w = top_popup_window();
  EXPECT_EQ(w->right, 22);          // 11 columns widened to 12, then the shadow
  EXPECT_EQ(text(0, 21, 1), " ");   // the trail whose lead is under the window
  EXPECT_EQ(text(0, 22, 1), "t");
  run("[close]");
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(text(0, 8, 2), "\xA4\xA4");
}

TEST_F(PopupTest, NestedWindowsCloseInTurnAndAFailedMacroClosesThem) {
  open_numbered(20);
  const auto empty = snapshot();
  ASSERT_EQ(run("[window 2,2,12,40,Lower]"), 0);
  const auto with_lower = snapshot();
  ASSERT_EQ(run("[window 5,10,9,30,Upper]"), 0);
  EXPECT_EQ(top_popup_window()->below->title, "Lower");
  run("[close]");
  EXPECT_EQ(snapshot(), with_lower);
  EXPECT_EQ(frame_decoration().kind, 0) << "the lower window's frame is drawn again only when it is";
  EXPECT_EQ(top_popup_window()->title, "Lower");
  run("[close]");
  EXPECT_EQ(snapshot(), empty);

  ASSERT_EQ(run("[window 2,2,8,20,T][%w=%WindowOpen][close][%v=%WindowOpen]"), 0);
  EXPECT_EQ(find_user_variable("w")->number, 1);
  EXPECT_EQ(find_user_variable("v")->number, 0);

  EXPECT_EQ(run("[window 2,2,8,20,A][window 3,3,6,10,B][no such command]"), -1);
  EXPECT_EQ(is_popup_open(), 0);
  EXPECT_EQ(snapshot(), empty);
}

TEST_F(PopupTest, WriteAtAPlaceOrAtTheTopLeft) {
  open_numbered(5);
  ASSERT_EQ(run("[write 3 5 hello there]"), 0);
  EXPECT_EQ(text(2, 4, 11), "hello there");
  EXPECT_EQ(attribute(2, 4), color_items[5] & 0xFF);
  const int kept = attribute(0, 0);
  run("[write hi]");
  EXPECT_EQ(text(0, 0, 2), "hi");
  EXPECT_EQ(attribute(0, 0), kept);
  const auto before = snapshot();
  run("[write 99 5 outside]");  // clipped: nothing outside the grid
  EXPECT_EQ(snapshot(), before);
}

}  // namespace

namespace {

// [marktowin]: the marked block's columns into the top pop-up, line by
// line, at a place inside it, clipped to its inside.
TEST_F(PopupTest, MarkedBlockIsCopiedIntoThePopup) {
  open_numbered(30);
  // Lines "line 1", "line 2"...: the block holds "ne" and "ne" of lines 2-3.
  EXPECT_EQ(run("[marktowin 0,0]"), -1);  // no block, no pop-up
  EXPECT_EQ(error_number, 86);
  ASSERT_EQ(run("[line 2][column 3][mark block][line 3][column 4][mark block]"), 0);
  EXPECT_EQ(run("[marktowin 0,0]"), -1);  // no pop-up yet
  EXPECT_EQ(error_number, 86);
  ASSERT_EQ(run("[window 5,10,15,40,Notes]"), 0);
  const TextWindow* w = top_popup_window();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(run("[marktowin 1,2,white,red]"), 0);
  EXPECT_EQ(text(w->inner_top + 1, w->inner_left + 2, 2), "ne");
  EXPECT_EQ(text(w->inner_top + 2, w->inner_left + 2, 2), "ne");
  EXPECT_EQ(attribute(w->inner_top + 1, w->inner_left + 2), colour_index("white", 5) + 16 * colour_index("red", 3));
  // Past the inside nothing is written: the frame stays.
  const std::string frame_row = text(w->inner_top + w->height, w->inner_left, 4);
  ASSERT_EQ(run(("[marktowin " + std::to_string(w->height - 1) + ",0]").c_str()), 0);
  EXPECT_EQ(text(w->inner_top + w->height, w->inner_left, 4), frame_row);
  // A colour word that names no colour fails the macro (its pop-ups close).
  EXPECT_EQ(run("[marktowin 0,0,white,nosuch]"), -1);
  EXPECT_EQ(error_number, 10);
}

}  // namespace
