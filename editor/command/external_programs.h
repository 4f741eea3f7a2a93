#pragma once
// Starting other programs: [win] (a program with switches), [dos] (a
// command line run by the command shell), [shellexec] (a file opened by
// the desktop when its extension is registered), [eb] (the hex editor) and
// the desktop calculator of [cal]. Programs get an argument vector; only
// [dos], whose job is to run a shell command, goes through a shell.
#include <string_view>

int cmd_win(const char* text, int length);
int cmd_dos(const char* text, int length);
// [shellexec file]; called directly with (file, -1). Returns %Error
// (0 opened, 1 not).
int cmd_shellexec(const char* text, int length);
// [eb file] or [eb]; called directly with (file, -1) for files that are not
// text. Returns 0.
int cmd_eb(const char* text, int length);

// Starts the program a command line names (its words split as command
// lines are, the program found by path or on PATH), waiting for it to end
// when wait is set; show false starts it without its standard streams.
// Nonzero when it started; otherwise the reason is shown in a box.
int launch_process(std::string_view command_line, int wait, int show);
// Starts the desktop's calculator; 0 when none is installed.
int start_calculator();

// The process id of the last program started without waiting (tests wait
// for it), 0 when none started.
extern int last_launched_pid;

// The longest command line [win] and [dos] accept (their 256-byte buffers).
constexpr std::size_t COMMAND_LINE_LIMIT = 255;
