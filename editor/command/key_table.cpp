#include "editor/document/marks.h"
#include "editor/command/key_table.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "editor/command/command_table.h"
#include "editor/command/xdef_table.h"
#include "editor/command/entry_fields.h"
#include "editor/core/errors.h"
#include "editor/command/input_state.h"
#include "editor/command/timer_macros.h"
#include "editor/command/interpreter.h"
#include "editor/command/protected_edits.h"
#include "editor/core/host.h"
#include "editor/core/messages.h"
#include "editor/document/document_ring.h"
#include "editor/document/typing_basics.h"
#include "editor/document/undo_journal.h"

int key_beep_count = 0;
bool literal_next = false;
bool big5_trail_pending = false;
int key_nesting = 0;

namespace {

constexpr int MAX_KEY_NESTING = 10;

// The key the last failing [key] named: it has no macro.
std::string key_without_macro;

struct Row {
  std::uint32_t code;
  const char* name;
  const char* macro = nullptr;  // default binding, or null
};

// Every key the editor names, in the order the key listing shows them (a
// code that two rows share is named by the first); KeyDefinition keeps
// pointers to these names and bindings.
constexpr Row kRows[] = {
    // Keypad, Num Lock off, and the keypad operators.
    {0x4800, "p-up"}, {0x5000, "p-down"}, {0x4B00, "p-left"}, {0x4D00, "p-right"}, {0x4900, "p-pgup"},
    {0x5100, "p-pgdn"}, {0x4700, "p-home"}, {0x4F00, "p-end"}, {0x5200, "p-ins"}, {0x5300, "p-del"},
    {0x4C00, "pad5"}, {0xE02F, "p-slash"}, {0x372A, "p-star"}, {0x4A2D, "p-minus"}, {0x4E2B, "p-plus"},
    {0xE00D, "p-enter"},
    // The grey cursor block and the editing keys.
    {0x4810, "up", "[up]"}, {0x5010, "down", "[down]"}, {0x4B10, "left", "[left]"},
    {0x4D10, "right", "[right]"}, {0x4910, "pgup", "[page up]"}, {0x5110, "pgdn", "[page down]"},
    {0x4710, "home", "[begin line]"}, {0x4F10, "end", "[end line]"}, {0x5210, "ins", "[insert toggle]"},
    {0x5310, "del", "[delete char]"}, {0x0E08, "backspace", "[rubout]"}, {0x011B, "esc", "[command toggle]"},
    {0x1C0D, "enter", "[if %InCommand][execute][else][split][end]"}, {0x0F09, "tab", "[tab]"},
    {0x0F00, "s-tab", "[backtab]"}, {0x9400, "c-tab"}, {0xA500, "a-tab"},
    // Ctrl with the grey block and the editing keys.
    {0x4811, "c-up"}, {0x5011, "c-down"}, {0x4B11, "c-left"}, {0x4D11, "c-right"}, {0x4911, "c-pgup"},
    {0x5111, "c-pgdn"}, {0x4711, "c-home", "[top]"}, {0x4F11, "c-end", "[bottom]"}, {0x5211, "c-ins"},
    {0x5311, "c-del"}, {0x0E7F, "c-backspace", "[delete line]"}, {0x2B1C, "c-backslash"}, {0x1C0A, "c-enter"},
    {0x7200, "c-ptrsc"}, {0x0CBD, "c-minus"}, {0x1B1D, "c-rbracket"}, {0x1A1B, "c-lbracket"},
    // Printable characters type themselves.
    {0x0031, "1", "'1'"}, {0x0032, "2", "'2'"}, {0x0033, "3", "'3'"}, {0x0034, "4", "'4'"},
    {0x0035, "5", "'5'"}, {0x0036, "6", "'6'"}, {0x0037, "7", "'7'"}, {0x0038, "8", "'8'"},
    {0x0039, "9", "'9'"}, {0x0030, "0", "'0'"}, {0x0061, "a", "'a'"}, {0x0062, "b", "'b'"},
    {0x0063, "c", "'c'"}, {0x0064, "d", "'d'"}, {0x0065, "e", "'e'"}, {0x0066, "f", "'f'"},
    {0x0067, "g", "'g'"}, {0x0068, "h", "'h'"}, {0x0069, "i", "'i'"}, {0x006A, "j", "'j'"},
    {0x006B, "k", "'k'"}, {0x006C, "l", "'l'"}, {0x006D, "m", "'m'"}, {0x006E, "n", "'n'"},
    {0x006F, "o", "'o'"}, {0x0070, "p", "'p'"}, {0x0071, "q", "'q'"}, {0x0072, "r", "'r'"},
    {0x0073, "s", "'s'"}, {0x0074, "t", "'t'"}, {0x0075, "u", "'u'"}, {0x0076, "v", "'v'"},
    {0x0077, "w", "'w'"}, {0x0078, "x", "'x'"}, {0x0079, "y", "'y'"}, {0x007A, "z", "'z'"},
    {0x0041, "s-a", "'A'"}, {0x0042, "s-b", "'B'"}, {0x0043, "s-c", "'C'"}, {0x0044, "s-d", "'D'"},
    {0x0045, "s-e", "'E'"}, {0x0046, "s-f", "'F'"}, {0x0047, "s-g", "'G'"}, {0x0048, "s-h", "'H'"},
    {0x0049, "s-i", "'I'"}, {0x004A, "s-j", "'J'"}, {0x004B, "s-k", "'K'"}, {0x004C, "s-l", "'L'"},
    {0x004D, "s-m", "'M'"}, {0x004E, "s-n", "'N'"}, {0x004F, "s-o", "'O'"}, {0x0050, "s-p", "'P'"},
    {0x0051, "s-q", "'Q'"}, {0x0052, "s-r", "'R'"}, {0x0053, "s-s", "'S'"}, {0x0054, "s-t", "'T'"},
    {0x0055, "s-u", "'U'"}, {0x0056, "s-v", "'V'"}, {0x0057, "s-w", "'W'"}, {0x0058, "s-x", "'X'"},
    {0x0059, "s-y", "'Y'"}, {0x005A, "s-z", "'Z'"}, {0x002D, "minus", "'-'"}, {0x003D, "equals", "'='"},
    {0x005B, "lbracket", "'['"}, {0x005D, "rbracket", "']'"}, {0x003B, "semi", "';'"},
    {0x0027, "quote", "\"'\""}, {0x0060, "backquote", "'`'"}, {0x002C, "comma", "','"},
    {0x002E, "period", "'.'"}, {0x002F, "slash", "'/'"}, {0x005C, "backslash", "'\\'"},
    {0x0020, "space", "' '"}, {0x005F, "s-minus", "'_'"}, {0x002B, "s-equals", "'+'"},
    {0x007B, "s-lbracket", "'{'"}, {0x007D, "s-rbracket", "'}'"}, {0x003A, "s-semi", "':'"},
    {0x0022, "s-quote", "'\"'"}, {0x007E, "s-backquote", "'~'"}, {0x003C, "s-comma", "'<'"},
    {0x003E, "s-period", "'>'"}, {0x003F, "s-slash", "'?'"}, {0x007C, "s-backslash", "'|'"},
    {0x0029, "s-0", "')'"}, {0x0021, "s-1", "'!'"}, {0x0040, "s-2", "'@'"}, {0x0023, "s-3", "'#'"},
    {0x0024, "s-4", "'$'"}, {0x0025, "s-5", "'%'"}, {0x005E, "s-6", "'^'"}, {0x0026, "s-7", "'&'"},
    {0x002A, "s-8", "'*'"}, {0x0028, "s-9", "'('"},
    // Function keys.
    {0x3B00, "f1"}, {0x3C00, "f2", "[save]"}, {0x3D00, "f3", "[file]"}, {0x3E00, "f4", "[q]"}, {0x3F00, "f5"},
    {0x4000, "f6"}, {0x4100, "f7"}, {0x4200, "f8"}, {0x4300, "f9"}, {0x4400, "f10", "[edit]"},
    {0x8500, "f11"}, {0x8600, "f12"},
    // Alt and Ctrl letters. Ctrl letters carry the letter's scan code.
    {0x1D01, "a-a"}, {0x1D02, "a-b", "[mark block]"}, {0x1D03, "a-c", "[copy mark]"},
    {0x1D04, "a-d", "[delete mark]"}, {0x1D05, "a-e", "[mark eol]"}, {0x1D06, "a-f"}, {0x1D07, "a-g"},
    {0x1D08, "a-h"}, {0x1D09, "a-i"}, {0x1D0A, "a-j"}, {0x1D0B, "a-k"}, {0x1D0C, "a-l"},
    {0x1D0D, "a-m", "[move mark]"}, {0x1D0E, "a-n"}, {0x1D0F, "a-o", "[overlay block]"}, {0x1D10, "a-p"},
    {0x1D11, "a-q"}, {0x1D12, "a-r"}, {0x1D13, "a-s"}, {0x1D14, "a-t"}, {0x1D15, "a-u"}, {0x1D16, "a-v"},
    {0x1D17, "a-w"}, {0x1D18, "a-x"}, {0x1D19, "a-y"}, {0x1D1A, "a-z"}, {0x1E01, "c-a"}, {0x3002, "c-b"},
    {0x2E03, "c-c"}, {0x2004, "c-d"}, {0x1205, "c-e"}, {0x2106, "c-f"}, {0x2207, "c-g"}, {0x2308, "c-h"},
    {0x1709, "c-i"}, {0x240A, "c-j"}, {0x250B, "c-k"}, {0x260C, "c-l"}, {0x320D, "c-m"}, {0x310E, "c-n"},
    {0x180F, "c-o"}, {0x1910, "c-p"}, {0x1011, "c-q"}, {0x1312, "c-r"}, {0x1F13, "c-s"}, {0x1414, "c-t"},
    {0x1615, "c-u"}, {0x2F16, "c-v"}, {0x1117, "c-w"}, {0x2D18, "c-x"}, {0x1519, "c-y"}, {0x2C1A, "c-z"},
    // Shift, Alt and Ctrl function keys.
    {0x5400, "s-f1"}, {0x5500, "s-f2"}, {0x5600, "s-f3"}, {0x5700, "s-f4"}, {0x5800, "s-f5"},
    {0x5900, "s-f6"}, {0x5A00, "s-f7"}, {0x5B00, "s-f8"}, {0x5C00, "s-f9"}, {0x5D00, "s-f10"},
    {0x8700, "s-f11"}, {0x8800, "s-f12"}, {0x6800, "a-f1"}, {0x6900, "a-f2"}, {0x6A00, "a-f3"},
    {0x6B00, "a-f4"}, {0x6C00, "a-f5"}, {0x6D00, "a-f6"}, {0x6E00, "a-f7"}, {0x6F00, "a-f8"},
    {0x7000, "a-f9"}, {0x7100, "a-f10"}, {0x8B00, "a-f11"}, {0x8C00, "a-f12"}, {0x5E00, "c-f1"},
    {0x5F00, "c-f2"}, {0x6000, "c-f3"}, {0x6100, "c-f4"}, {0x6200, "c-f5"}, {0x6300, "c-f6"},
    {0x6400, "c-f7"}, {0x6500, "c-f8"}, {0x6600, "c-f9"}, {0x6700, "c-f10"}, {0x8900, "c-f11"},
    {0x8A00, "c-f12"},
    // Alt with digits, the grey block and the keypad; Ctrl with the keypad.
    {0x7900, "a-1"}, {0x7A00, "a-2"}, {0x7B00, "a-3"}, {0x7C00, "a-4"}, {0x7D00, "a-5"}, {0x7E00, "a-6"},
    {0x7F00, "a-7"}, {0x8000, "a-8"}, {0x8100, "a-9"}, {0x7800, "a-0"}, {0x8200, "a-minus"},
    {0x8300, "a-equals"}, {0x4812, "a-up"}, {0x5012, "a-down"}, {0x4B12, "a-left"}, {0x4D12, "a-right"},
    {0x4912, "a-pgup"}, {0x5112, "a-pgdn"}, {0x4712, "a-home"}, {0x4F12, "a-end"}, {0x5212, "a-ins"},
    {0x5312, "a-del"}, {0x4802, "cp-up"}, {0x5002, "cp-down"}, {0x4B02, "cp-left"}, {0x4D02, "cp-right"},
    {0x4902, "cp-pgup"}, {0x5102, "cp-pgdn"}, {0x4702, "cp-home"}, {0x4F02, "cp-end"}, {0x5202, "cp-ins"},
    {0x5302, "cp-del"}, {0x4C02, "c-pad5"},
    // Shift with the keypad types its digits.
    {0x4801, "sp-up", "'8'"}, {0x5001, "sp-down", "'2'"}, {0x4B01, "sp-left", "'4'"},
    {0x4D01, "sp-right", "'6'"}, {0x4901, "sp-pgup", "'9'"}, {0x5101, "sp-pgdn", "'3'"},
    {0x4701, "sp-home", "'7'"}, {0x4F01, "sp-end", "'1'"}, {0x5201, "sp-ins", "'0'"},
    {0x5301, "sp-del", "'.'"}, {0x4C01, "s-pad5", "'5'"},
    // Ctrl and Alt keypad operators.
    {0x9500, "cp-slash"}, {0x9600, "cp-star"}, {0x8E00, "cp-minus"}, {0x9000, "cp-plus"},
    {0xE00A, "cp-enter"}, {0xA400, "ap-slash"}, {0x3700, "ap-star"}, {0x4A00, "ap-minus"},
    {0x4E00, "ap-plus"}, {0xA600, "ap-enter"},
    // Alt and Ctrl with the other keys.
    {0x2900, "a-backquote"}, {0x1A00, "a-lbracket"}, {0x1B00, "a-rbracket"}, {0x2700, "a-semi"},
    {0x2800, "a-quote"}, {0x3300, "a-comma"}, {0x3400, "a-period"}, {0x3500, "a-slash"},
    {0x2B00, "a-backslash"}, {0x0100, "a-esc"}, {0x1C00, "a-enter"}, {0x0E00, "a-backspace"},
    {0x3901, "a-space"}, {0x3900, "c-space"}, {0x7901, "c-1"}, {0x7A01, "c-2"}, {0x7B01, "c-3"},
    {0x7C01, "c-4"}, {0x7D01, "c-5"}, {0x7E01, "c-6"}, {0x7F01, "c-7"}, {0x8001, "c-8"}, {0x8101, "c-9"},
    {0x7801, "c-0"}, {0xFD0D, "c-equal"}, {0xFD27, "c-semi"}, {0xFD28, "c-quote"}, {0xFD29, "c-backquote"},
    {0xFD33, "c-comma"}, {0xFD34, "c-period"}, {0xFD35, "c-slash"},
    // Lock keys, and modifier keys pressed twice.
    {0xFD1D, "pause"}, {0xFD3A, "capslock"}, {0xFD45, "numlock"}, {0xFD46, "scrolllock"}, {0xFD36, "ctrl-2"},
    {0xFD37, "ctrl-l2"}, {0xFD38, "ctrl-r2"}, {0xFD39, "shift-2"}, {0xFD40, "shift-l2"}, {0xFD41, "shift-r2"},
    {0xFD42, "alt-2"}, {0xFD43, "alt-l2"}, {0xFD44, "alt-r2"},
    // Windows-key combinations: 0xFC00 | virtual key.
    {0xFC31, "w-1"}, {0xFC32, "w-2"}, {0xFC33, "w-3"}, {0xFC34, "w-4"}, {0xFC35, "w-5"}, {0xFC36, "w-6"},
    {0xFC37, "w-7"}, {0xFC38, "w-8"}, {0xFC39, "w-9"}, {0xFC30, "w-0"}, {0xFC41, "w-a"}, {0xFC42, "w-b"},
    {0xFC43, "w-c"}, {0xFC44, "w-d"}, {0xFC45, "w-e"}, {0xFC46, "w-f"}, {0xFC47, "w-g"}, {0xFC48, "w-h"},
    {0xFC49, "w-i"}, {0xFC4A, "w-j"}, {0xFC4B, "w-k"}, {0xFC4C, "w-l"}, {0xFC4D, "w-m"}, {0xFC4E, "w-n"},
    {0xFC4F, "w-o"}, {0xFC50, "w-p"}, {0xFC51, "w-q"}, {0xFC52, "w-r"}, {0xFC53, "w-s"}, {0xFC54, "w-t"},
    {0xFC55, "w-u"}, {0xFC56, "w-v"}, {0xFC57, "w-w"}, {0xFC58, "w-x"}, {0xFC59, "w-y"}, {0xFC5A, "w-z"},
    {0xFCBD, "w-minus"}, {0xFCBB, "w-equal"}, {0xFCC0, "w-backquote"}, {0xFCDB, "w-lbracket"},
    {0xFCDD, "w-rbracket"}, {0xFCBA, "w-semi"}, {0xFCDE, "w-quote"}, {0xFCBC, "w-comma"},
    {0xFCBE, "w-period"}, {0xFCBF, "w-slash"}, {0xFCDC, "w-backslash"}, {0xFC1B, "w-esc"},
    {0xFC0D, "w-enter"}, {0xFC08, "w-backspace"}, {0xFC20, "w-space"}, {0xFC09, "w-tab"}, {0xFC70, "w-f1"},
    {0xFC71, "w-f2"}, {0xFC72, "w-f3"}, {0xFC73, "w-f4"}, {0xFC74, "w-f5"}, {0xFC75, "w-f6"},
    {0xFC76, "w-f7"}, {0xFC77, "w-f8"}, {0xFC78, "w-f9"}, {0xFC79, "w-f10"}, {0xFC7A, "w-f11"},
    {0xFC7B, "w-f12"}, {0xFC26, "w-up"}, {0xFC28, "w-down"}, {0xFC25, "w-left"}, {0xFC27, "w-right"},
    {0xFC21, "w-pgup"}, {0xFC22, "w-pgdn"}, {0xFC24, "w-home"}, {0xFC23, "w-end"}, {0xFC2D, "w-ins"},
    {0xFC2E, "w-del"}, {0xFC68, "wp-up"}, {0xFC62, "wp-down"}, {0xFC64, "wp-left"}, {0xFC66, "wp-right"},
    {0xFC69, "wp-pgup"}, {0xFC63, "wp-pgdn"}, {0xFC67, "wp-home"}, {0xFC61, "wp-end"}, {0xFC60, "wp-ins"},
    {0xFC6E, "wp-del"}, {0xFC65, "w-pad5"}, {0xFC6F, "wp-slash"}, {0xFC6A, "wp-star"}, {0xFC6D, "wp-minus"},
    {0xFC6B, "wp-plus"}, {0xFC6C, "wp-enter"},
    // The menu key.
    {0xFB00, "apps", "[key mouse-r]"},
    // Mouse buttons and the wheel, and the icons.
    {0xFE01, "mouse-lmr"}, {0xFE02, "mouse-lm"}, {0xFE03, "mouse-lr"}, {0xFE04, "mouse-mr"},
    {0xFE05, "mouse-l", "[goto mouse]"}, {0xFE06, "mouse-r"}, {0xFE07, "mouse-m"}, {0xFE08, "mouse-l2"},
    {0xFE09, "mouse-r2"}, {0xFE0A, "mouse-m2"}, {0xFE0B, "mouse-ld"}, {0xFE0C, "mouse-rd"},
    {0xFE0D, "mouse-md"}, {0xFE0E, "mouse-ldr", "[key mouse-ld]"}, {0xFE0F, "mouse-rdr", "[key mouse-rd]"},
    {0xFE10, "mouse-mdr", "[key mouse-md]"}, {0xFE11, "mouse-wd"}, {0xFE12, "mouse-wu"}, {0xFEA0, "icon1"},
    {0xFEA1, "icon2"}, {0xFEA2, "icon3"}, {0xFEA3, "icon4"}, {0xFEA4, "icon5"}, {0xFEA5, "icon6"},
    {0xFEA6, "icon7"}, {0xFEA7, "icon8"}, {0xFEA8, "icon9"}, {0xFEA9, "icon10"}, {0x0001, "null"},
};

std::vector<KeyDefinition>& table() {
  static std::vector<KeyDefinition> t = [] {
    std::vector<KeyDefinition> v;
    for (const Row& row : kRows) {
      KeyDefinition d;
      d.code = row.code;
      d.name = row.name;
      if (row.macro) {
        d.macro = row.macro;
        d.has_macro = true;
      }
      v.push_back(std::move(d));
    }
    return v;
  }();
  return t;
}

// a before b (<0), the same (0) or after (>0), in any case: key names are
// ASCII, and a byte outside it matches only itself. A plain loop, as each
// definition of a profile is looked up so.
int folded_compare(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  const char* p = a.data();
  const char* q = b.data();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(p[i]), y = static_cast<unsigned char>(q[i]);
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The rows sorted by name, any case: a profile binds its keys by name, and
// each of its definitions is looked up so (a scan of the whole table per
// definition was most of a start-up's profile load). Rows of one name keep
// table order, so the first is found.
struct NamedRow {
  std::string_view name;
  int row;
};

const std::vector<NamedRow>& rows_by_name() {
  static const std::vector<NamedRow> index = [] {
    std::vector<NamedRow> v;
    for (const Row& row : kRows) v.push_back({row.name, static_cast<int>(v.size())});
    std::stable_sort(v.begin(), v.end(),
                     [](const NamedRow& a, const NamedRow& b) { return folded_compare(a.name, b.name) < 0; });
    return v;
  }();
  return index;
}

void key_beep() {
  ++key_beep_count;
  if (!batch_mode) editor_host().play_sound("beep");
}

void show_undefined_key(const std::string& name) {
  set_error_detail(name);
  editor_host().message_box_ok(message_file_text(ERR_KEY_WITHOUT_MACRO), "");
}

// Types one byte of a plain code; returns true when the dispatch must wait
// for the second byte of a Big5 character.
bool type_plain_byte(int byte) {
  type_character(byte, 0);
  if (big5_trail_pending) {
    big5_trail_pending = false;
    return false;
  }
  if (byte & 0x80) {
    big5_trail_pending = true;
    return true;
  }
  return false;
}

void after_key() {
  end_key_marks();
  reset_entry_highlight();
  if (document_count == 0 || interpreter_flags.exiting) return;
  if (!is_playback_active() && keystrokes.repeat_count == 0) {
    if (error_number == 0 && pending_timer_error != 0) error_number = pending_timer_error;
    pending_timer_error = 0;
    report_pending_error();
    settle_message_line();
  }
}

}  // namespace

namespace {

// The rows bound through bind_key_row since the last reset. Any other
// write goes through key_table(), after which the reset looks at every row.
std::vector<int> bound_rows;
bool rows_handed_out = true;

void reset_row(std::size_t i) {
  const std::string_view binding = kRows[i].macro ? kRows[i].macro : "";
  KeyDefinition& d = table()[i];
  d.origin = 0;
  if (d.place.line != 0 || !d.place.path.empty()) d.place = {};
  d.has_macro = kRows[i].macro != nullptr;
  if (std::string_view(d.macro) != binding) d.macro.assign(binding);
}

}  // namespace

const KeyDefinition* key_rows() { return table().data(); }

KeyDefinition* key_table() {
  rows_handed_out = true;
  return table().data();
}
int key_table_size() { return static_cast<int>(table().size()); }

KeyDefinition& bind_key_row(int row) {
  bound_rows.push_back(row);
  return table()[static_cast<std::size_t>(row)];
}

void reset_key_table() {
  // Every start of the engine resets the table, most of whose rows are as
  // they started: only the rows bound since are looked at, unless the
  // table was handed out for writing.
  if (rows_handed_out) {
    for (std::size_t i = 0; i < table().size(); ++i) reset_row(i);
  } else {
    for (const int row : bound_rows) reset_row(static_cast<std::size_t>(row));
  }
  bound_rows.clear();
  rows_handed_out = false;
}

int find_key_row(std::string_view name) {
  const std::vector<NamedRow>& index = rows_by_name();
  const NamedRow* rows = index.data();
  std::size_t low = 0, high = index.size();  // the first row not before name is in [low, high]
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (folded_compare(rows[middle].name, name) < 0) low = middle + 1;
    else high = middle;
  }
  return low < index.size() && folded_compare(rows[low].name, name) == 0 ? rows[low].row : -1;
}

