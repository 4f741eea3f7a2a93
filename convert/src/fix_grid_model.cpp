/*
 * Serves a fix list to Qt's table views without copying it: cells are converted to UTF-8 each time
 * a view asks, so the list must outlive the model.
 */
#include "convert/src/fix_grid_model.h"

namespace tranzel {

FixGridModel::FixGridModel(FixList& list, platform::Codepage codepage, QObject* parent)
    : QAbstractTableModel(parent), list_(list), codepage_(codepage) {}

int FixGridModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells have no children in a flat table.
  return parent.isValid() ? 0 : static_cast<int>(list_.shown_count());
}

int FixGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant FixGridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  // Grid rows count shown rows only: with just list rows 4 and 9 shown, grid row 1 reads list row
  // 9.
  const FixListRow& r = list_.row(list_.shown_row(static_cast<std::size_t>(index.row())));
  return decode(index.column() == 0 ? r.source : r.target);
}

QVariant FixGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= static_cast<int>(list_.titles.size())) return {};
  return decode(list_.titles[static_cast<std::size_t>(section)]);
}

void FixGridModel::refresh() {
  // The reset makes views ask for everything again, and drops their selection.
  beginResetModel();
  endResetModel();
}

QString FixGridModel::decode(const std::string& bytes) const {
  return QString::fromStdString(platform::convert(bytes, codepage_, platform::Codepage::Utf8).text);
}

bool FixGridModel::encode(const QString& text, std::string& bytes) const {
  platform::Converted c = platform::convert(text.toStdString(), platform::Codepage::Utf8, codepage_,
                                            platform::Unconvertible::Fail);
  // On failure bytes keeps its old value.
  if (!c.ok) return false;
  bytes = std::move(c.text);
  return true;
}

}  // namespace tranzel
