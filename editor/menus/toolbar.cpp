/*
 * Keeps one list of buttons whose enabled and pressed flags follow the editor's state, and turns
 * command ids into actions. The setters tell the menu host only when a flag really changes. A
 * click enters at on_toolbar_command, which puts an undo boundary and an edit watch before
 * run_toolbar_command; that routes the id to a pop-up item, a bar item, a fixed action, a user key
 * or a macro. After a macro from button_macros the state of the buttons is worked out again.
 * reset_toolbar sets the start state and connects draw mode to the buttons.
 */
#include "editor/menus/toolbar.h"

#include <map>

#include "editor/core/errors.h"
#include "editor/command/external_programs.h"
#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/command/key_codes.h"
#include "editor/command/key_table.h"
#include "editor/command/protected_edits.h"
#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/command/string_builtins.h"
#include "editor/core/system_variables.h"
#include "editor/editing/box_commands.h"
#include "editor/document/document_ring.h"
#include "editor/document/vertical_typing.h"
#include "editor/document/margins.h"
#include "editor/document/proof_marks.h"
#include "editor/document/marks.h"
#include "editor/core/clipboard_host.h"
#include "editor/document/undo_journal.h"
#include "editor/menus/menu_host.h"
#include "editor/menus/menu_model.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/popup_windows.h"
#include "editor/shell/split_panes.h"
#include "platform/codec.h"

bool toolbar_created = false;

