/*
 * Carries out the dialog commands of the macro language on one shared state, user_dialogs.
 * [dialogbox] finds or makes the dialog for a title and sets it as current, the control commands
 * append to its list of controls, and [enddialog] picks the focus and hands over to the host until
 * the dialog closes. The flags open, building, refused and running decide which commands act at a
 * given moment, so a command out of order is mostly passed over without a message. Checks and
 * radio groups exist twice: live in the state, and saved in the dialog, where the system variables
 * read them.
 */
#include "editor/dialogs/user_dialogs.h"

#include <algorithm>
#include <cstring>

#include "editor/command/arguments.h"
#include "editor/command/big5_strings.h"
#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/command/string_builtins.h"
#include "editor/core/system_variables.h"
#include "editor/dialogs/message_window.h"
#include "editor/dialogs/user_dialog_lists.h"
#include "editor/core/host.h"
#include "editor/links/save_quit.h"
#include "editor/shell/cell_screen.h"
#include "editor/xml/big5_text.h"
#include "platform/paths.h"

namespace {

constexpr std::size_t SCAN_FIELD = 260;

// A field of scan_text with its buffer.
struct TextField {
  char text[SCAN_FIELD] = {};
  // The target refers to this object's own buffer, so the TextField has to stay in place until
  // scan_text has returned.
  ScanTarget target() { return ScanTarget(text, sizeof text); }
  std::string str() const { return text; }
};

// Gives the part after the first blank with its leading blanks skipped; a command without a blank
// has no arguments and gives an empty view.
std::string_view after_keyword(std::string_view command) {
  const auto blank = command.find(' ');
  if (blank == std::string_view::npos) return {};
  return skip_blanks(command.substr(blank + 1));
}

// The text after the n-th comma of the command as written, or empty.
std::string after_comma(std::string_view raw, int n) {
  // The keyword is cut off first, so commas are counted from the first argument: for "word a,b,c"
  // and n = 2 the result is "c". A byte from 0x80 up starts a Big5 pair, whose second byte is
  // skipped with it.
  raw = after_keyword(raw);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (static_cast<unsigned char>(raw[i]) >= 0x80) {
      ++i;
      continue;
    }
    if (raw[i] == ',' && --n == 0) return std::string(skip_blanks(raw.substr(i + 1)));
  }
  return {};
}

std::string unquoted(std::string text) {
  // Quotes are taken off only as a pair; a lone quote at one end, or a text of one character,
  // stays as it is.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

// The search ends at the first "&" that has a byte after it. "&Save" gives 'S', while "A && &B"
// gives 0, because the first mark is followed by another "&" and later ones are not looked at.
char hot_key_of(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      ++i;
      continue;
    }
    if (c == '&') {
      const unsigned char k = static_cast<unsigned char>(text[i + 1]);
      if (k < 0x80 && std::isalnum(k)) return static_cast<char>(std::toupper(k));
      return 0;
    }
  }
  return 0;
}

void limit_box(const char* utf8_format, int limit) {
  std::string text = b5(utf8_format);
  // A text without "%d" is shown as written.
  const auto at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(limit));
  message_box_ok(text);
}

// Titles must match exactly, letter case included. The pointer stays good while other dialogs come
// and go, since a std::list does not move its elements; user_dialogs.current relies on this.
UserDialog* find_dialog(const std::string& title) {
  for (UserDialog& d : user_dialogs.dialogs)
    if (d.title == title) return &d;
  return nullptr;
}

// Gives up a dialog whose building a macro left unfinished: a new one was
// never shown and goes; one shown before keeps what it had.
void abandon_unfinished_dialog() {
  UserDialogState& s = user_dialogs;
  if (!s.open || s.running) return;
  UserDialog* d = s.current;
  s.open = false;
  if (d && s.building) {
    // The entry is picked by its address, and current is cleared with it, since it would otherwise
    // point to a destroyed dialog. A dialog that was being shown again has building false and so
    // is not removed.
    s.dialogs.remove_if([d](const UserDialog& x) { return &x == d; });
    s.current = nullptr;
  }
  s.building = false;
}