int find_key_code(std::string_view name) {
  const int row = find_key_row(name);
  return row < 0 ? -1 : static_cast<int>(table()[static_cast<std::size_t>(row)].code & 0xFFFF);
}

std::string key_name_of_code(int code) {
  // [check event] leaves the bare Esc byte for a key that was waiting.
  if ((code & 0xFFFF) == 27) code = 0x011B;
  for (const KeyDefinition& d : table())
    if ((d.code & 0xFFFF) == static_cast<std::uint32_t>(code & 0xFFFF)) return d.name;
  if (last_char_text[0] != 0) return std::string(last_char_text, last_char_text[1] ? 2 : 1);
  return "null";
}

int (*listing_key_hook)(int code) = nullptr;
int running_key_row = -1;

int dispatch_key(int code) {
  code &= 0xFFFF;
  if (code == 0) return 0;
  const bool saved_replace = replace_mode;
  // Each key is one unit for [undo]; the second byte of a Big5 character
  // ends the key that typed the first.
  static EditWatch watch;
  if (!big5_trail_pending) {
    raise_undo_boundary();
    watch = watch_edits();
  }
  command_from_keyboard = false;  // set again by an [execute] this key runs
  set_command_error(0, 0);
  begin_key_marks();
  bool undefined = false;
  std::string undefined_name;
  if (literal_next) {
    literal_next = false;
    if (code >= 32 && code <= 255) type_character(code, 0);
    else key_beep();
  } else if (big5_trail_pending) {
    if (type_plain_byte(code & 0xFF)) return 0;
  } else if (xdef_count == 0 && listing_key_hook && listing_key_hook(code)) {
    // The listing used the key (type-ahead, or the blank that enters it).
  } else {
    KeyDefinition* row = nullptr;
    for (KeyDefinition& d : table())
      if ((d.code & 0xFFFF) == static_cast<std::uint32_t>(code)) {
        row = &d;
        break;
      }
    if (xdef_count > 0) {
      // A key macro asked for one of a few keys: only those count now.
      const XdefEntry* entry = row ? find_xdef_key(row->name) : nullptr;
      if (!entry) {
        key_beep();
        return 0;
      }
      const std::string text = entry->text;
      const int before = xdef_count;
      free_xdef_keys(0, before);
      if (execute_macro_text(text.data(), static_cast<int>(text.size())) < 0 || error_number != 0)
        reset_interpreter_state();
      free_xdef_keys(1, before);
      after_key();
      return 0;
    }
    if (row && row->has_macro) {
      // Run a copy: the macro may redefine its own key or unload the file
      // its text came from.
      const std::string text = row->macro;
      const MacroPlace place = row->place;
      bool armed_now = false;
      // A key read inside this macro runs a key of its own meanwhile.
      const int outer_running_row = running_key_row;
      running_key_row = static_cast<int>(row - key_rows());
      for (;;) {
        const int r = execute_macro_text_at(text.data(), static_cast<int>(text.size()), place);
        if (r < 0 || error_number != 0) reset_interpreter_state();
        if (interpreter_flags.abort_macros) {
          reset_interpreter_state();
          interpreter_flags.abort_macros = false;
          break;
        }
        // The key that ran [repeat key] is not repeated itself: the next is.
        if (keystrokes.repeat_armed) {
          keystrokes.repeat_armed = false;
          armed_now = true;
          break;
        }
        if (keystrokes.playing && error_number == ERR_CANCELLED) error_number = 0;
        if (error_number == ERR_USER_BREAK) break;
        if ((keystrokes.playing || keystrokes.repeat_count != 0) && check_user_break()) {
          reset_interpreter_state();
          break;
        }
        if (keystrokes.playing || keystrokes.repeat_count == 0 || error_number != 0) break;
        if (keystrokes.repeat_count > 0) --keystrokes.repeat_count;
      }
      running_key_row = outer_running_row;
      if (!armed_now && (!keystrokes.playing || error_number != 0)) keystrokes.repeat_count = 0;
      // The key named is the one without a macro, which a [key] in this
      // key's macro asked for.
      if (error_number == ERR_KEY_WITHOUT_MACRO) {
        undefined = true;
        undefined_name = key_without_macro;
      }
    } else if (row) {
      undefined = true;
      undefined_name = row->name;
    } else if ((code > 255 && code <= 0xFF00) || code == 0xFFFF) {
      undefined = true;
    } else if (code >= 0xFF01 && code <= 0xFFFE) {
      type_character(code & 0xFF, 0);
    } else if (type_plain_byte(code)) {
      return 0;
    }
  }
  refuse_protected_edits(watch);
  if (undefined) {
    if (code == 0xFFFF) key_beep();
    else if (!undefined_name.empty()) show_undefined_key(undefined_name);
    error_number = 0;
    settle_message_line();
  } else {
    after_key();
  }
  if (replace_mode != saved_replace) editor_host().set_caret(-1, -1);
  return 0;
}

