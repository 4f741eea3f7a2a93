/*
 * Carries the adjust character and its stops between the editor's globals and the dialog's fields.
 * The sign of adjust_stop_count is the on/off switch and its size the number of stops, so
 * switching off forgets none of them. cmd_setadjust fills the fields, passes them to the hook and
 * stores them only when it returns true.
 */
#include "editor/editing/adjust_dialog.h"

#include <cstdlib>

#include "editor/document/adjust_hooks.h"

bool (*adjust_dialog_hook)(AdjustDialogFields& fields) = nullptr;

namespace {

constexpr std::size_t DIALOG_TEXT_LIMIT = 18;
constexpr int DIALOG_STOPS = 5;
constexpr int HIGHEST_STOP = 4091;

}  // namespace

AdjustDialogFields adjust_dialog_fields() {
  AdjustDialogFields f;
  f.text = adjust_char_text;
  f.on = adjust_stop_count >= 0;
  const int count = adjust_stop_count < 0 ? -adjust_stop_count : adjust_stop_count;
  // Stops are stored 0-based: a stored 9 shows as "10".
  for (int i = 0; i < count && i < DIALOG_STOPS; ++i) f.stops[i] = std::to_string(adjust_stops[i] + 1);
  return f;
}

void toggle_adjust_stops(AdjustDialogFields& fields) {
  adjust_stop_count = -adjust_stop_count;
  fields.on = !fields.on;
}

void apply_adjust_dialog(const AdjustDialogFields& fields) {
  if (!fields.on) return;
  std::string text = fields.text;
  if (text.size() > DIALOG_TEXT_LIMIT) {
    // Never half a Big5 character.
    std::size_t cut = 0;
    while (cut < text.size()) {
      const std::size_t step = static_cast<unsigned char>(text[cut]) >= 0x81 ? 2 : 1;
      // With 17 single bytes before a pair, 17 + 2 passes 18, so the cut stays at 17.
      if (cut + step > DIALOG_TEXT_LIMIT) break;
      cut += step;
    }
    text.resize(cut);
  }
  adjust_char_text = text;
  if (text.empty()) {
    for (int i = 0; i < DIALOG_STOPS; ++i) adjust_stops[i] = 0;
    return;
  }
  int count = 0;
  for (int i = 0; i < DIALOG_STOPS; ++i) {
    if (fields.stops[i].empty()) break;
    int value = std::atoi(fields.stops[i].c_str());
    if (value < 1 || value > HIGHEST_STOP) value = 0;
    // An out-of-range field such as "5000" is stored as -1 and still takes its place in the count.
    adjust_stops[count++] = value - 1;
  }
  adjust_stop_count = count;
}

int cmd_setadjust(const char*, int) {
  if (!adjust_dialog_hook) return 0;
  AdjustDialogFields fields = adjust_dialog_fields();
  if (adjust_dialog_hook(fields)) apply_adjust_dialog(fields);
  return 0;
}
