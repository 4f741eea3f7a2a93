/*
 * Computes the core system variables when they are read. Each getter fills one field of the
 * SystemVariable row it receives: text for names, folders, dates and keys, number for counts,
 * positions and yes/no answers. The core_getters table pairs names with getters, and
 * register_system_variables hands those pairs over at start-up, then binds the command results by
 * address. Getters read live shared state such as current_document, the active line, the margins
 * and the interpreter flags. Those that need a document give 0 or an empty text when there is
 * none, except CmdLine, which then gives NULL.
 */
#include "editor/core/system_variables.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "editor/command/arguments.h"
#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/command/key_table.h"
#include "editor/command/set_command.h"
#include "editor/core/set_options.h"
#include "editor/document/typing_basics.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/margins.h"
#include "editor/core/host.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace {

// Getters of the document and cursor group.
Document* doc() { return current_document; }

void get_full_name(SystemVariable& r) { r.text = doc() ? doc()->name : ""; }

// Either separator counts, so "a/b\c.txt" gives "c.txt", and a name with neither comes back whole.
// The result is a view into the argument, whose text must outlive it.
std::string_view base_name(std::string_view name) {
  const auto cut = name.find_last_of("/\\");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// A work document's name is not treated as a path, so it is given uncut.
void get_file(SystemVariable& r) {
  if (!doc()) { r.text.clear(); return; }
  r.text = doc()->is_work_document() ? doc()->name : std::string(base_name(doc()->name));
}

// The separator itself is left off: "/home/me/a.txt" gives "/home/me". A name without a separator,
// or a work document, gives an empty text.
void get_file_path(SystemVariable& r) {
  r.text.clear();
  if (!doc() || doc()->is_work_document()) return;
  const std::string& n = doc()->name;
  const auto cut = n.find_last_of("/\\");
  if (cut != std::string::npos) r.text = n.substr(0, cut);
}

// Starts from get_file and cuts at the last dot, so "a.tar.gz" becomes "a.tar". A work document
// keeps its whole name, dots included.
void get_file_name(SystemVariable& r) {
  get_file(r);
  if (doc() && !doc()->is_work_document()) {
    const auto dot = r.text.rfind('.');
    if (dot != std::string::npos) r.text.resize(dot);
  }
}

// The dot is looked for in the base name only; otherwise "/x.d/readme" would report an extension
// taken from its folder. "a.tar.gz" gives "gz".
void get_file_ext(SystemVariable& r) {
  r.text.clear();
  if (!doc() || doc()->is_work_document()) return;
  const std::string_view b = base_name(doc()->name);
  const auto dot = b.rfind('.');
  if (dot != std::string_view::npos) r.text = std::string(b.substr(dot + 1));
}

// This is the number of documents, not the position of the current one among them.
void get_file_no(SystemVariable& r) { r.number = document_count; }
void get_file_update(SystemVariable& r) {
  // Either mark is enough: a change recorded only in line_changed already counts, before the
  // document's own flag is set.
  r.number = doc() && ((doc()->flags & DOC_MODIFIED) || line_changed) ? 1 : 0;
}
// Line, Column, Row and Col hand over the raw 0-based value. resolve_variable_reference adds the 1
// for rows marked shown_one_higher, so adding it here as well would count it twice.
void get_line(SystemVariable& r) { r.number = doc() ? doc()->current_line : 0; }
void get_column(SystemVariable& r) { r.number = doc() ? doc()->cursor_column : 0; }
void get_lines(SystemVariable& r) { r.number = doc() ? doc()->line_count : 0; }
void get_row(SystemVariable& r) { r.number = doc() ? doc()->cursor_row : 0; }
void get_col(SystemVariable& r) { r.number = doc() ? doc()->cursor_screen_column : 0; }

// The byte at the cursor of the active line (text or command line).
unsigned char byte_at_cursor() {
  const ActiveLine a = active_line();
  // Outside the buffer the cursor reads as a blank: %Ascii is then 32 and the letter, digit and
  // punctuation tests answer 0.
  if (a.column < 0 || a.column >= LINE_BUFFER_SIZE) return ' ';
  // The value has to stay within 0 to 255, because the <cctype> functions are undefined for the
  // negative values a signed char can hold.
  return static_cast<unsigned char>(a.text[a.column]);
}

void get_char(SystemVariable& r) {
  const ActiveLine a = active_line();
  r.text.clear();
  if (a.column < 0 || a.column >= LINE_BUFFER_SIZE) return;
  // A byte of 0x80 or more starts a two-byte character, so its partner is taken too. In the last
  // buffer column there is no room for a partner and one byte is given.
  const int n = static_cast<unsigned char>(a.text[a.column]) >= 0x80 && a.column + 1 < LINE_BUFFER_SIZE ? 2 : 1;
  r.text.assign(a.text + a.column, static_cast<std::size_t>(n));
}
void get_ascii(SystemVariable& r) { r.number = byte_at_cursor(); }
void get_line_len(SystemVariable& r) {
  // Trimming comes first, so the number is the length after it. LineBuf does not trim and uses
  // line_length as it stands.
  trim_line_buffer();
  r.number = line_length;
}
void get_line_buf(SystemVariable& r) { r.text.assign(line_buffer, static_cast<std::size_t>(line_length)); }
void get_cmd_line(SystemVariable& r) {
  r.text.clear();
  if (doc()) {
    const std::string& c = doc()->command_line;
    // Trailing blanks are dropped, so "go  " gives "go". For a line of blanks only, nothing is
    // found and the text stays empty, which ends as NULL below.
    const auto last = c.find_last_not_of(' ');
    if (last != std::string::npos) r.text = c.substr(0, last + 1);
  }
  if (r.text.empty()) r.text = "NULL";
}
void get_is_top(SystemVariable& r) { r.number = doc() && doc()->current_line == 0; }
void get_is_bottom(SystemVariable& r) { r.number = doc() && doc()->current_line >= doc()->line_count - 1; }
void get_is_left(SystemVariable& r) { r.number = doc() && doc()->cursor_screen_column == 0; }
void get_is_right(SystemVariable& r) {
  // Screen columns also count from 0: in a window 80 wide the right edge is column 79.
  r.number = doc() && doc()->cursor_screen_column == editor_host().window_width() - 1;
}
void get_in_command(SystemVariable& r) { r.number = cursor_in_command_line(); }

// The classifiers may return any non-zero value for yes; comparing with 0 makes it exactly 1.
// Above 127 their answer depends on the C locale.
void get_is_upper(SystemVariable& r) { r.number = std::isupper(byte_at_cursor()) != 0; }
void get_is_lower(SystemVariable& r) { r.number = std::islower(byte_at_cursor()) != 0; }
void get_is_digit(SystemVariable& r) { r.number = std::isdigit(byte_at_cursor()) != 0; }
void get_is_alpha(SystemVariable& r) { r.number = std::isalpha(byte_at_cursor()) != 0; }
void get_is_alnum(SystemVariable& r) { r.number = std::isalnum(byte_at_cursor()) != 0; }
void get_is_punct(SystemVariable& r) { r.number = std::ispunct(byte_at_cursor()) != 0; }
void get_is_chinese(SystemVariable& r) { r.number = byte_at_cursor() >= 0x80; }
void get_is_phon(SystemVariable& r) {
  const ActiveLine a = active_line();
  r.number = 0;
  // Both bytes must lie inside the buffer, so in its last column the answer stays 0.
  if (a.column >= 0 && a.column + 1 < LINE_BUFFER_SIZE) {
    // The first byte becomes the high half: 0x83 followed by 0x45 makes 0x8345, which lies in the
    // range tested below. Both ends of that range count.
    const unsigned code = static_cast<unsigned char>(a.text[a.column]) << 8 |
                          static_cast<unsigned char>(a.text[a.column + 1]);
    r.number = code >= 0x8340 && code <= 0x8B6D;
  }
}

// Folders and time.
std::string without_trailing_slash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  // The loop stops at one character, so "/" survives while "/tmp//" becomes "/tmp".
  return s;
}
void get_path(SystemVariable& r) {
  std::error_code ec;
  // With an error code passed in, a failing current_path gives an empty path instead of throwing.
  r.text = platform::name_from_system(std::filesystem::current_path(ec).string());
}
void get_drive(SystemVariable& r) {
  get_path(r);
  if (r.text.size() > 2) r.text.resize(2);
}
void get_temp_path(SystemVariable& r) { r.text = without_trailing_slash(platform::temp_folder().string()); }
// While a quoted text is typed its escapes halve backslashes, so the
// folder variables double theirs to come out whole.
std::string folder_text(const std::filesystem::path& folder) {
  std::string text = platform::name_from_system(without_trailing_slash(folder.string()));
  if (!interpreter_flags.quoted_typing) return text;
  std::string doubled;
  for (char c : text) {
    doubled += c;
    // Doubling goes byte by byte: a\b becomes a\\b, and a second byte of a two-byte character that
    // equals a backslash is doubled too.
    if (c == '\\') doubled += c;
  }
  return doubled;
}
void get_exe_path(SystemVariable& r) { r.text = folder_text(platform::program_folder()); }
void get_my_document(SystemVariable& r) { r.text = folder_text(platform::documents_folder()); }
void get_desk_top(SystemVariable& r) { r.text = folder_text(platform::desktop_folder()); }
// A fresh name in the temp folder; the file made to reserve it is removed.
void get_temp_file(SystemVariable& r) {
  std::string pattern = (platform::temp_folder() / "scrXXXXXX").string();
  // mkstemp writes the chosen name over the six X's, so the pattern must be a writable string.
  // Each read of %TempFile therefore gives a new name.
  const int fd = ::mkstemp(pattern.data());
  r.text.clear();
  // When no file could be made, the text stays empty.
  if (fd < 0) return;
  ::close(fd);
  ::unlink(pattern.c_str());
  r.text = platform::name_from_system(pattern);
}
void get_replace_mode(SystemVariable& r) { r.number = replace_mode ? 1 : 0; }

