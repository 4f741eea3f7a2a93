#pragma once
// The margins a paragraph is formatted between: left (continuation lines),
// right (the last column a formatted line may use) and paragraph (a
// paragraph's first line), all 0-based columns. Each document carries its
// own "[set margins l r p]" command, run again whenever it becomes current,
// so the margins below always belong to the current document.
#include <cstdint>
#include <string>

struct Document;

struct MarginState {
  int on = 0;         // margins_on (%Margins)
  int left = 0;       // left_margin (%Lmargin shows it + 1)
  int right = 4095;   // right_margin
  int paragraph = 0;  // paragraph_margin
  bool auto_reflow = false;  // the AUTOREFLOW option, kept here for the editing commands
  // The margins new documents receive; a default right margin of 4095
  // means they get none.
  int default_left = 0;
  int default_right = 4095;
  int default_paragraph = 0;
  // Indentation of the paragraph being formatted (first line, other lines).
  int first_indent = 0;
  int other_indent = 0;
  // MARGINQUERY: 0 ask, 1 always take the margins, 2 always keep the shape.
  int margin_query = 0;
  // Last answer of confirm_margin_change: 1 changed, 0 kept, -1 cancelled,
  // -2 no question was needed.
  int margin_answer = -1;
};
extern MarginState margin_state;

constexpr int ERR_BAD_MARGINS = 40;
constexpr int ERR_MARGINS_OFF = 41;
// The longest margins command a document keeps (a NUL made 35 bytes).
constexpr int MARGINS_COMMAND_LIMIT = 34;

// Start state (editing/margin_option.h installs the option handlers).
void reset_margin_state();
// The command that sets these margins, 0-based columns given.
std::string numbered_margins_command(int left, int right, int paragraph);

// Gives doc the default margins and makes them current.
void remember_document_margins(Document* doc);
// The current margins become the defaults; every open document without
// margins of its own receives them.
void init_all_document_margins();
void save_default_margins();

// goto_column(col) with margins on, else error 41.
int goto_margin_column(int col);
int cmd_left_margin(const char* text, int length);
int cmd_right_margin(const char* text, int length);
int cmd_paragraph_margin(const char* text, int length);
int cmd_indent(const char* text, int length);

// Box drawing switches margins and vertical typing off around its work.
void suspend_margins();
void resume_margins();

// The toolbar's margins button; the toolbar is built elsewhere, so this
// stand-in keeps nothing.
void check_toolbar_margin_button(int state);
