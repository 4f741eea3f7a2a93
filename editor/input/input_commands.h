#pragma once
// The commands of keyboard layouts and input methods: [push input],
// [pop input], [getimm], [changeimm], [selectimm] and [immdic].
#include <string>
#include <vector>

int cmd_push_input(const char* text, int length);
int cmd_pop_input(const char* text, int length);
int cmd_getimm(const char* text, int length);
int cmd_changeimm(const char* text, int length);
int cmd_selectimm(const char* text, int length);
int cmd_immdic(const char* text, int length);

// The chooser of [selectimm] ("輸入法"): the entries (Big5) and the one
// selected (-1 none); the entry chosen with OK, or -1 for Cancel. Without a
// front end [selectimm] changes nothing.
extern int (*select_imm_dialog_hook)(const std::vector<std::string>& entries, int selected);

// The chooser's table holds 32 entries.
constexpr int SELECT_IMM_ENTRIES = 32;
