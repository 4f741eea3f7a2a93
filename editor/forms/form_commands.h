#pragma once
// The form commands: entering and leaving form mode, and moving between and
// inside the fields. Code calls [form] with (nullptr, -1) to build the
// fields of the current document again after a change, and [free form]
// with length -1 when it leaves form mode on its own account.

int cmd_form(const char* text, int length);
int cmd_free_form(const char* text, int length);
int cmd_force_form(const char* text, int length);
int cmd_mark_as_form(const char* text, int length);
int cmd_next_field(const char* text, int length);
int cmd_prev_field(const char* text, int length);
int cmd_first_field(const char* text, int length);
int cmd_last_field(const char* text, int length);
int cmd_field(const char* text, int length);
int cmd_top_field(const char* text, int length);
int cmd_bottom_field(const char* text, int length);
int cmd_begin_field(const char* text, int length);
int cmd_end_field(const char* text, int length);
int cmd_field_fnb(const char* text, int length);
// [field up|down|left|right]: code passes the direction letter as length.
int cmd_field_up(const char* text, int length);
int cmd_field_pgup(const char* text, int length);
int cmd_field_pgdn(const char* text, int length);

// The cell under the cursor as a form of one field.
void cell_as_form();
