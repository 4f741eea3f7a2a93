/*
 * Finds system variables by name and connects them to the places their values come from. Start-up
 * code attaches a getter or an address to a row through row_named, and a lookup later returns that
 * row for read_system_variable to fill. Names are case-sensitive, and rows beginning with "^"
 * stand for a whole family of names. The table never grows or moves, so both indexes can hold
 * plain pointers into it. Row order matters, because the earlier of two matching rows wins.
 */
#include "editor/core/system_variables.h"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

// As a global it keeps one address for the whole run, which a binding by pointer depends on.
CommandResults command_results;

// The number of rows must equal SYSTEM_VARIABLE_COUNT: SystemVariable has no default constructor,
// so a short list does not compile. ListBoxNdx and ListBoxCnt have to stay ahead of the ListBox
// family, which would otherwise take their names, since they begin the same way. Vtyping and
// VTyping differ only in case and are two separate rows, each needing its own binding.
SystemVariable system_variables[SYSTEM_VARIABLE_COUNT] = {
    {"Mark", 'B', false},
    {"MarkType", 'S', false},
    {"TopMark", 'L', true},
    {"BottomMark", 'L', true},
    {"LeftMark", 'D', true},
    {"RightMark", 'D', true},
    {"MarkText", 'S', false},
    {"InMark", 'B', false},
    {"JustMark", 'B', false},
    {"FullName", 'S', false},
    {"File", 'S', false},
    {"FilePath", 'S', false},
    {"FileName", 'S', false},
    {"FileExt", 'S', false},
    {"FileNo", 'D', false},
    {"FileUpdate", 'B', false},
    {"Line", 'L', true},
    {"Column", 'D', true},
    {"Lines", 'L', false},
    {"Row", 'D', true},
    {"Col", 'D', true},
    {"Char", 'S', false},
    {"Ascii", 'D', false},
    {"LineLen", 'D', false},
    {"LineBuf", 'S', false},
    {"CmdLine", 'S', false},
    {"IsTop", 'B', false},
    {"IsBottom", 'B', false},
    {"IsLeft", 'B', false},
    {"IsRight", 'B', false},
    {"InCommand", 'B', false},
    {"ReplaceMode", 'B', false},
    {"LastChar", 'S', false},
    {"InputChar", 'S', false},
    {"TempPath", 'S', false},
    {"TempFile", 'S', false},
    {"Drive", 'S', false},
    {"Path", 'S', false},
    {"ExePath", 'S', false},
    {"MyDocument", 'S', false},
    {"DeskTop", 'S', false},
    {"SystemPath", 'S', false},
    {"OS", 'S', false},
    {"UserProfile", 'S', false},
    {"Instance", 'D', false},
    {"UserName", 'S', false},
    {"CDate", 'S', false},
    {"Date", 'S', false},
    {"Date1", 'S', false},
    {"Date2", 'S', false},
    {"Time", 'S', false},
    {"Env", 'S', false},
    {"IsUpper", 'B', false},
    {"IsLower", 'B', false},
    {"IsDigit", 'B', false},
    {"IsAlpha", 'B', false},
    {"IsAlnum", 'B', false},
    {"IsPhon", 'B', false},
    {"IsPunct", 'B', false},
    {"IsChinese", 'B', false},
    {"IsGrid", 'B', false},
    {"IsKoldera", 'B', false},
    {"NumLock", 'B', false},
    {"CapsLock", 'B', false},
    {"ScrollLock", 'B', false},
    {"KeyCtrl", 'B', false},
    {"KeyShift", 'B', false},
    {"KeyAlt", 'B', false},
    {"KeyCtrlL", 'B', false},
    {"KeyShiftL", 'B', false},
    {"KeyAltL", 'B', false},
    {"KeyCtrlR", 'B', false},
    {"KeyShiftR", 'B', false},
    {"KeyAltR", 'B', false},
    {"KeyWin", 'B', false},
    {"KeyWinL", 'B', false},
    {"KeyWinR", 'B', false},
    {"KeyApps", 'B', false},
    {"LastKey", 'S', false},
    {"PrevKey", 'S', false},
    {"WaitKey", 'S', false},
    {"Input", 'S', false},
    {"InputChinese", 'B', false},
    {"InputFull", 'B', false},
    {"Language", 'S', false},
    {"Chinese", 'S', false},
    {"Vtyping", 'B', false},
    {"VTyping", 'B', false},
    {"DoubleStrike", 'B', false},
    {"InRecord", 'B', false},
    {"InTimer", 'B', false},
    {"Mouse", 'B', false},
    {"MouseRow", 'D', false},
    {"MouseCol", 'D', false},
    {"ScrRatioX", 'D', false},
    {"ScrRatioY", 'D', false},
    {"ScrDotsX", 'D', false},
    {"ScrDotsY", 'D', false},
    {"WindowX", 'D', false},
    {"WindowY", 'D', false},
    {"WindowW", 'D', false},
    {"WindowH", 'D', false},
    {"IsMaxWindow", 'B', false},
    {"IsColor", 'B', false},
    {"WindowType", 'S', false},
    {"WindowOpen", 'B', false},
    {"IsProtectWord", 'B', false},
    {"InNormal", 'B', false},
    {"FirstNonBlank", 'D', false},
    {"Hscroll", 'B', false},
    {"WorkView", 'B', false},
    {"DosUserFont", 'S', false},
    {"Phon", 'S', false},
    {"ArgvNo", 'D', false},
    {"Error", 'D', false},
    {"Result", 'L', false},
    {"CalResult", 'S', false},
    {"String", 'S', false},
    {"Len", 'D', false},
    {"Backup", 'B', false},
    {"CanUndo", 'B', false},
    {"CanRedo", 'B', false},
    {"MenuSelect", 'D', false},
    {"MenuText", 'S', false},
    {"MenuFile", 'S', false},
    {"PushButton", 'D', false},
    {"^CheckBox", 'B', false},
    {"^RadioButton", 'D', false},
    {"^EditText", 'S', false},
    {"^ListBoxNdx", 'D', false},
    {"^ListBoxCnt", 'D', false},
    {"^ListBox", 'S', false},
    {"^Strings", 'S', false},
    {"IsSetEntry", 'B', false},
    {"InEntryField", 'B', false},
    {"AutoItem", 'B', false},
    {"DirFileType", 'B', false},
    {"Margins", 'B', false},
    {"Lmargin", 'D', false},
    {"Rmargin", 'D', false},
    {"Pmargin", 'D', false},
    {"BorderType", 'B', false},
    {"Field", 'D', false},
    {"FieldNo", 'D', false},
    {"FieldLeft", 'D', false},
    {"FieldRight", 'D', false},
    {"FieldTop", 'D', false},
    {"FieldBottom", 'D', false},
    {"FieldFnb", 'D', false},
    {"FieldLnb", 'D', false},
    {"InRange", 'B', false},
    {"ParaHeader", 'S', false},
    {"ParaHeaderNum", 'L', false},
    {"IsSingleParaHeader", 'B', false},
    {"NonReflowLine", 'L', false},
    {"Found", 'B', false},
    {"Count", 'D', false},
    {"SearchString", 'S', false},
    {"NewString", 'S', false},
    {"SearchOption", 'S', false},
    {"Clipboard", 'S', false},
    {"ClipboardType", 'S', false},
    {"IsClipboardEmpty", 'B', false},
    {"DirFullName", 'S', false},
    {"DirShortName", 'S', false},
    {"DirPath", 'S', false},
    {"Exist", 'B', false},
    {"PathExist", 'B', false},
    {"InMemory", 'B', false},
    {"IsList", 'B', false},
    {"IsDir", 'B', false},
    {"IsTopDir", 'B', false},
    {"AutoBackup", 'B', false},
    {"InProofer", 'B', false},
    {"WordLen", 'D', false},
    {"Sugest", 'S', false},
    {"IsURLAddr", 'B', false},
    {"IsMailAddr", 'B', false},
    {"FirstDirMarkFile", 'S', false},
    {"NextDirMarkFile", 'S', false},
    {"XmlRoot", 'S', false},
    {"XmlCur", 'S', false},
    {"XmlChild", 'S', false},
    {"XmlParent", 'S', false},
    {"XmlNext", 'S', false},
    {"SaveExt", 'S', false},
    {"PrintSetting", 'S', false},
    {"FtpPath", 'S', false},
    {"IsFtpDir", 'B', false},
};

