#include "editor/qt/qt_keys.h"

#include <QKeyEvent>
#include <cctype>

#include "platform/codec.h"

namespace {

constexpr unsigned XKB_OFFSET = 8;

struct KeyRow {
  int qt_key;
  unsigned evdev;
};

// The US layout: each Qt key (shifted symbols too) to its physical key.
const KeyRow key_rows[] = {
    {Qt::Key_Escape, 1},      {Qt::Key_1, 2},           {Qt::Key_Exclam, 2},      {Qt::Key_2, 3},
    {Qt::Key_At, 3},          {Qt::Key_3, 4},           {Qt::Key_NumberSign, 4},  {Qt::Key_4, 5},
    {Qt::Key_Dollar, 5},      {Qt::Key_5, 6},           {Qt::Key_Percent, 6},     {Qt::Key_6, 7},
    {Qt::Key_AsciiCircum, 7}, {Qt::Key_7, 8},           {Qt::Key_Ampersand, 8},   {Qt::Key_8, 9},
    {Qt::Key_Asterisk, 9},    {Qt::Key_9, 10},          {Qt::Key_ParenLeft, 10},  {Qt::Key_0, 11},
    {Qt::Key_ParenRight, 11}, {Qt::Key_Minus, 12},      {Qt::Key_Underscore, 12}, {Qt::Key_Equal, 13},
    {Qt::Key_Plus, 13},       {Qt::Key_Backspace, 14},  {Qt::Key_Tab, 15},        {Qt::Key_Backtab, 15},
    {Qt::Key_Q, 16},          {Qt::Key_W, 17},          {Qt::Key_E, 18},          {Qt::Key_R, 19},
    {Qt::Key_T, 20},          {Qt::Key_Y, 21},          {Qt::Key_U, 22},          {Qt::Key_I, 23},
    {Qt::Key_O, 24},          {Qt::Key_P, 25},          {Qt::Key_BracketLeft, 26}, {Qt::Key_BraceLeft, 26},
    {Qt::Key_BracketRight, 27}, {Qt::Key_BraceRight, 27}, {Qt::Key_Return, 28},   {Qt::Key_Control, 29},
    {Qt::Key_A, 30},          {Qt::Key_S, 31},          {Qt::Key_D, 32},          {Qt::Key_F, 33},
    {Qt::Key_G, 34},          {Qt::Key_H, 35},          {Qt::Key_J, 36},          {Qt::Key_K, 37},
    {Qt::Key_L, 38},          {Qt::Key_Semicolon, 39},  {Qt::Key_Colon, 39},      {Qt::Key_Apostrophe, 40},
    {Qt::Key_QuoteDbl, 40},   {Qt::Key_QuoteLeft, 41},  {Qt::Key_AsciiTilde, 41}, {Qt::Key_Shift, 42},
    {Qt::Key_Backslash, 43},  {Qt::Key_Bar, 43},        {Qt::Key_Z, 44},          {Qt::Key_X, 45},
    {Qt::Key_C, 46},          {Qt::Key_V, 47},          {Qt::Key_B, 48},          {Qt::Key_N, 49},
    {Qt::Key_M, 50},          {Qt::Key_Comma, 51},      {Qt::Key_Less, 51},       {Qt::Key_Period, 52},
    {Qt::Key_Greater, 52},    {Qt::Key_Slash, 53},      {Qt::Key_Question, 53},   {Qt::Key_Alt, 56},
    {Qt::Key_Space, 57},      {Qt::Key_CapsLock, 58},   {Qt::Key_F1, 59},         {Qt::Key_F2, 60},
    {Qt::Key_F3, 61},         {Qt::Key_F4, 62},         {Qt::Key_F5, 63},         {Qt::Key_F6, 64},
    {Qt::Key_F7, 65},         {Qt::Key_F8, 66},         {Qt::Key_F9, 67},         {Qt::Key_F10, 68},
    {Qt::Key_NumLock, 69},    {Qt::Key_ScrollLock, 70}, {Qt::Key_F11, 87},        {Qt::Key_F12, 88},
    {Qt::Key_Enter, 96},      {Qt::Key_Home, 102},      {Qt::Key_Up, 103},        {Qt::Key_PageUp, 104},
    {Qt::Key_Left, 105},      {Qt::Key_Right, 106},     {Qt::Key_End, 107},       {Qt::Key_Down, 108},
    {Qt::Key_PageDown, 109},  {Qt::Key_Insert, 110},    {Qt::Key_Delete, 111},    {Qt::Key_Pause, 119},
    {Qt::Key_Meta, 125},      {Qt::Key_Menu, 127},
};

bool is_down(int vk) { return (keyboard_state[vk] & 0x80) != 0; }

// The characters Ctrl turns into control characters on an unshifted key.
bool is_control_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '[' || c == '\\' || c == ']'; }

void release(int common, int left, int right) {
  set_key_down(common, false);
  set_key_down(left, false);
  set_key_down(right, false);
}

}  // namespace

unsigned xkb_code_of_qt_key(int qt_key) {
  for (const KeyRow& r : key_rows)
    if (r.qt_key == qt_key) return r.evdev + XKB_OFFSET;
  return 0;
}

void sync_modifiers(unsigned qt_modifiers) {
  const struct { Qt::KeyboardModifier mod; int common, left, right; } rows[] = {
      {Qt::ShiftModifier, VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
      {Qt::ControlModifier, VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
      {Qt::AltModifier, VK_MENU, VK_LMENU, VK_RMENU}};
  for (const auto& r : rows) {
    const bool held = (qt_modifiers & r.mod) != 0;
    if (!held && is_down(r.common)) release(r.common, r.left, r.right);
    if (held && !is_down(r.common)) {
      set_key_down(r.common, true);
      set_key_down(r.left, true);
    }
  }
}

PlatformKeyEvent platform_key_event(const QKeyEvent& event, bool press) {
  PlatformKeyEvent k;
  k.press = press;
  k.xkb_keycode = event.nativeScanCode();
  // Qt gives Ctrl+letter as the control character; the keyboard layer
  // wants the same, and characters outside Big5 have no code here.
  const QString text = event.text();
  if (!text.isEmpty()) k.text = platform::utf8_to_big5(text.toStdString());
  // X11 gives Shift+Tab (ISO_Left_Tab) without the tab character that the
  // keyboard layer makes s-tab of.
  if (event.key() == Qt::Key_Backtab && k.text.empty()) k.text = "\t";
  // Ctrl+Backspace and Ctrl+Enter give the characters the key codes are
  // made from (DEL and line feed), whatever the platform reported.
  if (event.modifiers() & Qt::ControlModifier) {
    if (event.key() == Qt::Key_Backspace) k.text = "\x7f";
    else if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) k.text = "\n";
    // A platform that gives the letter itself with Ctrl (and without Alt,
    // which with Ctrl may be a layout's third level) means its control
    // character, as X11 gives it: Ctrl+A is c-a and Ctrl+\ c-backslash,
    // never an "a" or a "\".
    else if (!(event.modifiers() & Qt::AltModifier) && k.text.size() == 1 && is_control_letter(k.text[0]))
      k.text = std::string(1, static_cast<char>(k.text[0] & 0x1F));
  }
  if (k.xkb_keycode == 0 || k.xkb_keycode > 255) k.xkb_keycode = xkb_code_of_qt_key(event.key());
  return k;
}
