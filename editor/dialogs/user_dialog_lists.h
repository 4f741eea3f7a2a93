#pragma once
// What fills the list and combo boxes of user dialogs: a folder listing
// ("<" and a pattern), the installed fonts (FONT, CHIFONT, ENGFONT), the
// printers (PRINTER) or the lines of a text file.
#include <string>
#include <vector>

struct DialogControl;

// Fills the box from its source and selects its first item (a
// multiple-selection box with "*" after its "M": all of them; PRINTER: the
// default printer). A missing list file is said in a box and leaves the
// box empty (false).
bool fill_list_control(DialogControl& c, const std::string& source, const std::string& options = {});
// Adds an item, in its place when the box is sorted.
void add_list_item(DialogControl& c, const std::string& item);
// A folder list's entries: "[..]" (below the root), "[sub]" for each
// folder, then the files that match the pattern (without regard to case),
// unless files is false. Names are Big5.
std::vector<std::string> directory_list_items(const std::string& folder, const std::string& pattern, bool files);
// A double-clicked item of a folder list: a "[name]" folder becomes the
// current folder and the list shows it; false for a file.
bool enter_listed_folder(DialogControl& c, int item);
// An icon's picture: the name as given, else in the program folder; the
// system path, or empty when there is none.
std::string find_icon_file(const std::string& name);