// Whether control commands may add to the open dialog now.
bool may_add_controls() {
  const UserDialogState& s = user_dialogs;
  // Building is the normal case; reset_next also lets a control into a dialog that is shown again
  // or already running. The count is checked before adding, so the list ends at 256 controls.
  return s.current && s.open && !s.refused && (s.building || s.reset_next) &&
         static_cast<int>(s.current->controls.size()) < DIALOG_CONTROL_LIMIT;
}

// The index of the first control of a kind with an id, or -1.
int find_control(int kind, int id) {
  if (!user_dialogs.current) return -1;
  const auto& controls = user_dialogs.current->controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    // Asking for DLG_PUSHBUTTON also finds default push buttons, which share their ids with the
    // plain ones. Icons count as push kinds elsewhere and are left out here.
    const bool same_kind = kind == DLG_PUSHBUTTON ? is_push_kind(controls[i].kind) && controls[i].kind != DLG_ICON
                                                  : controls[i].kind == kind;
    if (same_kind && controls[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

// [dlg.settext] and [dlg.gettext]: kind PUSHBUTTON, CHECKBOX, EDITTEXT,
// LISTBOX, COMBOBOX or RADIOBUTTON<g>; NULL for either means the control
// that sent the last command.
int find_dialog_control(const std::string& kind, const std::string& id) {
  if (!user_dialogs.current) return -1;
  const int count = static_cast<int>(user_dialogs.current->controls.size());
  // The last command's index is checked against the present number of controls before it is used,
  // as a remembered index may not fit the current dialog.
  if (platform::equals_ignore_case(kind, "NULL") || platform::equals_ignore_case(id, "NULL"))
    return user_dialogs.last_command >= 0 && user_dialogs.last_command < count ? user_dialogs.last_command : -1;
  const int n = std::atoi(id.c_str());
  static const struct { const char* name; int kind; } kinds[] = {
      {"PUSHBUTTON", DLG_PUSHBUTTON}, {"CHECKBOX", DLG_CHECKBOX}, {"EDITTEXT", DLG_EDITTEXT},
      {"LISTBOX", DLG_LISTBOX},       {"COMBOBOX", DLG_COMBOBOX}};
  for (const auto& k : kinds)
    if (platform::equals_ignore_case(kind, k.name)) return find_control(k.kind, n);
  // Macros count radio groups from 1 and the controls hold them from 0: "RADIOBUTTON2" with id 3
  // looks for id 3 in group 1. The bare word without a number finds nothing.
  if (kind.size() > 11 && platform::equals_ignore_case(std::string_view(kind).substr(0, 11), "RADIOBUTTON")) {
    const int group = std::atoi(kind.c_str() + 11) - 1;
    const auto& controls = user_dialogs.current->controls;
    for (int i = 0; i < count; ++i)
      if (controls[static_cast<std::size_t>(i)].kind == DLG_RADIOBUTTON && controls[static_cast<std::size_t>(i)].group == group &&
          controls[static_cast<std::size_t>(i)].id == n)
        return i;
  }
  return -1;
}

// Reads the copy saved in the current dialog, not the live checks. Check box numbers index the
// array directly, as it has one element more than the limit; a number outside 1 to 128 reads as 0.
void get_check_box(SystemVariable& row) {
  const int n = dialog_variable_index(row.matched_name, std::strlen("CheckBox"));
  row.number = user_dialogs.current && n >= 1 && n <= CHECKBOX_LIMIT ? user_dialogs.current->saved_checks[static_cast<std::size_t>(n)] : 0;
}

void get_radio_button(SystemVariable& row) {
  const int n = dialog_variable_index(row.matched_name, std::strlen("RadioButton"));
  // Groups are stored from 0, so %RadioButton1 reads element 0. The value is the id of the checked
  // button in that group.
  row.number = user_dialogs.current && n >= 1 && n <= GROUP_LIMIT ? user_dialogs.current->saved_groups[static_cast<std::size_t>(n - 1)] : 0;
}

// Edit texts and the list results below belong to the shared state rather than to a dialog, so
// they can be read without a current one. Numbers out of range give an empty text or 0.
void get_edit_text(SystemVariable& row) {
  const int n = dialog_variable_index(row.matched_name, std::strlen("EditText"));
  row.text = n >= 1 && n <= EDITTEXT_LIMIT ? user_dialogs.edit_texts[static_cast<std::size_t>(n)] : std::string();
}

void get_list_box(SystemVariable& row) {
  const int n = dialog_variable_index(row.matched_name, std::strlen("ListBox"));
  row.text = n >= 1 && n <= LISTBOX_LIMIT ? user_dialogs.list_texts[static_cast<std::size_t>(n)] : std::string();
}

void get_list_box_number(SystemVariable& row) {
  const int n = dialog_variable_index(row.matched_name, std::strlen("ListBoxNdx"));
  row.number = n >= 1 && n <= LISTBOX_LIMIT ? user_dialogs.list_numbers[static_cast<std::size_t>(n)] : 0;
}

void get_list_box_count(SystemVariable& row) {
  const int n = dialog_variable_index(row.matched_name, std::strlen("ListBoxCnt"));
  row.number = n >= 1 && n <= LISTBOX_LIMIT ? user_dialogs.list_counts[static_cast<std::size_t>(n)] : 0;
}

// The control that gets the focus when the dialog shows.
int initial_focus() {
  const UserDialogState& s = user_dialogs;
  const auto& controls = s.current->controls;
  auto first = [&](auto test) {
    for (std::size_t i = 0; i < controls.size(); ++i)
      if (test(controls[i])) return static_cast<int>(i);
    return -1;
  };
  for (int kind : {DLG_EDITTEXT, DLG_COMBOBOX, DLG_LISTBOX}) {
    const int i = first([kind](const DialogControl& c) { return c.kind == kind; });
    if (i >= 0) return i;
  }
  if (s.default_focus >= 0 && s.default_focus < static_cast<int>(controls.size())) return s.default_focus;
  int i = first([](const DialogControl& c) { return c.kind == DLG_DEFPUSHBUTTON; });
  if (i < 0) i = first([](const DialogControl& c) { return is_push_kind(c.kind); });
  if (i >= 0) return i;
  i = first([](const DialogControl& c) { return c.kind == DLG_RADIOBUTTON && control_checked(c); });
  if (i >= 0) return i;
  // Check box number 1 being checked is the condition here, and the first check box in the list
  // gets the focus.
  if (s.checks[1]) return first([](const DialogControl& c) { return c.kind == DLG_CHECKBOX; });
  return -1;
}

}  // namespace

bool is_push_kind(int kind) { return kind == DLG_PUSHBUTTON || kind == DLG_DEFPUSHBUTTON || kind == DLG_ICON; }

// A check box has its own element, while a radio group holds one id, so checking one button
// unchecks its neighbours. The ranges are tested because ids and groups are used as indexes.
bool control_checked(const DialogControl& c) {
  const UserDialogState& s = user_dialogs;
  if (c.kind == DLG_CHECKBOX) return c.id >= 0 && c.id <= CHECKBOX_LIMIT && s.checks[static_cast<std::size_t>(c.id)] != 0;
  if (c.kind == DLG_RADIOBUTTON) return c.group >= 0 && c.group < GROUP_LIMIT && s.groups[static_cast<std::size_t>(c.group)] == c.id;
  return false;
}

// "&Save && Quit" becomes "Save & Quit": the first mark is dropped, and the pair yields one "&"
// and is stepped over. Big5 pairs are copied whole, so their second byte is not examined as a
// mark.
std::string text_without_marks(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 && i + 1 < text.size()) {
      out.append(text, i, 2);
      ++i;
    } else if (c == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      }
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool is_user_dialog_open() { return user_dialogs.open; }

// For a prefix of 8 characters, "CheckBox[120]" gives 120 and "CheckBox7" gives 7. Without
// brackets two digits at most are read, so "CheckBox120" gives 12. A missing "]" or more than 31
// characters inside the brackets gives 1, and brackets without a number give 0, which the getters
// treat as out of range.
int dialog_variable_index(const std::string& name, std::size_t prefix_length) {
  if (name.size() <= prefix_length) return 1;
  const char* p = name.c_str() + prefix_length;
  if (*p == '[') {
    const char* close = std::strchr(p, ']');
    if (!close || close - p - 1 > 31) return 1;
    return std::atoi(std::string(p + 1, close).c_str());
  }
  if (std::isdigit(static_cast<unsigned char>(p[0]))) {
    int n = p[0] - '0';
    if (std::isdigit(static_cast<unsigned char>(p[1]))) n = n * 10 + (p[1] - '0');
    return n;
  }
  return 1;
}

int cmd_dialogbox(const char*, int) {
  UserDialogState& s = user_dialogs;
  refresh_screen();
  abandon_unfinished_dialog();
  // An unfinished dialog was closed just above, so one still open here is running and this command
  // comes from a macro run meanwhile. Setting refused makes the control commands and [enddialog]
  // that follow do nothing, and the next [dialogbox] that is accepted clears it.
  if (s.open) {
    cmd_beep(nullptr, -1);
    s.refused = true;
    return 0;
  }
  s.refused = false;
  s.default_focus = -1;
  s.font.reset();
  TextField title;
  // These starting values hold where a field is not filled in: position -1 centres the dialog, and
  // a time-out of 0 means none.
  std::int32_t x = -1, y = -1, w = 0, h = 0, timeout = 0;
  const std::string rest(rest_of_command());
  scan_text(rest.c_str(), "%s,%d,%d,%d,%d,%d]",
            {title.target(), ScanTarget(&x), ScanTarget(&y), ScanTarget(&w), ScanTarget(&h), ScanTarget(&timeout)});
  s.building = true;
  UserDialog* d = find_dialog(title.str());
  if (d && d->has_window) {
    // Shown again as the user left it; the control commands up to
    // [enddialog] are passed over.
    s.building = false;
    // The live checks and groups may still be those of another dialog, so they are loaded from the
    // ones saved here. [enddialog] then finds building false and does not save them over again.
    s.current = d;
    s.checks = d->saved_checks;
    s.groups = d->saved_groups;
    s.open = true;
    return 0;
  }
  // A dialog whose window was destroyed keeps its entry and ordinal and is built anew in place; a
  // new title gets a new entry.
  if (!d) {
    s.dialogs.emplace_back();
    d = &s.dialogs.back();
    d->title = title.str();
    d->ordinal = s.next_ordinal++;
  }
  d->x = x;
  d->y = y;
  d->width = w;
  d->height = h;
  d->has_window = true;
  d->controls.clear();
  ++d->layout_version;
  d->timeout_ms = timeout > 0 ? timeout : 0;
  s.current = d;
  s.open = true;
  s.closed = false;
  // The result and the live state of the previous dialog are wiped, so that neither its button nor
  // its checks show up in this one.
  push_button = 0;
  s.current_group = 0;
  s.checks.fill(0);
  s.groups.fill(0);
  s.focus = -1;
  s.last_command = -1;
  return 0;
}

// Serves every control kind, told apart by the command's first word. It reads the arguments for
// that kind, rejects ids over the limits, fills a DialogControl and at the end appends it or puts
// it over an old one. A rejected control leaves the dialog as it was.
int cmd_pushbutton(const char* text, int length) {
  UserDialogState& s = user_dialogs;
  if (!may_add_controls()) return 0;
  const std::string_view command(text, static_cast<std::size_t>(std::max(length, 0)));
  const std::string_view word = command.substr(0, command.find(' '));
  int kind = -1;
  for (const DialogKindRow& row : dialog_control_kinds)
    if (word == row.keyword) kind = row.kind;
  if (kind < 0) return 0;

  DialogControl c;
  c.kind = kind;
  // The table is indexed by kind here, so its rows must stand in the order of DialogKind.
  c.tab_stop = dialog_control_kinds[kind].tab_stop;
  TextField field, options;
  std::int32_t id = 0, x = 0, y = 0, w = 0, h = 0;
  const std::string rest(rest_of_command());
  const bool is_static = kind == DLG_LTEXT || kind == DLG_RTEXT || kind == DLG_CTEXT;
  std::string action;
  if (is_static) {
    scan_text(rest.c_str(), "%s,%d,%d,%d,%d", {field.target(), ScanTarget(&x), ScanTarget(&y), ScanTarget(&w), ScanTarget(&h)});
    // Static texts have no id of their own and get one from their place: x 10 and y 20 make 10 *
    // 65536 + 20 = 655380. The unsigned casts and the mask keep a negative y from spilling into
    // the half that holds x.
    id = static_cast<std::int32_t>((static_cast<std::uint32_t>(x) << 16) | (static_cast<std::uint32_t>(y) & 0xFFFF));
  } else if (kind == DLG_ICON) {
    scan_text(rest.c_str(), "%s,%d,%d,%d", {field.target(), ScanTarget(&id), ScanTarget(&x), ScanTarget(&y)});
  } else {
    scan_text(rest.c_str(), "%s,%d,%d,%d,%d,%d,%s",
              {field.target(), ScanTarget(&id), ScanTarget(&x), ScanTarget(&y), ScanTarget(&w), ScanTarget(&h),
               options.target()});
    if (kind != DLG_LISTBOX && kind != DLG_COMBOBOX) {
      // The action is taken as written, so that its references are read
      // only when it runs. Check boxes and radio buttons may leave out
      // width and height.
      int commas = 6;
      // With all fields present the action follows the sixth comma. In "&Wrap,3,10,20,[beep]" the
      // sizes are missing: what follows the fourth comma starts with neither a digit nor "-", so
      // it is the action. Sizes written as "0,0" start with a digit and keep the count at 6.
      if ((kind == DLG_CHECKBOX || kind == DLG_RADIOBUTTON) && w == 0 && h == 0) {
        const std::string fifth = after_comma(unexpanded_command_text, 4);
        if (fifth.empty() || !(std::isdigit(static_cast<unsigned char>(fifth[0])) || fifth[0] == '-')) commas = 4;
      }
      action = after_comma(unexpanded_command_text, commas);
    }
  }
  std::string shown = unquoted(field.str());
  // An empty text makes no control; a control without a label is asked for with NULL, which is why
  // that word is cleared after this test. List and combo boxes keep NULL, as their text is a
  // source and not a label.
  if (shown.empty()) return 0;
  if (platform::equals_ignore_case(shown, "NULL") && kind != DLG_LISTBOX && kind != DLG_COMBOBOX) shown.clear();

  // A negative id marks a check box or radio button as checked.
  bool checked = false;
  // Id -5 becomes id 5, checked. This comes before the limits below, so that they see the positive
  // number.
  if ((kind == DLG_CHECKBOX || kind == DLG_RADIOBUTTON) && id < 0) {
    id = -id;
    checked = true;
  }
  if (kind == DLG_CHECKBOX && id > CHECKBOX_LIMIT) {
    limit_box("CheckBox編號超過%d個", CHECKBOX_LIMIT);
    return 0;
  }
  if (kind == DLG_GROUPBOX && id > GROUP_LIMIT) {
    limit_box("GroupBox編號超過32個", GROUP_LIMIT);
    return 0;
  }
  if (kind == DLG_EDITTEXT && id > EDITTEXT_LIMIT) {
    limit_box("EditBox編號超過%d個", EDITTEXT_LIMIT);
    return 0;
  }
  if ((kind == DLG_LISTBOX || kind == DLG_COMBOBOX) && id > LISTBOX_LIMIT) {
    limit_box("ListBox編號超過%d個", LISTBOX_LIMIT);
    return 0;
  }

  c.id = id;
  c.x = x;
  c.y = y;
  c.width = kind == DLG_ICON ? 0 : w;
  c.height = kind == DLG_ICON ? 0 : h;
  c.action = action;
  c.hot_key = hot_key_of(shown);
  // The font is copied into the control, so a later [dlg.setfont] affects just the controls made
  // after it.
  if (s.font) c.font = s.font;

  std::string source;
  if (kind == DLG_LISTBOX || kind == DLG_COMBOBOX) {
    source = shown;
    if (!source.empty() && source[0] == '<') c.sorted = true;
    bool multiple = false;
    // Option letters may be in either case and in any order, and unknown ones are ignored: "hs"
    // gives a sorted list with horizontal scrolling. M has no effect on a combo box.
    for (std::size_t i = 0; options.text[i]; ++i) {
      const char o = static_cast<char>(std::toupper(static_cast<unsigned char>(options.text[i])));
      if (o == 'H') c.horizontal_scroll = true;
      else if (o == 'S') c.sorted = true;
      else if (o == 'M' && kind == DLG_LISTBOX) multiple = true;
    }
    c.multiple = multiple;
    shown.clear();
  } else if (kind == DLG_ICON) {
    c.icon_path = find_icon_file(shown);
    if (c.icon_path.empty()) return 0;
    shown.clear();
  } else if (kind == DLG_EDITTEXT) {
    // A trailing "|" is a switch and not part of the text: "Name|" shows "Name" fully selected.
    if (!shown.empty() && shown.back() == '|') {
      shown.pop_back();
      c.select_text = true;
    }
  }
  c.text = shown;

  // Under [dlg.resetnext] a control of the same kind and id (static texts:
  // at the same place) is replaced.
  auto& controls = s.current->controls;
  int place = -1;
  // The last match wins when several controls fit. Replacing in place keeps the indexes of the
  // other controls, which focus and last_command refer to. The flag is cleared here, so it serves
  // one control.
  if (s.reset_next) {
    for (std::size_t i = 0; i < controls.size(); ++i)
      if (controls[i].kind == kind && controls[i].id == id) place = static_cast<int>(i);
    s.reset_next = false;
  }
  // A group box opens a new group for itself and the controls after it: id 1 gives group 0.
  // Clamping keeps the group a valid index even for ids of 0 or less.
  if (kind == DLG_GROUPBOX) s.current_group = std::clamp(id - 1, 0, GROUP_LIMIT - 1);
  c.group = s.current_group;
  // Remembered for [dlg.setcheck], which reads its number according to this kind.
  if (kind == DLG_CHECKBOX || kind == DLG_RADIOBUTTON) s.last_check_kind = kind;
  if (checked && kind == DLG_RADIOBUTTON) s.groups[static_cast<std::size_t>(c.group)] = id;
  if (checked && kind == DLG_CHECKBOX && id >= 0) s.checks[static_cast<std::size_t>(id)] = 1;

  if (kind == DLG_LISTBOX || kind == DLG_COMBOBOX) {
    fill_list_control(c, source, options.str());  // a list whose file is missing stays empty
  }
  if (place >= 0) controls[static_cast<std::size_t>(place)] = std::move(c);
  else controls.push_back(std::move(c));
  ++s.current->layout_version;
  return 0;
}

int cmd_enddialog(const char*, int) {
  UserDialogState& s = user_dialogs;
  if (!s.current || !s.open || s.refused || s.running) return 0;
  if (static_cast<int>(s.current->controls.size()) >= DIALOG_CONTROL_LIMIT) return 0;
  UserDialog* d = s.current;
  // The checks as built become the dialog's saved state, which the system variables read and a
  // later showing starts from.
  if (s.building) {
    d->saved_checks = s.checks;
    d->saved_groups = s.groups;
    s.building = false;
  }
  s.focus = initial_focus();
  s.timeout_running = d->timeout_ms > 0 && !batch_mode;
  s.closed = false;
  s.running = true;
  // While running is set, a nested [dialogbox] or [enddialog] is turned away. A macro run from the
  // dialog may destroy it with [resetdialog], so d must not be used after this call.
  editor_host().run_user_dialog();
  s.running = false;
  // A host that could not show it: as if cancelled.
  if (!s.closed && s.open) {
    s.open = false;
    push_button = 2;
  }
  s.closed = false;
  s.timeout_running = false;
  if (input_can_block) wait_ticks_or_key(1);
  return 0;
}

int cmd_resetdialog(const char*, int) {
  const std::string title(skip_blanks(rest_of_command()));
  UserDialog* d = find_dialog(title);
  if (!d) return 0;
  UserDialogState& s = user_dialogs;
  // The current dialog is let go before its entry is removed, so that no pointer to it remains. If
  // it is running, closed tells the waiting cmd_enddialog that the end has been dealt with, and
  // push_button 2 reports it as cancelled.
  if (d == s.current) {
    if (s.running) {
      s.closed = true;
      push_button = 2;
    }
    s.current = nullptr;
    s.open = false;
    s.building = false;
    s.focus = s.last_command = -1;
  }
  s.dialogs.remove_if([d](const UserDialog& x) { return &x == d; });
  return 0;
}

// Works for the next control that is accepted, and lets it in even when the dialog is no longer
// being built.
int cmd_dlg_resetnext(const char*, int) {
  user_dialogs.reset_next = true;
  return 0;
}

// The number means different things by the last check kind made: the id to check in the current
// radio group, a check box to check, or, when neither kind was made, the push button to get the
// focus. It acts only during building, before [enddialog] saves the checks.
int cmd_dlg_setcheck(const char*, int) {
  UserDialogState& s = user_dialogs;
  if (!s.building || !s.current) return 0;
  const int n = argument_number(1);
  if (s.last_check_kind == DLG_RADIOBUTTON) {
    s.groups[static_cast<std::size_t>(s.current_group)] = n;
  } else if (s.last_check_kind == DLG_CHECKBOX) {
    if (n >= 0 && n <= CHECKBOX_LIMIT) s.checks[static_cast<std::size_t>(n)] = 1;
  } else {
    s.default_focus = find_control(DLG_PUSHBUTTON, n);
  }
  return 0;
}

int cmd_dlg_setcursel(const char*, int) {
  UserDialogState& s = user_dialogs;
  if (!s.building || !s.current) return 0;
  std::int32_t id = 0;
  TextField mode, value;
  const std::string rest(rest_of_command());
  scan_text(rest.c_str(), "%d,%s,%s]", {ScanTarget(&id), mode.target(), value.target()});
  // A list box is preferred over a combo box with the same id.
  int index = find_control(DLG_LISTBOX, id);
  if (index < 0) index = find_control(DLG_COMBOBOX, id);
  if (index < 0) return 0;
  DialogControl& c = s.current->controls[static_cast<std::size_t>(index)];
  int item = -1;
  const char m = static_cast<char>(std::toupper(static_cast<unsigned char>(mode.text[0])));
  // D takes an item number counted from 1, so "D,3" picks index 2; S takes the item's exact text.
  // An unknown mode, a missing text or a number out of range leaves the selection alone.
  if (m == 'D') {
    item = std::atoi(value.text) - 1;
  } else if (m == 'S') {
    const auto at = std::find(c.items.begin(), c.items.end(), value.str());
    if (at != c.items.end()) item = static_cast<int>(at - c.items.begin());
  }
  if (item < 0 || item >= static_cast<int>(c.items.size())) return 0;
  if (c.multiple) {
    // The numbers must stay ascending and without duplicates, since the binary search depends on
    // that order.
    if (!std::binary_search(c.selected.begin(), c.selected.end(), item)) {
      c.selected.push_back(item);
      std::sort(c.selected.begin(), c.selected.end());
    }
  } else {
    c.selected = {item};
    if (c.kind == DLG_COMBOBOX) c.text = c.items[static_cast<std::size_t>(item)];
  }
  return 0;
}

int cmd_dlg_setfont(const char*, int) {
  UserDialogState& s = user_dialogs;
  if (!s.building) return 0;
  TextField face;
  std::int32_t width = 0, height = 0, italic = 0, underline = 0, bold = 0;
  const std::string rest(rest_of_command());
  scan_text(rest.c_str(), "%s,%d,%d,%d,%d,%d]",
            {face.target(), ScanTarget(&width), ScanTarget(&height), ScanTarget(&italic), ScanTarget(&underline),
             ScanTarget(&bold)});
  DialogFont font;
  font.face = face.str();
  // The width is halved, so 16 is kept as 8. A zero for width or height leaves the defaults of
  // DialogFont, 0 and 12.
  if (width != 0) font.width = width / 2;
  if (height != 0) font.height = height;
  font.italic = italic != 0;
  font.underline = underline != 0;
  font.bold = bold != 0;
  s.font = font;
  return 0;
}

int cmd_dlg_settext(const char*, int) {
  TextField kind, id, value;
  const std::string rest(rest_of_command());
  scan_text(rest.c_str(), "%s,%s,%s]", {kind.target(), id.target(), value.target()});
  const int index = find_dialog_control(kind.str(), id.str());
  if (index < 0) {
    message_box_ok(b5("setdlgtext 找不到指定的項目"));
    return 0;
  }
  DialogControl& c = user_dialogs.current->controls[static_cast<std::size_t>(index)];
  // For list and combo boxes the value is added as an item. Other controls have their text
  // replaced, NULL empties it, and the hot key is worked out again because the mark may have
  // moved.
  if (c.kind == DLG_LISTBOX || c.kind == DLG_COMBOBOX) {
    add_list_item(c, value.str());
  } else {
    c.text = platform::equals_ignore_case(value.str(), "NULL") ? std::string() : value.str();
    c.hot_key = hot_key_of(c.text);
  }
  return 0;
}

int cmd_dlg_gettext(const char*, int) {
  TextField kind, id;
  const std::string rest(rest_of_command());
  scan_text(rest.c_str(), "%s,%s]", {kind.target(), id.target()});
  const int index = find_dialog_control(kind.str(), id.str());
  // An unknown control is reported by the text "NULL", whereas a list box is found but has no
  // window text and gives an empty one.
  if (index < 0) {
    command_results.string_value = "NULL";
    return 0;
  }
  const DialogControl& c = user_dialogs.current->controls[static_cast<std::size_t>(index)];
  std::string window_text = c.kind == DLG_LISTBOX ? std::string() : c.text;
  // The marks go first, so the 127 bytes count shown text.
  command_results.string_value = cut_dialog_text(text_without_marks(window_text), 127);
  return 0;
}

void init_user_dialogs() {
  reset_user_dialog_state();
  // Each getter skips the length of its own prefix, so a name has to reach the matching one:
  // "ListBoxNdx[5]" read with the length of "ListBox" would meet "N" and give 1.
  set_system_variable_getter("^CheckBox", get_check_box);
  set_system_variable_getter("^RadioButton", get_radio_button);
  set_system_variable_getter("^EditText", get_edit_text);
  set_system_variable_getter("^ListBoxNdx", get_list_box_number);
  set_system_variable_getter("^ListBoxCnt", get_list_box_count);
  set_system_variable_getter("^ListBox", get_list_box);
}