std::tm local_now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills the caller's structure rather than a static one shared with other calls.
  localtime_r(&t, &tm);
  return tm;
}
void format_now(SystemVariable& r, const char* format) {
  const std::tm tm = local_now();
  char buffer[32];
  // A new format must fit 32 bytes with its terminator, since strftime leaves the buffer
  // unspecified when the result is too long. The longest one used here needs 11.
  std::strftime(buffer, sizeof buffer, format, &tm);
  r.text = buffer;
}
void get_cdate(SystemVariable& r) {
  const std::tm tm = local_now();
  char buffer[32];
  // Years count from 1912 as year 1: for 2024 tm_year is 124, and 124 + 1900 - 1911 gives 113.
  // Months are stored from 0, so 9 May 2024 becomes 113/05/09.
  std::snprintf(buffer, sizeof buffer, "%d/%02d/%02d", tm.tm_year + 1900 - 1911, tm.tm_mon + 1, tm.tm_mday);
  r.text = buffer;
}
void get_date(SystemVariable& r) { format_now(r, "%m/%d/%Y"); }
void get_date1(SystemVariable& r) { format_now(r, "%m/%d/%y"); }
void get_date2(SystemVariable& r) { format_now(r, "%y/%m/%d"); }
void get_time(SystemVariable& r) { format_now(r, "%H:%M:%S"); }
void get_user_name(SystemVariable& r) {
  const char* u = std::getenv("USER");
  // USER may be unset, and a std::string must not be assigned a null pointer.
  r.text = u ? u : "";
}
void get_os(SystemVariable& r) { r.text = "Linux"; }

