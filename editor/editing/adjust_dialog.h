#pragma once
// The dialog of [setadjust] ("QX_ADJUSTCHAR") as a model: the adjust
// character and up to five stops (1-based) shown in its fields, the switch
// that turns the stops on and off at once, and what OK stores.
#include <string>

struct AdjustDialogFields {
  std::string text;        // control 1146: the adjust character (Big5)
  std::string stops[5];    // controls 1161..1165: 1-based columns, empty for none
  bool on = true;          // control 1166; the stop fields are disabled while off
};

// The fields as the dialog opens them.
AdjustDialogFields adjust_dialog_fields();
// Control 1166: switches the stops on or off at once (a Cancel keeps it).
void toggle_adjust_stops(AdjustDialogFields& fields);
// OK: with the stops on, the text (at most 18 bytes) and the stops read in
// order up to the first empty field; a value outside 1..4091 gives a stop
// that never applies.
void apply_adjust_dialog(const AdjustDialogFields& fields);

// The front end shows the dialog: true for OK. Without one, [setadjust]
// changes nothing.
extern bool (*adjust_dialog_hook)(AdjustDialogFields& fields);
int cmd_setadjust(const char* text, int length);
