/*
 * Carries out two screen commands: one draws the screen again from the document, the other writes
 * colours straight into the cells. The redraw first stores the edited line, then draws the parts,
 * and shows the result last. The colouring command cuts its text into six fields, evaluates four
 * as numbers and looks up two as colour names before it touches a cell.
 */
#include "editor/shell/screen_commands.h"

#include <string>
#include <vector>

#include "editor/core/errors.h"
#include "editor/command/expression_evaluator.h"
#include "editor/core/messages.h"
#include "editor/document/document_ring.h"
#include "editor/document/current_line.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/status_line.h"
#include "editor/shell/window_display.h"

int cmd_redraw(const char*, int) {
  Document* doc = current_document;
  // An open popup also keeps the text window from being drawn; the status line and the command row
  // are still renewed.
  if (doc && !is_popup_open() && !(doc->flags & (DOC_FORM_MODE | DOC_VERTICAL_TYPING))) {
    commit_current_line();
    draw_text_window();
  }
  draw_status_line();
  draw_command_row();
  refresh_screen();
  return 0;
}

int cmd_areacolor(const char* text, int length) {
  std::string args(text ? text : "", text ? static_cast<std::size_t>(length) : 0);
  // The text is the whole command: the keyword, then the six fields.
  const std::size_t blank = args.find(' ');
  args = blank == std::string::npos ? std::string() : args.substr(blank + 1);
  if (const std::size_t close = args.find(']'); close != std::string::npos) args.resize(close);
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t comma; (comma = args.find(',', start)) != std::string::npos; start = comma + 1) {
    fields.push_back(args.substr(start, comma - start));
  }
  // The last field has no comma after it, so five commas make six fields. A comma inside an
  // expression splits it too, and the count check then refuses the command.
  fields.push_back(args.substr(start));
  const auto fail = [] {
    set_error_detail("[areacolor]");
    error_number = ERR_BAD_COMMAND;
    return -1;
  };
  if (fields.size() != 6) return fail();
  std::int32_t corner[4];
  for (int i = 0; i < 4; ++i) {
    if (!evaluate_expression_checked(fields[i].data(), static_cast<int>(fields[i].size()), corner[i])) return -1;
  }
  while (!fields[5].empty() && fields[5].back() == ' ') fields[5].pop_back();
  const int fg = colour_index(fields[4].data(), static_cast<int>(fields[4].size()));
  const int bg = colour_index(fields[5].data(), static_cast<int>(fields[5].size()));
  if (fg < 0 || bg < 0) return fail();
  // The cells count from 0 here: 1,1,2,10 colours rows 0 to 1 and columns 0 to 9.
  fill_cell_attributes(corner[0] - 1, corner[1] - 1, corner[2] - 1, corner[3] - 1, fg + 16 * bg);
  return 0;
}