namespace {

constexpr int FIRST_USER_BUTTON = 1030;
constexpr int USER_BUTTONS = 10;
constexpr int USER_KEY_BASE = 0xFEA0;  // "icon1" .. "icon10"
constexpr std::size_t TOOLTIP_LIMIT = 127;

using B = ToolbarButton;

std::vector<ToolbarButton> make_buttons() {
  std::vector<ToolbarButton> b = {
      {},
      {1001, 29, B::BUTTON, "document-new"},
      {1002, 0, B::BUTTON, "document-open"},
      {1003, 30, B::BUTTON, "document-open-recent"},
      {1004, 1, B::BUTTON, "document-save"},
      {},
      {1005, 2, B::BUTTON, "edit-cut"},
      {1006, 3, B::BUTTON, "edit-copy"},
      {1007, 4, B::BUTTON, "edit-paste"},
      {},
      {1008, 5, B::BUTTON, "edit-find"},
      {1009, 7, B::BUTTON, "edit-find-replace"},
      {1010, 6, B::BUTTON, "go-next"},
      {},
      {1011, 8, B::BUTTON, "document-print-preview"},
      {1012, 9, B::BUTTON, "document-print"},
      {1040, 35, B::BUTTON, "printer"},
      {},
      {1013, 10, B::CHECK, "insert-table"},
      {1015, 12, B::CHECK, "format-text-direction-vertical"},
      {1044, 39, B::BUTTON, "accessories-calculator"},
      {1045, 40, B::BUTTON, "format-list-ordered"},
      {1046, 41, B::BUTTON, "format-indent-less"},
      {1047, 42, B::BUTTON, "format-indent-more"},
      {},
      {1016, 13, B::CHECK, "media-record"},
      {1018, 15, B::BUTTON, "system-file-manager"},
      {1041, 36, B::BUTTON, "go-up"},
      {},
      {1048, 43, B::BUTTON, "network-server"},
      {1021, 31, B::BUTTON, "x-office-document"},
      {1022, 32, B::BUTTON, "tools-check-spelling"},
      {},
  };
  // The user buttons take consecutive ids and pictures, 1030 with picture 19 up to 1039 with
  // picture 28, and have no theme icon.
  for (int n = 0; n < USER_BUTTONS; ++n) b.push_back({FIRST_USER_BUTTON + n, 19 + n, B::BUTTON, nullptr});
  return b;
}

// The texts of the string table, by id; a carriage return inside one stays.
const std::map<int, const char*>& tooltip_sources() {
  static const std::map<int, const char*> texts = {
      {1001, "開新檔"},
      {1002, "開啟檔案"},
      {1003, "開啟近檔(Ctrl-Enter)"},
      {1004, "存檔(F2)\r加Ctrl為另存新檔"},
      {1005, "剪下至剪貼簿(Ctrl-X)"},
      {1006, "複製至剪貼簿(Ctrl-C)"},
      {1007, "從剪貼簿貼上(Ctrl-V)"},
      {1008, "尋找字串(Alt-S)"},
      {1009, "替代字串(Alt-R)"},
      {1010, "找下一個字串(Alt-N)"},
      {1011, "預覽列印(F11)"},
      {1012, "列印(F7)"},
      {1013, "表格編輯(Alt-T)"},
      {1014, "開啟/關閉邊界(Shift-F7)"},
      {1015, "直打/橫打(Ctrl-\\)"},
      {1016, "記錄\r再按則結束"},
      {1017, "重放功能(Ctrl-P)"},
      {1018, "檔案總管"},
      {1019, "小算盤(F12)"},
      {1020, "分割視窗(Ctrl-W)"},
      {1021, "轉成WORD格式(Ctrl-Alt-W)"},
      {1022, "Quorvel\r加Ctrl為設定"},
      {1023, "Quorvel設定(Alt-F9)"},
      {1024, "求助"},
      {1025, "從游標處發音(Ctrl-Alt-S)"},
      {1040, "傳真(Ctrl-Alt-F7)"},
      {1041, "上移"},
      {1042, "上一頁"},
      {1043, "下一頁"},
      {1044, "加總/計算"},
      {1045, "項目編輯"},
      {1046, "外推(w-up)"},
      {1047, "內縮(w-down)"},
      {1048, "FTP"},
  };
  return texts;
}

// The macros the buttons (and the ids without a button) run.
const std::map<int, const char*>& button_macros() {
  static const std::map<int, const char*> macros = {
      {1001, "[icon_new]"},       {1002, "[icon_open]"},       {1003, "[icon_recent]"},
      {1004, "[icon_save]"},      {1005, "[icon_cut]"},        {1006, "[icon_copy]"},
      {1007, "[icon_paste]"},     {1008, "[icon_search]"},     {1009, "[icon_replace]"},
      {1010, "[icon_next]"},      {1011, "[icon_preview]"},    {1012, "[icon_print]"},
      {1013, "[icon_table]"},     {1015, "[icon_vhtype]"},     {1016, "[icon_record]"},
      {1017, "[icon_playback]"},  {1021, "[icon_word]"},       {1022, "[icon_proofer]"},
      {1023, "[icon_setproofer]"}, {1040, "[icon_fax]"},       {1041, "[icon_dirup]"},
      {1044, "[icon_sumcal]"},    {1045, "[icon_autonum]"},    {1046, "[icon_shiftleft]"},
      {1047, "[icon_shiftright]"}, {1048, "[login]"},
  };
  return macros;
}

void changed() { menu_host().toolbar_changed(); }

// Any nonzero value presses the button, and an id without a button is ignored. The early return
// keeps the front end from being told of a state it already has.
void set_checked(int id, int on) {
  if (ToolbarButton* b = toolbar_button(id)) {
    if (b->checked == (on != 0)) return;
    b->checked = on != 0;
    changed();
  }
}

bool clipboard_has_text() {
  return clipboard_host().has_text();
}

// A name that is not found counts as off; otherwise the variable is read first, and only then is
// its number tested.
bool system_flag(const char* name) {
  SystemVariable* v = find_system_variable(name);
  if (!v) return false;
  read_system_variable(*v);
  return v->number != 0;
}

void run_and_report(const char* macro) {
  // Cleared first, so that an error left from earlier is not reported as this macro's.
  error_number = 0;
  run_macro(macro);
  report_pending_error();
}

}  // namespace

// Built on the first call and kept for the whole run. Callers get the list itself, so flags set
// through it or through toolbar_button last; adding or removing entries would invalidate pointers
// already handed out.
std::vector<ToolbarButton>& toolbar_buttons() {
  static std::vector<ToolbarButton> buttons = make_buttons();
  return buttons;
}

