#pragma once
// The list browser: [browse file (line)] shows a file (or the open document
// of that name) inside the top pop-up text window and pages through it;
// [list file (line)] does the same with a selected row and a typing field,
// and leaves the chosen line in %MenuSelect (1-based, -1 when cancelled)
// and %String.
#include <cstdint>

extern std::int32_t menu_select;  // %MenuSelect

int cmd_browse(const char* text, int length);
// Binds %MenuSelect; forgets the remembered place.
void register_list_browser_variables();
