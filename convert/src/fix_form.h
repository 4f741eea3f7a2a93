#pragma once
// The fix-list dialog: list, search, add and delete the rows of one fix
// list; closing it after a change saves the list and rebuilds the index.
#include "convert/src/fix_list.h"
#include "convert/src/messages.h"
#include "convert/src/show_fix_form.h"

#include <QDialog>
#include <QList>
#include <QPixmap>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tranzel {

class FixGridModel;
class TMyComboBox;

class TFormB5fix : public QDialog {
  Q_OBJECT
 public:
  TFormB5fix(FixFormMode mode, QWidget* owner);

  // The controls (named as the form names them).
  QLabel* Label5;
  QCheckBox* cb_STfix;
  QLabel* Label1;
  QLineEdit* edtSearch;
  QLabel* Label2;
  TMyComboBox* ComboBox1;
  QPushButton* btnSearch;
  QLabel* Label3;
  QLineEdit* edtGB;
  QLineEdit* edtB5;
  QPushButton* btnIns;
  QPushButton* btnShowAll;
  QPushButton* btnDel;
  QPushButton* btnClose;
  QTableView* SortGrid1;
  QLabel* Label4;
  QList<QPixmap> ImageList1;

  FixFormMode mode() const { return mode_; }
  const FixList& list() const { return list_; }
  bool changed() const { return changed_; }
  // The list row of the grid's selected row.
  std::optional<std::size_t> selected_row() const;
  void select_row(std::size_t row);

 public Q_SLOTS:
  void FormCreate();
  void FormClose();
  void btnSearchClick();
  void btnInsClick();
  void BtnShowAllClick();
  void btnDelClick();
  void btnCloseClick();
  void cb_STfixClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void message(MessageKind kind, const QString& text);
  void update_count();
  void refresh_grid();
  void size_columns();

  FixFormMode mode_;
  FixList list_;
  FixGridModel* grid_ = nullptr;
  bool changed_ = false;
  bool shown_once_ = false;
};

// A seam for tests that drive the modal dialog: shown runs once the dialog
// is on screen (the dialog is closed after it, should it still be open);
// message, when set, takes the message boxes instead of showing them.
struct FixFormHooks {
  std::function<void(TFormB5fix&)> shown;
  std::function<void(MessageKind, const QString&)> message;
};
FixFormHooks& fix_form_hooks();

}  // namespace tranzel
