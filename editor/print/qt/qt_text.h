#pragma once
// Big5 text of the engine in the windows, and the selection rule of the
// print dialogs' lists.
#include <QComboBox>
#include <QString>
#include <string>
#include <vector>

#include "common/qt/big5_text.h"

inline void add_items(QComboBox* box, const std::vector<std::string>& items) {
  for (const std::string& i : items) box->addItem(from_big5(i));
}

// Selects the first entry that begins with the text (without regard to
// case); an editable box shows another text as it is.
inline void show_value(QComboBox* box, const std::string& text) {
  const QString t = from_big5(text);
  for (int i = 0; i < box->count(); ++i)
    if (box->itemText(i).startsWith(t, Qt::CaseInsensitive) && !t.isEmpty()) {
      box->setCurrentIndex(i);
      return;
    }
  if (box->isEditable()) box->setEditText(t);
}

inline std::string combo_text(const QComboBox* box) { return to_big5(box->currentText()); }
