#pragma once
// The editor's selection: a range of whole lines, a rectangle of columns or a
// stream of characters in one document. Marks live on a stack so a macro can
// save the user's mark, mark something else and restore the old one; the top
// of the stack is the active mark every block operation works on.
#include <cstdint>
#include <string>

#include "editor/document/document.h"

enum MarkType : std::uint16_t { NO_MARK = 0, LINE_MARK = 1, BLOCK_MARK = 2, CHAR_MARK = 3 };

constexpr std::uint16_t FIELD_MARK = 0x01;  // made by [mark line] inside a form field

constexpr int ERR_CURSOR_IN_MARK = 13;
constexpr int ERR_FIELD_OVERFLOW = 15;
constexpr int ERR_NEEDS_BLOCK_MARK = 42;
constexpr int ERR_MARK_OVERLAP = 44;
constexpr int ERR_MARK_MISSING = 46;
constexpr int MSG_MARK_STACK_EMPTY = 52;
constexpr int MSG_BLOCK_WIDENED = 193;
constexpr int ERR_BLOCK_EDGE_KEPT = 194;
constexpr int MSG_MOVE_PENDING = 195;

struct Mark {
  std::uint16_t type = NO_MARK;
  std::uint16_t flags = 0;
  std::int32_t top_line = 0;
  std::int32_t left_column = 0;
  std::int32_t bottom_line = 0;
  std::int32_t right_column = 0;  // inclusive; 4095 for a line mark
  Document* document = nullptr;
  Mark* older = nullptr;
  Mark* newer = nullptr;
};

// The stack: the bottom Mark is permanent; current_mark is the top.
struct MarkStack {
  Mark bottom;
};
extern MarkStack mark_stack;
extern Mark* current_mark;
extern Mark remark_copy;     // the bottom Mark as it was before the last reset
extern bool mark_just_set;   // a mark command ran during this key
// Sum of the line deltas the line edits reported (tests read it).
extern int mark_line_shift_total;

// Start and exit: every pushed Mark freed, the bottom Mark empty.
void reset_mark_state();
void register_mark_variables();
// dispatch_key calls these around each key's macro (%JustMark).
void begin_key_marks();
void end_key_marks();

int no_mark_set();
void reset_mark(Mark& mark);
// Starts or extends the active Mark to the cursor.
void extend_mark_to_cursor(int type);
void mark_to_cursor(int type);
// Shows a changed mark: the window is repainted, the mark with it.
void refresh_mark_display();
int line_in_mark();
int column_in_mark(int c);
int char_mark_position();
int target_overlaps_mark(int mode);
void report_mark_overlap();
// Keeps every Mark of the current document in step with delta lines inserted
// below (or deleted at) the cursor line; 0: a block of the mark's width was
// inserted at the cursor.
void adjust_marks_for_lines(int delta);
// Lines top..top+count-1 of doc were deleted: marks below move up, marks
// inside shrink, marks wholly inside are reset.
void adjust_marks_for_deleted_range(Document* doc, int top, int count);
// n lines were inserted before line `at` of doc: marks at or below it move down.
void adjust_marks_for_inserted_lines(Document* doc, int at, int n);
// Line `at` of doc was joined onto the line above it: marks below move up,
// a mark on it goes to the line above.
void adjust_marks_for_joined_line(Document* doc, int at);
// Every Mark that refers to doc is reset (the document is being freed).
void forget_document_marks(const Document* doc);
// The text of a one-line mark, at most n bytes; -1 when no mark or several lines.
int copy_marked_text(std::string& out, int n);
int mark_last_nonblank_column();
void mark_document_changed();

int cmd_mark_line(const char* text, int length);
int cmd_mark_block(const char* text, int length);
int cmd_mark_char(const char* text, int length);
int cmd_mark_eol(const char* text, int length);
int cmd_mark_word(const char* text, int length);
int cmd_unmark(const char* text, int length);
int cmd_remark(const char* text, int length);
int cmd_push_mark(const char* text, int length);
int cmd_pop_mark(const char* text, int length);
int cmd_clear_mark(const char* text, int length);
int cmd_begin_mark(const char* text, int length);
int cmd_end_mark(const char* text, int length);
