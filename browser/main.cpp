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

namespace {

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
  std::vector<std::string> args(argv + 1, argv + argc);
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

  QApplication app(argc, argv);
  app.setApplicationName(QStringLiteral("pictavo"));
  try {
    pictavo::TFormBrow form(std::move(args), server.is_listening() ? &server : nullptr);
    form.show();
    return app.exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, pictavo::texts::title, QString::fromLocal8Bit(e.what()));
    return 1;
  }
}
