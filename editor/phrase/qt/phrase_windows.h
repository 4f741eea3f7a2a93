#pragma once
// The windows of phrase input: the key box QX_PHRASE, the choice list
// QX_PHRASE_SELECT and the settings QX_PHRASE_SETUP.
#include <QDialog>
#include <string>
#include <vector>

#include "editor/phrase/phrase.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;

class PhraseKeyDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int EDIT_ID = 1146;
  PhraseKeyDialog(const std::string& initial, bool end_on_blank, QWidget* parent = nullptr);
  // 0 a key entered, 1 the settings, -1 cancelled.
  int result_code() const { return code_; }
  std::string key() const { return key_; }
  QLineEdit* edit() const { return edit_; }

 private:
  void finish(int code, const QString& text);
  QLineEdit* edit_;
  int code_ = -1;
  std::string key_;
};

class PhraseSelectDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int LIST_ID = 1156;
  explicit PhraseSelectDialog(const std::vector<std::string>& items, QWidget* parent = nullptr);
  int chosen() const { return chosen_; }
  QListWidget* list() const { return list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void choose(int row);
  QListWidget* list_;
  int chosen_ = -1;
};

class PhraseSetupDialog : public QDialog {
  Q_OBJECT
 public:
  explicit PhraseSetupDialog(const PhraseSettings& settings, QWidget* parent = nullptr);
  // 1 OK, 3 edit, 4 import, -1 cancelled.
  int result_code() const { return code_; }
  PhraseSettings settings() const;
  QButtonGroup* numbers() const { return num_; }

 private:
  QButtonGroup* num_;
  QButtonGroup* date_;
  QButtonGroup* time_;
  QCheckBox* match_case_;
  QCheckBox* end_on_blank_;
  QCheckBox* multi_;
  int code_ = -1;
};

// Installs the three windows for phrase input.
void install_phrase_windows();
