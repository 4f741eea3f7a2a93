// Caret modes and codes, and the display set options: grid and font sizes,
// colour mode and palette entries.
#include <cstring>

#include "editor/core/set_options.h"
#include "editor/document/typing_basics.h"
#include "editor/shell/caret_modes.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/display_options.h"
#include "platform/registry.h"
#include "screen_fixture.h"

namespace {

using CaretTest = ScreenTest;
using DisplayTest = ScreenTest;

TEST_F(CaretTest, CaretCodesOfEachModeWithAndWithoutTheToggle) {
  const struct { int letter; int plain; int toggled; } codes[] = {
      {'I', 269, 2829}, {'R', 2829, 269}, {0, 8192, 8192}, {'X', 0, 0}};
  for (const auto& c : codes) {
    editor_options.cursor_toggle = 0;
    EXPECT_EQ(caret_code_for(c.letter), c.plain) << c.letter;
    editor_options.cursor_toggle = 1;
    EXPECT_EQ(caret_code_for(c.letter), c.toggled) << c.letter;
  }
  // The options are global, so the toggle is put back to off for whatever runs next.
  editor_options.cursor_toggle = 0;
}

TEST_F(CaretTest, ModeCommandsSetTheWindowsModeAndTheHostsCaret) {
  open_numbered(3);
  // Looks up the newest shape at each call, so a command that sends one must have run before the
  // first use.
  const auto last = [&] { return host.shapes.back(); };
  run("[insert mode]");
  EXPECT_EQ(current_window->mode_letter, 'I');
  EXPECT_FALSE(replace_mode);
  EXPECT_EQ(caret_code, 269);
  EXPECT_EQ(last().first, 1);
  EXPECT_EQ(last().last, 13);
  EXPECT_EQ(last().visible, 0);
  run("[insert toggle]");
  EXPECT_EQ(current_window->mode_letter, 'R');
  EXPECT_TRUE(replace_mode);
  EXPECT_EQ(caret_code, 2829);
  EXPECT_EQ(last().first, 11);

  // Hiding the caret changes the code but not the window's mode letter, which is how [cursor on]
  // can find 2829 again.
  run("[cursor off]");
  EXPECT_EQ(caret_code, 8192);
  EXPECT_EQ(current_window->cursor_shown, 0);
  EXPECT_EQ(last().visible, -1);
  run("[cursor on]");
  EXPECT_EQ(current_window->cursor_shown, 1);
  EXPECT_EQ(caret_code, 2829) << "back in the window's own mode";
  EXPECT_EQ(last().visible, 0);

  // The window is still in replace mode here; only the code for that mode changes, from 2829 to
  // 269.
  run("[set cursortoggle on]");
  EXPECT_EQ(caret_code, 269) << "replace now has the full caret";
  run("[insert toggle]");
  EXPECT_EQ(caret_code, 2829);
  // The window was left in insert mode with the toggle on (2829). With the toggle off again,
  // showing the caret must give insert's plain 269, not the code in force before it was hidden.
  run("[set cursortoggle off][set cursor off]");
  EXPECT_EQ(caret_code, 8192);
  run("[set cursor on]");
  EXPECT_EQ(caret_code, 269);
  // Scan rows 1..13 take the character height; 11..13 three pixels.
  run("[insert mode]");
  EXPECT_EQ(screen_metrics.caret_height, screen_metrics.char_height);
  run("[replace mode]");
  EXPECT_EQ(screen_metrics.caret_height, 3);
  EXPECT_EQ(screen_metrics.caret_width, screen_metrics.pair_width / 2);
  run("[insert mode]");
  // The same shape twice is not sent again.
  const std::size_t sent = host.shapes.size();
  run("[insert mode]");
  EXPECT_EQ(host.shapes.size(), sent);
}

TEST_F(DisplayTest, GridAndFontSizes) {
  open_numbered(3);
  // The order of the cases matters, since left-out or small values fall back on the font the case
  // before has set. The width-20 case gets height 16 from the earlier width of 16, and the case
  // after it keeps that 16 in place of its 3.
  const struct {
    const char* macro;
    int columns, rows, font_width, font_height;
  } cases[] = {
      {"[set display 100 40]", 100, 40, 16, 16},
      {"[set display 10 5]", 20, 10, 16, 16},    // raised to the smallest grid
      {"[set display 100]", 100, 10, 16, 16},    // missing rows count as 0
      {"[set display 80 25 20]", 80, 25, 20, 16},  // height: the current font width
      {"[set display 80 25 16 3]", 80, 25, 16, 16},  // 1..7: the current height
      {"[set display 80 25 40 40]", 80, 25, 32, 32},  // at most 32
  };
  for (const auto& c : cases) {
    // Counted anew for each case, so that one command must ask for exactly one frame fit.
    const int fits = host.fits;
    ASSERT_EQ(run(c.macro), 0) << c.macro;
    EXPECT_EQ(cell_screen.columns, c.columns) << c.macro;
    EXPECT_EQ(cell_screen.rows, c.rows) << c.macro;
    EXPECT_EQ(screen_metrics.font_width, c.font_width) << c.macro;
    EXPECT_EQ(screen_metrics.font_height, c.font_height) << c.macro;
    EXPECT_EQ(host.fits, fits + 1) << c.macro;
    // The layout follows the grid's height: with 40 rows the full pane ends at row 36 and the
    // status row is 38.
    EXPECT_EQ(pane_windows[PANE_FULL].bottom, c.rows - 4) << c.macro;
    EXPECT_EQ(status_geometry.status_row, c.rows - 2) << c.macro;
  }
  EXPECT_EQ(run("[set display]"), -1);
  EXPECT_NE(error_number, 0);
  // Sizes that are too large, or zero columns, are refused with error 77, whereas a small size
  // such as 10 by 5 is raised instead.
  for (const char* bad : {"[set display 300 10]", "[set display 80 200]", "[set display 0]"}) {
    const int columns = cell_screen.columns;
    EXPECT_EQ(run(bad), -1) << bad;
    EXPECT_EQ(error_number, 77) << bad;
    EXPECT_EQ(cell_screen.columns, columns) << bad;
  }
}

TEST_F(DisplayTest, FontKeywordsKeepThePixelSizeAndColourModes) {
  open_numbered(3);
  // Fixes the starting grid and font from which the sums below are worked out.
  run("[set display 80 25 16 16]");
  ASSERT_EQ(run("[set display largefont]"), 0);
  EXPECT_EQ(font_size_mode, 3);
  EXPECT_EQ(screen_metrics.font_width, 20);
  EXPECT_EQ(screen_metrics.line_gap, 1);
  // The new grid fills the old pixel area, rounded down: 80 * 16 / 20 is 64 columns, and 25 * 18 /
  // 21 is 450 / 21, so 21 rows.
  EXPECT_EQ(cell_screen.columns, 80 * 16 / 20);
  EXPECT_EQ(cell_screen.rows, 25 * 18 / 21);
  ASSERT_EQ(run("[set display middlefon]"), 0);
  EXPECT_EQ(font_size_mode, 2);
  EXPECT_EQ(screen_metrics.font_width, 16);

  ASSERT_EQ(run("[set display monochrome]"), 0);
  EXPECT_EQ(is_color, 0);
  EXPECT_EQ(color_items[10], 7);
  ASSERT_EQ(run("[set display color]"), 0);
  EXPECT_EQ(is_color, 1);
  // An attribute holds the text colour in its low four bits and the background in the next four,
  // so this is colour 1 on colour 15, or 0xF1.
  EXPECT_EQ(color_items[0], 1 + 16 * 15);
}

TEST_F(DisplayTest, BasicColourSetsOnePaletteEntry) {
  open_numbered(3);
  // The palette is global and is copied back at the end, so the changed entry does not leak into
  // other tests.
  std::uint32_t saved[16];
  std::memcpy(saved, palette, sizeof saved);
  ASSERT_EQ(run("[set basiccolor 3 1 2 3]"), 0);
  EXPECT_EQ(palette[3], 0x010203u);
  // In turn: an entry past 15, a component past 255, a missing component and a negative entry. Two
  // of them aim at entry 1, which must still hold its saved value afterwards.
  for (const char* bad : {"[set basiccolor 16 0 0 0]", "[set basiccolor 1 256 0 0]", "[set basiccolor 1 2 3]",
                          "[set basiccolor -1 0 0 0]"}) {
    EXPECT_EQ(run(bad), -1) << bad;
    EXPECT_EQ(error_number, ERR_BAD_COMMAND) << bad;
  }
  EXPECT_EQ(palette[3], 0x010203u);
  EXPECT_EQ(palette[1], saved[1]);
  std::memcpy(palette, saved, sizeof saved);
}

TEST_F(DisplayTest, UserFontFileIsRegisteredOnlyWhenItExists) {
  open_numbered(3);
  const std::string missing = (dir_ / "none.tte").string();
  // A missing file does not fail the macro: it returns 0, one message box tells the user, and the
  // font path stays empty.
  ASSERT_EQ(run(("[set winuserfont " + missing + "]").c_str()), 0);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], "\xA7\xE4\xA4\xA3\xA8\xEC\xB3\x79\xA6\x72\xC0\xC9");
  EXPECT_TRUE(eudc_font_path.empty());
  const std::string font = (dir_ / "eudc.tte").string();
  { std::ofstream(font) << "x"; }
  // The file holds only an "x", so being there is enough for it to be accepted. The box count
  // stays at the one from the missing file.
  ASSERT_EQ(run(("[set winuserfont " + font + "]").c_str()), 0);
  EXPECT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(eudc_font_path, font);
  EXPECT_EQ(platform::registry_get_string(platform::RegistryRoot::CurrentUser, "EUDC\\950",
                                          "\xB2\xD3\xA9\xFA\xC5\xE9"),
            font);
}

}  // namespace