int cmd_key(const char* text, int length) {
  // The name follows the keyword and runs to the "]".
  std::string_view rest(text, static_cast<std::size_t>(length < 0 ? 0 : length));
  if (rest.size() >= 3) rest.remove_prefix(3);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  const auto close = rest.find(']');
  if (close != std::string_view::npos) rest = rest.substr(0, close);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  const int row = find_key_row(rest);
  int r = 0;
  if (row < 0) {
    const std::string name(rest);
    if (find_user_macro(command_hash(name.c_str()), name.c_str(), 0) == 0) {
      error_number = ERR_KEY_USER_MACRO;
    } else {
      raise_unknown_command("[key " + name + "]");
    }
    r = -1;
  } else if (key_nesting >= MAX_KEY_NESTING) {
    error_number = ERR_KEY_NESTING;
    r = -1;
  } else {
    const KeyDefinition& d = table()[static_cast<std::size_t>(row)];
    if (!d.has_macro) {
      key_without_macro = d.name;
      set_error_detail(key_without_macro);
      error_number = ERR_KEY_WITHOUT_MACRO;
      r = -1;
    } else {
      const std::string macro = d.macro;
      const MacroPlace place = d.place;
      ++key_nesting;
      r = execute_macro_text_at(macro.data(), static_cast<int>(macro.size()), place);
      --key_nesting;
      if (error_number != 0) r = -1;
    }
  }
  if (r < 0) key_nesting = 0;
  return r;
}

int cmd_escape(const char*, int) {
  literal_next = true;
  set_pending_message(MSG_ESCAPE_PENDING);
  return 0;
}

std::string key_definitions_listing() {
  std::string out;
  for (const KeyDefinition& d : table()) {
    out += "def ";
    out += d.name;
    out += '=';
    if (d.has_macro) out += d.macro;
    out += '\n';
  }
  return out;
}

void reset_key_dispatch() {
  keystrokes = KeystrokeState{};
  literal_next = false;
  big5_trail_pending = false;
  key_nesting = 0;
  key_beep_count = 0;
}
