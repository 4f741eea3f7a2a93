// dabrix-window, the windowed program: dabrix hands it every run that
// opens the window. Started by itself it runs the others as dabrix does.
#include <QApplication>
#include <QPrinter>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "export/app/main_frame.h"
#include "export/core/batch.h"
#include "export/core/command_line.h"
#include "platform/process.h"
#include "platform/qt/desktop_program.h"
#include "platform/qt/display.h"

int main(int argc, char** argv) {
  platform::ignore_file_size_signal();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const std::optional<int> done = dabrix::run_without_window(args, std::cout, std::cerr)) return *done;
  const dabrix::DabrixSettings settings = dabrix::ParseDabrixCommandLine(dabrix::join_arguments(args));

  if (!platform::display_for_window("dabrix")) return 1;
  QApplication app(argc, argv);
  platform::start_desktop_program(app, "dabrix", "Dabrix");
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
