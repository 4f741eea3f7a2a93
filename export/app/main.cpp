// dabrix: with /O it runs unattended (no window, messages on stderr, exit
// code for the caller); otherwise it opens its window.
#include <QApplication>
#include <QPrinter>
#include <iostream>
#include <string>
#include <vector>

#include "export/app/main_frame.h"
#include "export/core/batch.h"
#include "export/core/command_line.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const dabrix::DabrixSettings settings = dabrix::ParseDabrixCommandLine(dabrix::join_arguments(args));
  if (settings.batch) return dabrix::run_batch(settings, std::cerr);

  QApplication app(argc, argv);
  dabrix::CMainFrame frame(settings);
  // Test seam: the tests print into this PDF file instead of a print queue.
  const QString print_file = qEnvironmentVariable("DABRIX_TEST_PRINT_FILE");
  if (!print_file.isEmpty()) {
    frame.Printer().setOutputFormat(QPrinter::PdfFormat);
    frame.Printer().setOutputFileName(print_file);
  }
  frame.show();
  if (!settings.input_path.empty()) frame.OpenDocument(settings.input_path);
  return app.exec();
}
