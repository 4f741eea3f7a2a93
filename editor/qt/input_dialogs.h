#pragma once
// Two small modal dialogs: the input-method chooser of [selectimm]
// ("輸入法", QX_CHANGEIMM) and the adjust-character settings of
// [setadjust] (QX_ADJUSTCHAR).
#include <string>
#include <vector>

struct AdjustDialogFields;
class QWidget;

// The entry chosen with OK (or a double click), -1 for Cancel.
int show_select_imm_dialog(const std::vector<std::string>& entries, int selected);
// True for OK; the switch of the stops takes effect at once.
bool show_adjust_dialog(AdjustDialogFields& fields);
// The parent the dialogs open over.
void set_input_dialog_parent(QWidget* parent);
