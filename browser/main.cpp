// Pictavo [picture-file | folder] [anything]
// One browser per user: a second start hands its first argument to the
// running one and ends.
#include <QApplication>
#include <QMessageBox>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/ui/form_brow.h"
#include "browser/core/texts.h"
#include "platform/handover.h"
#include "platform/process.h"
#include "platform/qt/desktop_program.h"
#include "platform/qt/display.h"
#include "platform/usage.h"

namespace {

constexpr char kUsage[] =
    "usage: pictavo [PICTURE | FOLDER] [anything]\n"
    "Shows the pictures of FOLDER (or of the last folder) as thumbnails, or PICTURE in\n"
    "the viewer with the other pictures of its folder. A second argument of any kind\n"
    "puts the window at the right edge of the screen. A second start hands its\n"
    "argument to the browser already running.\n";

constexpr char channel[] = "pictavo";
constexpr std::uint32_t browser_handover = 0x4A;

// A relative argument means a file of the folder this start was made in,
// not of the running browser's folder.
std::string absolute(const std::string& arg) {
  if (arg.empty() || arg.front() == '/') return arg;
  std::error_code ec;
  const auto path = std::filesystem::absolute(arg, ec);
  return ec ? arg : path.lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
  platform::ignore_file_size_signal();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (const int asked = platform::answer_usage(platform::check_usage_words(args), "pictavo", kUsage); asked >= 0)
    return asked;
  if (!args.empty()) args.front() = absolute(args.front());

  platform::HandoverServer server;
  if (!server.listen(channel)) {
    if (server.error().empty()) {
      // dwData: the argument count; lpData: the first argument and its NUL.
      platform::HandoverMessage message;
      message.number = browser_handover;
      message.wparam = static_cast<std::int32_t>(::getpid());
      message.lparam = static_cast<std::int32_t>(args.size());
      if (!args.empty()) message.payload = args.front() + '\0';
      if (platform::send_handover(channel, message)) return 0;
      std::fprintf(stderr, "pictavo: the running browser did not take the hand-over\n");
      return 1;
    }
    std::fprintf(stderr, "pictavo: %s; running without hand-over\n", server.error().c_str());
  }

  // The browser is its window: it has no other mode to suggest.
  if (!platform::display_for_window("pictavo", false)) return 1;
  QApplication app(argc, argv);
  platform::start_desktop_program(app, "pictavo", "Pictavo");
  try {
    pictavo::TFormBrow form(std::move(args), server.is_listening() ? &server : nullptr);
    form.show();
    return app.exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, pictavo::texts::title, QString::fromLocal8Bit(e.what()));
    return 1;
  }
}
