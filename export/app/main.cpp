// dabrix: with /O it runs unattended (no window, messages on stderr, exit
// code for the caller), with /T alone it lists the tables on stdout (no
// window either); otherwise it opens its window.
#include <QApplication>
#include <QPrinter>
#include <iostream>
#include <string>
#include <vector>

#include "export/app/main_frame.h"
#include "export/core/batch.h"
#include "export/core/command_line.h"
#include "platform/process.h"
#include "platform/qt/desktop_program.h"
#include "platform/qt/display.h"
#include "platform/usage.h"

namespace {

constexpr char kUsage[] =
    "usage: dabrix [SOURCE] [/C] [/O='output'] [/R] [/S='query'] [/T]\n"
    "SOURCE is an Access .mdb file, an .xls workbook or an ODBC data source.\n"
    "  /C  fields separated by \",\" (default TAB)   /R  field names as the first line\n"
    "  /S='select * from [table]'  the table or query to export\n"
    "  /O='file'  write the export to file, without a window (exit 0 written, 1 source,\n"
    "             table or query unreadable, 2 output not written, 3 no source)\n"
    "  /T  the table names instead of records: into the /O file, else on standard output\n"
    "Without /O or /T the window shows the table.\n";

}  // namespace

int main(int argc, char** argv) {
  platform::ignore_file_size_signal();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (const int asked = platform::answer_usage(platform::check_usage_words(args), "dabrix", kUsage); asked >= 0)
    return asked;
  const dabrix::DabrixSettings settings = dabrix::ParseDabrixCommandLine(dabrix::join_arguments(args));
  if (settings.batch) return dabrix::run_batch(settings, std::cerr);
  if (settings.table_list_mode) return dabrix::run_table_list(settings, std::cout, std::cerr);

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