ToolbarButton* toolbar_button(int id) {
  // Separators all carry id 0, so without this test a search for 0 would return the first of them.
  if (id == 0) return nullptr;
  for (ToolbarButton& b : toolbar_buttons())
    if (b.id == id) return &b;
  return nullptr;
}

// Only 1 enables; any other value, 2 or -1 included, disables. This differs from set_checked,
// where any nonzero value counts.
void set_toolbar_button_enabled(int id, int on) {
  ToolbarButton* b = toolbar_button(id);
  if (!b || b->enabled == (on == 1)) return;
  b->enabled = on == 1;
  changed();
}

// The argument does not reach every button: cut, copy and 1044 depend on a mark being set, and
// paste on text in the clipboard, whatever is passed. For 1022 only the pressed state is renewed.
// Ids in the range that have no button are passed over by the setter.
void set_toolbar_buttons_enabled(int on) {
  const bool marked = no_mark_set() == 0;
  for (int id = 1001; id <= 1047; ++id) {
    if (id == 1005 || id == 1006 || id == 1007) continue;
    if (id == 1022) {
      // Pressed while the current document is being proofread.
      set_checked(1022, is_proofing_document());
      continue;
    }
    if (id == 1044) {
      set_toolbar_button_enabled(id, marked ? 1 : 0);
      continue;
    }
    set_toolbar_button_enabled(id, on);
  }
  set_toolbar_button_enabled(1005, marked ? 1 : 0);
  set_toolbar_button_enabled(1006, marked ? 1 : 0);
  set_toolbar_button_enabled(1007, clipboard_has_text() ? 1 : 0);
  for (int n = 0; n < USER_BUTTONS; ++n) set_toolbar_button_enabled(FIRST_USER_BUTTON + n, on);
}

void update_toolbar_state(int mode) {
  // The pressed buttons follow form mode, vertical typing, recording and
  // the work-view panel.
  if (current_document) {
    // Without a current document, 1013 and 1015 keep the pressed state they had.
    set_checked(1013, (current_document->flags & DOC_FORM_MODE) ? 1 : 0);
    set_checked(1015, vertical_typing_active() ? 1 : 0);
  }
  set_checked(1016, system_flag("InRecord") ? 1 : 0);
  set_checked(1018, system_flag("WorkView") ? 1 : 0);
  if (mode == 0) {
    set_toolbar_buttons_enabled(0);
  } else if (mode == -1) {
    // One of these four conditions is enough to turn the buttons off.
    const bool off = is_popup_open() || is_playback_active() || draw_mode_active || in_key_read != 0;
    set_toolbar_buttons_enabled(off ? 0 : 1);
  } else {
    set_toolbar_buttons_enabled(1);
  }
}

void check_toolbar_table_button(int on) { set_checked(1013, on); }
void check_toolbar_vhtype_button(int on) { set_checked(1015, on); }
void check_toolbar_record_button(int on) { set_checked(1016, on); }
void check_toolbar_dir_button(int on) { set_checked(1018, on); }

// A user hint is returned as it stands, neither converted nor cut; the built-in texts are
// converted to Big5 before the limit is applied, so the limit counts Big5 bytes.
std::string toolbar_tooltip_text(int id) {
  if (id >= FIRST_USER_BUTTON && id < FIRST_USER_BUTTON + USER_BUTTONS) {
    const std::string& hint = editor_options.user_hints[id - FIRST_USER_BUTTON];
    if (!hint.empty()) return hint;
    // Numbered from 1 for the user: id 1032 without a hint gives number 3.
    return platform::utf8_to_big5("自定工具 " + std::to_string(id - FIRST_USER_BUTTON + 1));
  }
  const auto it = tooltip_sources().find(id);
  if (it == tooltip_sources().end()) return {};
  std::string text = platform::utf8_to_big5(it->second);
  if (text.size() > TOOLTIP_LIMIT) text.resize(TOOLTIP_LIMIT);
  const std::size_t newline = text.find('\n');
  if (newline != std::string::npos) text.resize(newline);
  return text;
}

