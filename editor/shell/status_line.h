#pragma once
// The status line under each text window (the row after its command line):
// file name with the modified and recording marks, the input mode, the
// working folder, the margins or the clock, the typing mode and the line
// and column; the light bar over the cursor's row; the frame title. What
// it writes goes through status_row.h; the input mode's field is
// input_methods.h's.
#include <ctime>
#include <string>

extern bool chime_armed;
extern int gb_limit_row;

void draw_status_line();
void draw_status_file_name();
void draw_status_folder();
void draw_status_margins();
void draw_status_clock(int direct);
// "line column" on the status line.
void show_line_column();
void update_title_bar();
// The file name was drawn: the next refresh gives the frame its title.
extern bool title_dirty;
// The last title given to the frame window (Big5).
const std::string& last_frame_title();
void draw_light_bar();

// What the front end calls on every tick of the idle timer: the clock (drawn
// straight into the display cells, with the half-hour chime).
void status_line_idle_tick();

// The clock the status line reads; tests put a fixed time in.
using StatusClock = std::time_t (*)();
void set_status_clock(StatusClock clock);
// Start-up state: chime armed, no title yet.
void reset_status_line();
