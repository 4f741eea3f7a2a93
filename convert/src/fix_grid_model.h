#pragma once
// The grid's view of a fix list: the shown rows (all, or the filtered
// ones), with cells and titles decoded from the list's code page.
#include "convert/src/fix_list.h"
#include "platform/codec.h"

#include <QAbstractTableModel>

namespace tranzel {

class FixGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  FixGridModel(FixList& list, platform::Codepage codepage, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Call after every change of the list or its filter.
  void refresh();

  QString decode(const std::string& bytes) const;
  // False when the text has characters the list's code page lacks.
  bool encode(const QString& text, std::string& bytes) const;

 private:
  FixList& list_;
  platform::Codepage codepage_;
};

}  // namespace tranzel