void toolbar_user_button(int n) {
  if (n < 0 || n >= USER_BUTTONS) return;
  // While recording, the button only beeps and its key is not dispatched.
  if (system_flag("InRecord")) {
    cmd_beep(nullptr, -1);
    return;
  }
  // Button n = 2 becomes key 0xFEA2, that is "icon3"; current_key is set before the dispatch so
  // that both agree.
  current_key = USER_KEY_BASE + n;
  dispatch_key(USER_KEY_BASE + n);
}

void toolbar_dir_button() { run_and_report("[icon_dir]"); }

void toolbar_calculator() { start_calculator(); }

void toolbar_split_window() {
  cmd_split_screen(nullptr, -1);
  refresh_screen();
}

void toolbar_margins_toggle() { run_and_report(margin_state.on ? "[set margins off]" : "[set margins on]"); }

namespace {

int run_toolbar_command(int id) {
  // Pop-up ids lie above the bar ids, so they must be tested first, or the bar branch would take
  // them. With pop-ups starting at 3024, id 3026 runs item 2.
  if (id >= FIRST_POPUP_ID) {
    run_popup_menu_item(id - FIRST_POPUP_ID);
    return 1;
  }
  if (id >= FIRST_BAR_ID) {
    run_menu_bar_item(id - FIRST_BAR_ID);
    return 1;
  }
  if (id >= 1001 && id <= 1048 && editor_options.sound) {
    // Errors of the button's macro are reported as a menu command's are.
    command_from_menu = true;
    command_from_keyboard = false;
  }
  // These actions return before the state update at the end, which only the macros below reach.
  switch (id) {
    case 1014: toolbar_margins_toggle(); return 1;
    case 1018: toolbar_dir_button(); return 1;
    case 1019: toolbar_calculator(); return 1;
    case 1020: toolbar_split_window(); return 1;
    default: break;
  }
  if (id >= FIRST_USER_BUTTON && id < FIRST_USER_BUTTON + USER_BUTTONS) {
    toolbar_user_button(id - FIRST_USER_BUTTON);
    return 1;
  }
  const auto it = button_macros().find(id);
  // An id can have a tooltip and still no macro, as 1024 has; it is returned as not handled.
  if (it == button_macros().end()) return 0;
  error_number = 0;
  run_macro(it->second);
  report_pending_error();
  // The macro may have changed the mark, the clipboard or a mode, on which the buttons depend.
  update_toolbar_state(-1);
  current_key = 1;
  return 1;
}

}  // namespace

int on_toolbar_command(int id, int) {
  raise_undo_boundary();  // a menu item or button is one unit for [undo], as a key is
  // Taken before the command runs, so that the check afterwards covers the edits it made.
  const EditWatch watch = watch_edits();
  const int handled = run_toolbar_command(id);
  // A macro's own errors were already reported inside run_toolbar_command, so a refusal found now
  // needs a report of its own.
  if (refuse_protected_edits(watch)) report_pending_error();
  return handled;
}

void on_frame_button_click(int button) {
  static const char* const macros[] = {"[quit][filemsg]", "[e][filemsg]", "[mdir]", "[prev file][filemsg]"};
  if (button < 0 || button > 3) return;
  raise_undo_boundary();
  const EditWatch watch = watch_edits();
  error_number = 0;
  run_macro(macros[button]);
  // Comes before the report, so that a single report serves both the macro and a refusal.
  refuse_protected_edits(watch);
  report_pending_error();
  refresh_screen();
}

void reset_toolbar() {
  // The flags are written directly, so the menu host is not told here; buttons that depend on a
  // mark or the clipboard stay enabled until the next state update.
  for (ToolbarButton& b : toolbar_buttons()) {
    b.enabled = true;
    b.checked = false;
  }
  draw_mode_toolbar_hook = [](int on) { set_toolbar_buttons_enabled(on); };
}
