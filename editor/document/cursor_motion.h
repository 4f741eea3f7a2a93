#pragma once
// The cursor motions the line commands and the interpreter need: column and
// line moves that keep the window's view consistent. The full set of motion
// commands (pages, words, edges, modes) builds on these.
#include <cstdint>

// a + b without overflow: a count from a macro may be anything a 32-bit
// number holds, so positions are summed in 64 bits and clamped to int.
int add_clamped(std::int64_t a, std::int64_t b);

// Puts the cursor on column n of the active line (text or command line),
// scrolling the view sideways when n leaves the window (as HSCROLL says).
// Below 0: error 191 and column 0; above 4095: error 192 and column 4095.
int goto_column(int n);
// The column remembered across vertical moves; while the flag is on (always,
// except inside a vertical move) every column move saves it.
extern bool goal_flag;
// Runs after a cursor motion the user asked for: the macro of an entry field
// the cursor landed on (installed by the entry fields); null runs nothing.
extern int (*entry_field_motion_hook)();
// The number the running command's first argument gives, or -1 without one
// (installed by the command language): the count or line of [line],
// [column], [up], [down], [left], [right].
extern int (*first_number_argument_hook)();
// Runs after every column move: the search forgets its last find, which the
// cursor no longer stands on (installed by the search); null runs nothing.
extern void (*cursor_moved_hook)();
void save_goal_column();
// In Chinese mode puts the cursor back on the remembered column.
void restore_goal_column();
// Steps on up (-1) or down (1) while the current line matches a LINE rule.
void step_over_line_rules(int direction);
// Steps back off the trail byte of a Big5 character; 1 in the command line.
int refetch_current_line();
// Moves to line n (0-based) inside the window.
int goto_line_in_window(int n);
// Stores the cursor's window cell; -1 keeps the document's value.
void set_cursor_cell(int row, int column);
int cursor_down_one();
int cursor_up_one();
// The next and previous tab stops ([set tabs]; every 8 columns by default).
int next_tab_stop(int column);
int previous_tab_stop(int column);
// Leaves the command line for the text; true when the cursor was there.
bool leave_command_line();
// Puts the cursor into the command line.
void enter_command_line();
