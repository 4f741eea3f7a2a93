/*
 * Keeps the full item texts beside the combo box's own items, since the box holds only caption and
 * icon. A new picture list or font rebuilds the items from those texts, and the delegate asks the
 * box for one height for each row.
 */
#include "convert/src/my_combo_box.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QStyledItemDelegate>

namespace tranzel {

namespace {

// Gives every item the combo box's fixed height.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  explicit FixedHeightDelegate(TMyComboBox* box) : QStyledItemDelegate(box), box_(box) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(box_->itemHeight());
    return s;
  }

 private:
  TMyComboBox* box_;
};

}  // namespace

TMyComboBox::TMyComboBox(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new FixedHeightDelegate(this));
}

TMyComboBox::Item TMyComboBox::parse_item(const QString& text) {
  // The last bar counts: "a|b|3" gives caption "a|b" and picture 3, "a|x" gives "a" and picture 0.
  const qsizetype bar = text.lastIndexOf(u'|');
  if (bar < 0) return {text, 0};
  bool ok = false;
  const int image = text.mid(bar + 1).trimmed().toInt(&ok);
  return {text.left(bar), ok ? image : 0};
}

void TMyComboBox::setImageList(const QList<QPixmap>& images) {
  images_ = images;
  refresh_items();
}

void TMyComboBox::addItemText(const QString& text) {
  texts_ << text;
  const Item item = parse_item(text);
  // An index outside the list, as with no pictures set yet, adds the caption alone; the text stays
  // for a later rebuild.
  if (item.image >= 0 && item.image < images_.size())
    addItem(QIcon(images_[item.image]), item.caption);
  else
    addItem(item.caption);
}

int TMyComboBox::itemHeight() const {
  int h = QFontMetrics(font()).height() + 4;
  // The first picture's height stands for the whole list.
  if (!images_.isEmpty()) h = std::max(h, images_.front().height() + 4);
  return h;
}

void TMyComboBox::changeEvent(QEvent* e) {
  QComboBox::changeEvent(e);
  if (e->type() == QEvent::FontChange) refresh_items();
}

// The item height follows the font and the pictures: items are laid out
// again whenever either changes.
void TMyComboBox::refresh_items() {
  if (!images_.isEmpty()) setIconSize(images_.front().size());
  const int current = currentIndex();
  // A copy, because addItemText appends each text to texts_ again.
  const QStringList texts = texts_;
  texts_.clear();
  clear();
  for (const QString& t : texts) addItemText(t);
  // clear() has dropped the selection, so the row chosen before is set again.
  setCurrentIndex(current);
  if (view()) view()->doItemsLayout();
}

}  // namespace tranzel
