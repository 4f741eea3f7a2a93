/*
 * Maps the current document onto scroll bar numbers and maps bar actions back onto cursor and view
 * commands. Below PERCENT_SCALE_FROM lines a position is a zero-based line number, above it a
 * percentage, so both directions must test the same limit. Arrow, page and end actions run as
 * built-in commands and finish by reporting a pending error; the thumb moves straight to a line.
 */
#include "editor/host/scroll_bar.h"

#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/shell/popup_windows.h"
#include "editor/command/builtin_calls.h"
#include "editor/document/cursor_motion_commands.h"
#include "editor/document/motion_commands.h"
#include "editor/forms/form_commands.h"

namespace {

constexpr long PERCENT_SCALE_FROM = 32768;

void leave_form_mode() {
  if (current_document && (current_document->flags & DOC_FORM_MODE)) call_builtin(cmd_free_form, "free form");
}

}  // namespace

ScrollBarSetting scroll_bar_setting(int rows, long line_count, long current_line) {
  ScrollBarSetting s;
  const long window = rows - 4;
  s.page = line_count < window ? 1 : window;
  if (line_count < PERCENT_SCALE_FROM) {
    // The extra page lets the thumb reach the last line: 24 rows and 100 lines give page 20 and
    // maximum 118, and 118 - 20 + 1 is 99, the last index.
    s.maximum = line_count < window ? line_count - 1 : line_count + s.page - 2;
    s.position = current_line;
  } else {
    s.maximum = 100;
    s.position = (current_line + 1) * 100 / line_count;
    s.page = s.page * 100 / line_count;
  }
  if (s.maximum < 0) s.maximum = 0;
  return s;
}

void on_vertical_scroll(int code, long position) {
  Document* doc = current_document;
  if (is_popup_open() || !doc) return;
  // The edited line is written back before a command can change which line is current.
  commit_current_line();
  error_number = 0;
  switch (code) {
    case SB_LINEUP:
      if (doc->current_line > 0) call_builtin(cmd_scrolldown, "scrolldown");
      break;
    case SB_LINEDOWN:
      if (doc->current_line < doc->line_count - 1) call_builtin(cmd_scrollup, "scrollup");
      break;
    case SB_PAGEUP:
    case SB_PAGEDOWN:
      leave_form_mode();
      if (code == SB_PAGEUP) call_builtin(cmd_page_up, "page up");
      else call_builtin(cmd_page_down, "page down");
      editor_host().play_sound("down.wav");
      break;
    case SB_TOP:
    case SB_BOTTOM:
      leave_form_mode();
      if (code == SB_TOP) call_builtin(cmd_top, "top");
      else call_builtin(cmd_bottom, "bottom");
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      if (doc->line_count <= 0) return;
      const bool in_command = cursor_in_command_line() != 0;
      if (in_command) leave_command_line();
      leave_form_mode();
      long line = position;
      if (doc->line_count >= PERCENT_SCALE_FROM) line = position * doc->line_count / 100;
      if (line < 0) line = 0;
      if (line < doc->line_count) goto_line_in_window(static_cast<int>(line));
      else call_builtin(cmd_bottom, "bottom");
      if (in_command) enter_command_line();
      return;
    }
    default:
      return;
  }
  report_pending_error();
}
