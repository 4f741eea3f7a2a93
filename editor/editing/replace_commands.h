#pragma once
// [replace] and the replace driver that a change command [c/old/new/opts]
// and [find next] in replace mode run.

// The replace driver: replaces (or, with D, deletes the lines of) the
// occurrences the search record describes, asking first with Q. %Count
// gets the replacements made.
int run_replace();
// The query: 'Y' replace this one, 'N' leave it, 'A' this and all further
// ones without asking, 0 stop.
int ask_replace();

int cmd_replace(const char* text, int length);

// The replace dialog as the front end shows it: 1 confirmed (the search
// record is filled), 0 cancelled. Without a front end no dialog can be
// shown (0).
extern int (*show_replace_dialog)();
// The query as the front end shows it ('Y', 'N', 'A' or 0). Without a front
// end (null) the question is asked on the message line with the same keys.
extern int (*show_replace_query)();