namespace {

// The rows are fixed, and every start of the engine binds some 250 of them
// by name: an index made once finds them without a walk each.
SystemVariable* row_named(const char* name) {
  // Built on the first call and kept. The keys are views of the name literals in the rows, so
  // nothing is copied and they stay valid as long as the program runs.
  static const std::unordered_map<std::string_view, SystemVariable*> rows = [] {
    std::unordered_map<std::string_view, SystemVariable*> index;
    // emplace leaves an existing key untouched, so a repeated name would keep pointing at its
    // earliest row.
    for (SystemVariable& row : system_variables)
      if (row.name) index.emplace(row.name, &row);  // the first of a name wins
    return index;
  }();
  const auto found = rows.find(name);
  return found == rows.end() ? nullptr : found->second;
}

}  // namespace

// A name without a row is ignored silently, so a misspelt one shows up only as a variable that
// stays empty. The row keeps the address, not a copy: the string must outlive every read. A family
// is bound under its stored name, with the "^".
void bind_system_variable(const char* name, const std::string* text) {
  if (SystemVariable* row = row_named(name)) row->bound_text = text;
}

// Takes effect only if the row has neither a getter nor a bound text, since read_system_variable
// tries those two first.
void bind_system_variable(const char* name, const std::int32_t* number) {
  if (SystemVariable* row = row_named(name)) row->bound_number = number;
}

