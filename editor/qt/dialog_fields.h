#pragma once
// The fields the search and the replace dialog share: the anchor row, the
// option letters with their boxes, and the "確定"/"取消" row, plus how a
// box click or an anchor choice shows in them. Each dialog names its own
// widgets and keeps its own history; these only build and update the fields.
#include <QString>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QObject;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace dialog_fields {

QString from_big5(const std::string& text);
std::string to_big5(const QString& text);

// An editable text box with its history list, named id.
QComboBox* text_combo(const char* id);
// The five anchor choices in a row, named first_id on; a click calls choose(i).
void add_anchor_row(QVBoxLayout* layout, QRadioButton* (&anchors)[5], int first_id, QObject* context,
                    const std::function<void(int)>& choose);
// The labelled option-letter field.
QLineEdit* add_letters_row(QVBoxLayout* layout, const char* label, const char* label_id, const char* edit_id,
                           int max_length);
// n option boxes two to a row, named first_id on; a click calls flip(i).
void add_option_boxes(QVBoxLayout* layout, QCheckBox** boxes, const char* const* names, int n, int first_id,
                      QObject* context, const std::function<void(int)>& flip);
// The "確定" (1146) and "取消" (2) row; Enter presses either only while it has
// the focus (the dialog gives Enter elsewhere its own meaning).
QPushButton* add_ok_cancel_row(QVBoxLayout* layout, QPushButton** cancel);

// Checks box i when letters hold box_letters[i] in either case.
void check_option_boxes(QCheckBox* const* boxes, const char* box_letters, const QString& letters);
// An anchor choice: the empty-line choice (4) clears and disables the text;
// any other enables it and gives it the focus.
void show_anchor_choice(QRadioButton* anchor, QComboBox* text, int choice, bool& filling);
// The anchor choice checked in the row, or choice when none is.
int checked_anchor(QRadioButton* (&anchors)[5], int choice);
// A box has flipped to on/off: its letter joins (room permitting) or leaves
// the letters, and the letter field shows them with the focus at the end.
void flip_option_letter(std::string& letters, char upper, bool on, int limit, QLineEdit* field);
// The typed letters less those not known, shown back when that drops any.
void show_kept_letters(QLineEdit* field, const QString& typed, const std::string& kept);

}  // namespace dialog_fields
