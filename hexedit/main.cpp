// Octrune: a hex editor for any file, with a Big5 text column.
#include <QApplication>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "gui/dialogs.h"
#include "gui/sample1.h"
#include "platform/folders.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(octrune::kProgramTitle));
  std::vector<std::string> args;
  for (const QString& a : QApplication::arguments().mid(1)) args.push_back(a.toStdString());
  const octrune::CommandLine cl = octrune::ParseCommandLine(args);

  // "w": no window; the switches are done and the program ends, so a run
  // without a window never lingers.
  auto dialogs = cl.close_when_done ? octrune::MakeConsoleDialogs() : nullptr;
  octrune::TForm1 form(platform::temp_folder(), std::move(dialogs));
  const int status = form.ApplyCommandLine(cl);
  if (cl.close_when_done) return status;
  form.show();
  return QApplication::exec();
}
