#pragma once
// QX_SYMBOL_TABLE: the page of symbols drawn as a grid with the row letters
// and cell digits, picked by letter and digit, by a click, or with OK (the
// symbol chosen before); page keys and typed page numbers turn the pages.
#include <QDialog>
#include <QTimer>

#include "editor/symbols/symbol_table.h"

class QPushButton;

class SymbolTableDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SymbolTableDialog(SymbolChooser& chooser, QWidget* parent = nullptr);
  // 1 OK or a symbol chosen, 2 cancelled, 3 edit the user's symbols.
  int result_code() const { return code_; }
  QPushButton* ok_button() const { return ok_; }
  // Where a cell is drawn (its first byte), for clicks.
  QPoint cell_point(int row, int cell) const;
  QTimer& page_timer() { return timer_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply(SymbolChooser::Step step);
  void finish(int code);
  void update_caption();

  SymbolChooser& chooser_;
  QPushButton* ok_;
  QTimer timer_;
  int code_ = 2;
  int char_width_ = 7;
  int row_height_ = 15;
  int grid_top_ = 24;  // where row A starts
  int left_ = 28;
};

int run_symbol_table(SymbolChooser& chooser);
// Installs the window for [symbol table].
void install_symbol_table_window();
