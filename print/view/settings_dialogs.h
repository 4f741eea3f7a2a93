#pragma once
// The settings a user changes by hand: the font map, the default control
// codes and the setup chooser the preview offers.
#include <QDialog>

#include <functional>
#include <string>

#include "font_table.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace prentis {

// The font map: a letter A..Z, then its Chinese face, its vertical face, or
// (with or without a letter) the English face. Each change lands in the
// table at once, so Cancel keeps what was already changed.
class FontMapDialog : public QDialog {
  Q_OBJECT
 public:
  FontMapDialog(FontTable& table, bool english, QWidget* parent = nullptr);
  // Asks for a font starting from the record; false when cancelled. A font
  // dialog unless replaced.
  std::function<bool(LogFont&)> choose_font;

  QComboBox* letters;
  QPushButton* chinese;
  QPushButton* vertical;
  QPushButton* alphanumeric;

 private:
  void edit(LogFont& record);
  FontTable& table_;
};

// Maps a record to a Qt font and back (face in Big5 in the record).
bool choose_font_with_dialog(LogFont& record, QWidget* parent);

// The default control codes put in front of every document.
class DefaultCodesDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxCodes = 99;
  DefaultCodesDialog(const std::string& codes, QWidget* parent = nullptr);
  // The edited codes in Big5.
  std::string codes() const;
  QLineEdit* edit;
};

// "設定": which setting to change; 0 font map, 1 default codes, 2 printer.
class SetupChooserDialog : public QDialog {
  Q_OBJECT
 public:
  SetupChooserDialog(bool english, QWidget* parent = nullptr);
  int choice() const;
  QRadioButton* items[3];
};

}  // namespace prentis
