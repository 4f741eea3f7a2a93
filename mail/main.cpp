// postrel: the mail and news sender.
//   postrel [data INI or e-mail address] [/send] [/noerr]
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "mail/app/startup.h"
#include "mail/gui/windows.h"
#include "platform/process.h"
#include "platform/qt/desktop_program.h"
#include "platform/qt/display.h"
#include "platform/usage.h"

namespace {

constexpr char kUsage[] =
    "usage: postrel [DATA.INI | ADDRESS] [/send] [/noerr]\n"
    "Opens the composer, addressed to ADDRESS or filled from the editor's hand-over\n"
    "file DATA.INI. /send sends what DATA.INI describes without a window (exit 0 only\n"
    "when everything went out); /noerr shows no error boxes.\n";

}  // namespace

int main(int argc, char** argv) {
  platform::ignore_file_size_signal();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (const int asked = platform::answer_usage(platform::check_usage_words(args), "postrel", kUsage); asked >= 0)
    return asked;
  postrel::Program program;
  program.cmd = postrel::ParseCommandLine(args);
  for (const std::string& word : program.cmd.ignored)
    std::fprintf(stderr, "postrel: %s is no switch of postrel (/send, /noerr); ignored\n", word.c_str());
  // An unattended send shows no window and must run where there is no
  // display (cron, ssh); the composer needs one.
  if (program.cmd.send_mode)
    platform::use_windowless_platform_without_display();
  else if (!platform::display_for_window("postrel"))
    return 1;
  QApplication app(argc, argv);
  platform::start_desktop_program(app, "postrel", "Postrel");
  std::unique_ptr<postrel::Questions> questions;
  if (program.cmd.send_mode)
    questions = std::make_unique<postrel::LogQuestions>();
  else
    questions = std::make_unique<postrel::BoxQuestions>();
  program.questions = questions.get();
  postrel::Windows windows(program);
  if (!windows.main) return 1;  // nothing to send from or to show
  if (program.cmd.send_mode) {
    // Unattended: the window is never shown; the send runs once the event
    // loop is going and its result is the exit status.
    QTimer::singleShot(0, windows.main.get(), &postrel::TfmMain::FormShow);
  } else {
    windows.main->show();
  }
  return windows.Run([&] { return app.exec(); });
}
