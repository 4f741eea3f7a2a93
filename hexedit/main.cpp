// Octrune: a hex editor for any file, with a Big5 text column.
#include <QApplication>
#include <QPrinter>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/working_copies.h"
#include "gui/dialogs.h"
#include "gui/sample1.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/qt/desktop_program.h"
#include "platform/qt/display.h"
#include "platform/usage.h"

namespace {

constexpr char kUsage[] =
    "usage: octrune [FILE] [-r] [-c] [-p] [-w]\n"
    "Hex editor with a single-byte or Big5 text column. -r read-only, -c Big5 text,\n"
    "-p print the file, -w no window (end when the switches are done). Switches may\n"
    "also begin with \"/\" and stand before or after the file; \"-\" and another\n"
    "letter is ignored with a warning.\n";

// "-" and one letter is a switch of the program's; one it does not know is
// ignored with a warning, as a caller may pass one (as "-P").
bool own_switch(std::string_view word) { return word.size() == 2 && std::isalpha(static_cast<unsigned char>(word[1])); }

}  // namespace

int main(int argc, char** argv) {
  platform::ignore_file_size_signal();
  std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  if (const int asked = platform::answer_usage(platform::check_usage_words(args, own_switch), "octrune", kUsage);
      asked >= 0)
    return asked;
  const octrune::CommandLine cl = octrune::ParseCommandLine(args);
  for (const std::string& word : cl.ignored) {
    if (word.size() == 2 && word[0] == '-')
      std::fprintf(stderr, "octrune: %s is no switch of octrune (-r, -c, -p, -w); ignored\n", word.c_str());
    else
      std::fprintf(stderr, "octrune: %s: only one file is opened (%s); ignored\n", word.c_str(), cl.file.c_str());
  }
  if (cl.close_when_done && !cl.has_file) {
    std::fprintf(stderr, "octrune: no file named: nothing to do without a window\n");
    return 1;
  }
  // A run without a window needs no display; the window does.
  if (cl.close_when_done)
    platform::use_windowless_platform_without_display();
  else if (!platform::display_for_window("octrune"))
    return 1;
  QApplication app(argc, argv);
  platform::start_desktop_program(app, "octrune", "Octrune");

  // "w": no window; the switches are done and the program ends, so a run
  // without a window never lingers.
  // A working copy is as large as its file: none outlives the session.
  octrune::RemoveAbandonedWorkingCopies(platform::temp_folder());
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
