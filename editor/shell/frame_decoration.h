#pragma once
// The 3-D frame, caption, highlight and separators drawn over the cells of a
// pop-up window or a text-mode menu. The engine writes it (pop-ups write the
// kind, corners and title; the text menu the highlight and separators); the
// painter draws it after every row it paints.
#include <array>
#include <cstdint>

struct FrameSeparator {
  int16_t row = 0;  // 0 ends the list
  int16_t first_column = 0;
  int16_t last_column = 0;
};

struct FrameDecoration {
  int16_t kind = 0;  // 0 none, 1 pop-up frame, 2 single raised frame
  int16_t top = 0;
  int16_t left = 0;
  int16_t bottom = 0;
  int16_t right = 0;
  char title[80] = {};  // Big5, NUL-terminated
  int16_t highlight_row = 0;  // 0 = none
  int16_t highlight_first = 0;
  int16_t highlight_last = 0;
  std::array<FrameSeparator, 10> separators{};
};

// The one decoration record; cleared when a pop-up window closes.
FrameDecoration& frame_decoration();
void clear_frame_decoration();
