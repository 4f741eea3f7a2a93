// Octrune: a hex editor for any file, with a Big5 text column.
#include <QApplication>
#include <QPrinter>
#include <algorithm>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "gui/dialogs.h"
#include "gui/sample1.h"
#include "platform/folders.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  const octrune::CommandLine cl = octrune::ParseCommandLine(args);
  // A run without a window needs no display.
  if (cl.close_when_done && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
      qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(octrune::kProgramTitle));

  // "w": no window; the switches are done and the program ends, so a run
  // without a window never lingers.
  auto dialogs = cl.close_when_done ? octrune::MakeConsoleDialogs() : nullptr;
  octrune::TForm1 form(platform::temp_folder(), std::move(dialogs));
  // Test seam: the tests print into this PDF file instead of a print queue.
  const QString print_file = qEnvironmentVariable("OCTRUNE_TEST_PRINT_FILE");
  if (!print_file.isEmpty()) {
    form.Printer().setOutputFormat(QPrinter::PdfFormat);
    form.Printer().setOutputFileName(print_file);
  }
  const int status = form.ApplyCommandLine(cl);
  if (cl.close_when_done) return status;
  form.show();
  return QApplication::exec();
}
