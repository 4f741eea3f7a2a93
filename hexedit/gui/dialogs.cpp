/*
 * Answers the main window's questions either with modal Qt dialogs or, on the console, with a
 * fixed refusal. The two factory functions at the end are the way in, so callers hold a TDialogs
 * and needn't know which kind it is. A dismissed dialog and the console's refusal look the same to
 * them: std::nullopt, Cancel or false.
 */
#include "gui/dialogs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QFontDialog>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPrintDialog>
#include <cstdio>

#include "gui/preview.h"
#include "gui/sample2.h"

namespace octrune {

namespace {

const QString kAllFiles = QString::fromUtf8("所有檔案 (*)");

class QtDialogs : public TDialogs {
 public:
  explicit QtDialogs(QWidget* parent) : parent_(parent) {}

  std::optional<QString> InputBox(const QString& title, const QString& prompt,
                                  const QString& initial) override {
    bool ok = false;
    // An accepted empty text and a cancelled box both return an empty string; only ok tells them
    // apart.
    QString answer = QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok) return std::nullopt;
    return answer;
  }
  Answer Confirm(const QString& text) override {
    auto b = QMessageBox::question(parent_, QString(), text,
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Escape or closing the box counts as Cancel.
    return b == QMessageBox::Yes ? Yes : b == QMessageBox::No ? No : Cancel;
  }
  void Error(const QString& text) override {
    QMessageBox::critical(parent_, QString(), text);
  }
  void Message(const QString& text) override {
    QMessageBox::information(parent_, QString(), text);
  }
  std::optional<QString> OpenFileName(bool& read_only, const QString& folder) override {
    QFileDialog dialog(parent_, QString::fromUtf8("開啟舊檔"), folder, kAllFiles);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A native dialog has no Qt layout to put the check box in, so Qt's own dialog is required.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* box = new QCheckBox(QString::fromUtf8("以唯讀方式開啟"), &dialog);
    // The box goes into a new row below the existing ones, and the column span of -1 stretches it
    // to the right edge.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
      grid->addWidget(box, grid->rowCount(), 0, 1, -1);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // Written only on acceptance; after a cancel the caller's value is unchanged.
    read_only = box->isChecked();
    return dialog.selectedFiles().first();
  }
  std::optional<QString> SaveFileName(const QString& folder) override {
    QString name = QFileDialog::getSaveFileName(parent_, QString::fromUtf8("另存新檔"), folder, kAllFiles);
    if (name.isEmpty()) return std::nullopt;
    return name;
  }
  std::optional<std::pair<int, int>> ConvertTypes(const QString& caption) override {
    TForm2 form(parent_);
    form.setWindowTitle(caption);
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    // The results are row positions; a list with no current row gives -1.
    return std::make_pair(form.ListBox1->currentRow(), form.ListBox2->currentRow());
  }
  std::optional<QFont> ChooseFont(const QFont& current) override {
    bool ok = false;
    // On cancel getFont still returns a font, the one passed in, so ok has to decide.
    QFont f = QFontDialog::getFont(&ok, current, parent_);
    if (!ok) return std::nullopt;
    return f;
  }
  bool PrinterSetup(QPrinter& printer) override {
    // The dialog works on the caller's printer, so accepted settings are already in it on return.
    QPrintDialog dialog(&printer, parent_);
    dialog.setWindowTitle(QString::fromUtf8("列印設定"));
    return dialog.exec() == QDialog::Accepted;
  }
  void ShowPreview(const QImage& page) override {
    TfmPreview form(page, parent_);
    form.exec();
  }

 private:
  // Not owned; it has to outlive this object, since the dialogs are opened with it as parent.
  QWidget* parent_;
};

class ConsoleDialogs : public TDialogs {
 public:
  std::optional<QString> InputBox(const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }
  Answer Confirm(const QString&) override { return Cancel; }
  void Error(const QString& text) override { Print(text); }
  void Message(const QString& text) override { Print(text); }
  std::optional<QString> OpenFileName(bool&, const QString&) override { return std::nullopt; }
  std::optional<QString> SaveFileName(const QString&) override { return std::nullopt; }
  std::optional<std::pair<int, int>> ConvertTypes(const QString&) override { return std::nullopt; }
  std::optional<QFont> ChooseFont(const QFont&) override { return std::nullopt; }
  bool PrinterSetup(QPrinter&) override { return false; }
  void ShowPreview(const QImage&) override {}

 private:
  static void Print(QString text) {
    // Keeps a two-line message on one line: "Cannot open\r\na.bin" prints as "octrune: Cannot
    // open: a.bin".
    text.replace(QStringLiteral("\r\n"), QStringLiteral(": "));
    std::fprintf(stderr, "octrune: %s\n", text.toUtf8().constData());
  }
};

}  // namespace

std::unique_ptr<TDialogs> MakeQtDialogs(QWidget* parent) {
  return std::make_unique<QtDialogs>(parent);
}

std::unique_ptr<TDialogs> MakeConsoleDialogs() { return std::make_unique<ConsoleDialogs>(); }

}  // namespace octrune
