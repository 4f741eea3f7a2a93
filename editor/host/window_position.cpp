/*
 * Moves the frame either to typed numbers or to a screen edge named by letters, starting from the
 * present rectangle so that whatever the text leaves out stays as it is.
 */
#include "editor/host/window_position.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "editor/core/host.h"

int cmd_windowpos(const char* text, int length) {
  std::string args(text ? text : "", text && length > 0 ? static_cast<std::size_t>(length) : 0);
  // The text is the whole command: the keyword, then the position.
  const std::size_t blank = args.find(' ');
  args = blank == std::string::npos ? std::string() : args.substr(blank + 1);
  const std::size_t start = args.find_first_not_of(' ');
  if (start == std::string::npos) return 0;
  args = args.substr(start);
  int left = 0, top = 0, right = 0, bottom = 0, screen_width = 0, screen_height = 0;
  bool maximised = false;
  if (!editor_host().frame_rectangle(left, top, right, bottom, maximised, screen_width, screen_height)) return 0;
  // The edges are inclusive: left 0 and right 799 make a width of 800.
  int x = left, y = top, width = right - left + 1, height = bottom - top + 1;
  const unsigned char first = static_cast<unsigned char>(args[0]);
  if (std::isdigit(first)) {
    // Values that sscanf does not reach keep their present setting, so "10,20" moves the frame
    // without resizing it.
    std::sscanf(args.c_str(), "%d,%d,%d,%d", &x, &y, &width, &height);
  } else {
    const char vertical = static_cast<char>(std::toupper(first));
    if (vertical != 'U' && vertical != 'L') return 0;
    // L as the first letter means the bottom edge: a height of 600 on a 1080 screen gives y 480.
    // As the second letter it means the left edge.
    y = vertical == 'U' ? 0 : screen_height - height;
    // A single letter keeps the frame's x.
    const char horizontal = args.size() > 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(args[1]))) : 0;
    if (horizontal == 'L') x = 0;
    else if (horizontal == 'R') x = screen_width - width;
  }
  if (width < 1 || height < 1) return 0;
  editor_host().move_frame(x, y, width, height);
  return 0;
}
