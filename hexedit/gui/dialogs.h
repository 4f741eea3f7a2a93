#pragma once
// What the main window asks of the user, behind one interface: the real Qt
// dialogs, the console when the program runs without a window ("w"), or a
// script in tests.
#include <QFont>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

class QPrinter;
class QWidget;

namespace octrune {

class TDialogs {
 public:
  enum Answer { Yes, No, Cancel };
  virtual ~TDialogs() = default;
  // An input box; empty when cancelled.
  virtual std::optional<QString> InputBox(const QString& title, const QString& prompt,
                                          const QString& initial) = 0;
  virtual Answer Confirm(const QString& text) = 0;
  virtual void Error(const QString& text) = 0;
  virtual void Message(const QString& text) = 0;
  // The open dialog; read_only: its read-only box. Both file dialogs
  // start in folder.
  virtual std::optional<QString> OpenFileName(bool& read_only, const QString& folder) = 0;
  virtual std::optional<QString> SaveFileName(const QString& folder) = 0;
  // The conversion dialog: the "From :" and "To :" types.
  virtual std::optional<std::pair<int, int>> ConvertTypes(const QString& caption) = 0;
  virtual std::optional<QFont> ChooseFont(const QFont& current) = 0;
  // The printer setup dialog; true when the user accepted new settings.
  virtual bool PrinterSetup(QPrinter& printer) = 0;
  // The print preview window with the first page, shown modally.
  virtual void ShowPreview(const QImage& page) = 0;
};

std::unique_ptr<TDialogs> MakeQtDialogs(QWidget* parent);
// Messages to standard error; every question is answered "cancel".
std::unique_ptr<TDialogs> MakeConsoleDialogs();

}  // namespace octrune