void get_margins(SystemVariable& r) { r.number = margin_state.on; }
// The margins get their 1 here: a stored left margin of 0 is shown as 1.
void get_lmargin(SystemVariable& r) { r.number = margin_state.left + 1; }
void get_rmargin(SystemVariable& r) { r.number = margin_state.right + 1; }
void get_pmargin(SystemVariable& r) { r.number = margin_state.paragraph + 1; }
void get_non_reflow_line(SystemVariable& r) { r.number = doc() ? doc()->non_reflow_lines : 0; }
void get_vtyping(SystemVariable& r) { r.number = doc() && (doc()->flags & DOC_VERTICAL_TYPING) ? 1 : 0; }
// InRange reports the document's DOC_FORM_MODE flag; no position is compared.
void get_in_range(SystemVariable& r) { r.number = doc() && (doc()->flags & DOC_FORM_MODE) ? 1 : 0; }
void get_double_strike(SystemVariable& r) { r.number = 0; }
// The names of the last two key codes read ([check event] sets 1 or 27).
void get_last_key(SystemVariable& r) { r.text = key_name_of_code(current_key); }
void get_prev_key(SystemVariable& r) { r.text = key_name_of_code(previous_key); }

// The name is written without the leading "%".
struct GetterBinding {
  const char* name;
  SystemVariableGetter getter;
};
// Registration loops over this table, so a new getter needs only its row here to be handed over.
const GetterBinding core_getters[] = {
    {"FullName", get_full_name}, {"File", get_file}, {"FilePath", get_file_path},
    {"FileName", get_file_name}, {"FileExt", get_file_ext}, {"FileNo", get_file_no},
    {"FileUpdate", get_file_update}, {"Line", get_line}, {"Column", get_column},
    {"Lines", get_lines}, {"Row", get_row}, {"Col", get_col}, {"Char", get_char},
    {"Ascii", get_ascii}, {"LineLen", get_line_len}, {"LineBuf", get_line_buf},
    {"CmdLine", get_cmd_line}, {"IsTop", get_is_top}, {"IsBottom", get_is_bottom},
    {"IsLeft", get_is_left}, {"IsRight", get_is_right}, {"InCommand", get_in_command},
    {"IsUpper", get_is_upper}, {"IsLower", get_is_lower}, {"IsDigit", get_is_digit},
    {"IsAlpha", get_is_alpha}, {"IsAlnum", get_is_alnum}, {"IsPunct", get_is_punct},
    {"IsChinese", get_is_chinese}, {"IsPhon", get_is_phon}, {"TempPath", get_temp_path},
    {"Drive", get_drive}, {"Path", get_path}, {"ExePath", get_exe_path},
    {"MyDocument", get_my_document}, {"DeskTop", get_desk_top}, {"CDate", get_cdate},
    {"Date", get_date}, {"Date1", get_date1}, {"Date2", get_date2}, {"Time", get_time},
    {"UserName", get_user_name}, {"OS", get_os}, {"Margins", get_margins},
    {"Lmargin", get_lmargin}, {"Rmargin", get_rmargin}, {"Pmargin", get_pmargin},
    {"NonReflowLine", get_non_reflow_line}, {"Vtyping", get_vtyping}, {"InRange", get_in_range},
    {"DoubleStrike", get_double_strike}, {"TempFile", get_temp_file}, {"ReplaceMode", get_replace_mode},
    {"LastKey", get_last_key}, {"PrevKey", get_prev_key},
};

}  // namespace

void register_system_variables() {
  for (const GetterBinding& b : core_getters) set_system_variable_getter(b.name, b.getter);
  // Line, Column, Row and Col are kept 0-based and shown from 1.
  bind_system_variable("ArgvNo", argv_number_address());
  // These fields are bound by address, not computed by a getter, so the objects must live as long
  // as the variables can be read.
  bind_system_variable("Error", &command_results.error);
  bind_system_variable("Result", &command_results.result);
  bind_system_variable("String", &command_results.string_value);
  bind_system_variable("Len", &command_results.len);
  bind_system_variable("Found", &command_results.found);
  bind_system_variable("CalResult", &command_results.cal_result);
  bind_system_variable("Language", &command_results.language);
  register_set_option_variables();
}