// A getter overrides any binding on the same row, whichever was set first. It is handed the row
// and leaves its answer in row.text or row.number.
void set_system_variable_getter(const char* name, SystemVariableGetter getter) {
  if (SystemVariable* row = row_named(name)) row->getter = getter;
}

// Returns a row but does not read its value; the caller does that with read_system_variable.
SystemVariable* find_system_variable(const std::string& name) {
  // The first row that matches: the row of that exact name, unless a "^"
  // row before it takes the name by its beginning. Macros read variables
  // in every pass of a loop, so neither is a walk of every row.
  struct Prefix {
    // The name without its "^", viewed in place.
    std::string_view beginning;
    SystemVariable* row;
  };
  // Collected once in table order, which the loop below relies on both for the first match and for
  // stopping early.
  static const std::vector<Prefix> prefixes = [] {
    std::vector<Prefix> rows;
    for (SystemVariable& row : system_variables)
      if (row.name[0] == '^') rows.push_back({row.name + 1, &row});
    return rows;
  }();
  SystemVariable* found = row_named(name.c_str());
  // Asking literally for "^CheckBox" must not succeed through the exact index, although the row is
  // stored under that text.
  if (found && found->name[0] == '^') found = nullptr;  // such rows match by beginning only
  for (const Prefix& p : prefixes) {
    // Rows of one array compare by position. Len stands before the first "^" row, so its lookup
    // ends here at once; Margins stands after the last, so every prefix is tried before the exact
    // row is returned.
    if (found && found < p.row) break;
    // compare shortens its range to the length of name, so a shorter name such as "Check" simply
    // differs. CheckBox with nothing after it does match, as does CheckBox3. ListBoxNdx2 stops at
    // the ListBoxNdx row and never reaches ListBox.
    if (name.compare(0, p.beginning.size(), p.beginning) == 0) {
      // The getter needs the full name to tell which member was meant. One row serves the whole
      // family, so the next lookup of a sibling overwrites this; read the value before looking up
      // another.
      p.row->matched_name = name;
      return p.row;
    }
  }
  return found;
}

