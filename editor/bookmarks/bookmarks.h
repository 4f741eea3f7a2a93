#pragma once
// Folder bookmarks and deleting files: [here] remembers the current folder
// in CD_WHERE.LST (at most ten lines "1> folder" .. "A> folder"), [ret]
// goes back to one; [xdel] moves a file or folder to the desktop's trash,
// [del] and [erase] remove a file at once and move a folder to the trash.
#include <string>
#include <vector>

int cmd_here(const char* text, int length);
int cmd_ret(const char* text, int length);
// [xdel], [del], [erase]; from code with a full name and length -1 (as
// [xdel]).
int cmd_xdel(const char* text, int length);

// The bookmark lines (at most ten, without their line ends); empty when
// CD_WHERE.LST is missing.
std::vector<std::string> read_bookmarks();
// Rewrites CD_WHERE.LST with these lines; false when it cannot be written.
bool write_bookmarks(const std::vector<std::string>& lines);
