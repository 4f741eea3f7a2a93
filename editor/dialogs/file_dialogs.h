#pragma once
// The open, multi-open and save dialogs of the command language ([filedlg],
// [filesdlg], [savedlg]): what they start with (folder, name, filter and
// its index, remembered in section "FileDlg" of the main INI under each
// dialog's title) and what the answer sets (%String, %Exist, %Count,
// %SaveExt, %Strings<n>). The host shows the dialog.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct FileDialogRequest;

int cmd_filedlg(const char* text, int length);  // [filedlg] and [filesdlg]
int cmd_savedlg(const char* text, int length);

// A filter text "desc|pat|desc|pat|" as rows of description and patterns
// ("|" inside a Big5 character does not split).
std::vector<std::pair<std::string, std::string>> parse_file_filter(std::string_view filter);
// The extension a typed name without one gets: from the first pattern
// (when shorter than 10 bytes) the text after its ".", "TXT" for "*".
std::string filter_default_extension(std::string_view filter);

// What the save dialog offers for a file name: a name with an extension
// gets a filter row for it (unless it is a .TXT or .HTM name whose
// extension the filter has), the row holding it is chosen and the name
// loses its extension; a name without one keeps saved_index.
struct SaveOffer {
  std::string filter;
  int filter_index = 1;
  std::string name;
};
SaveOffer offer_save_name(std::string filter, std::string_view name, int saved_index);

// The paths the last [filesdlg] chose (%Strings1 ...): at most 1024 paths
// of 8192 bytes together, each with its NUL.
const std::vector<std::string>& chosen_file_list();
constexpr std::size_t FILE_LIST_BYTES = 8192;
constexpr std::size_t FILE_LIST_PATHS = 1024;

// The save dialog for a document without a file: [savedlg folder file],
// setting %String, %Exist and %SaveExt as that does. False when cancelled.
bool ask_save_file_name(std::string_view folder, std::string_view file, std::string& chosen);

// Start state; binds %SaveExt and %Strings<n>.
void init_file_dialogs();
