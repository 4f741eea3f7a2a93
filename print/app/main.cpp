// Prentis, the print program: lays out control-code documents and prints,
// previews or exports them.
//
// A PDF export or a page count on a system without printers and without a
// display is done here, without the window system; every other run goes on
// in the windowed program beside this one, prentis-window.
#include <cups/cups.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "platform/gui/gui_platform.h"
#include "platform/usage.h"
#include "prentis_usage.h"
#include "prentis_files.h"
#include "prentis_startup.h"
#include "run_options.h"
#include "windowless_run.h"

namespace {

// Qt told to draw offscreen: no window of this run could be seen.
bool drawn_offscreen() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform) return false;
  const std::string_view name = std::string_view(platform).substr(0, std::string_view(platform).find(':'));
  return name == "offscreen" || name == "minimal";
}

// Whether the system lists any printer; the windowed program's printer list
// reads the same CUPS destinations.
bool system_has_printers() {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  cupsFreeDests(count, dests);
  return count > 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ignore_file_size_signal();
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  const auto usage = platform::check_usage_words(words);
  if (const int asked = platform::answer_usage(usage, "prentis", prentis::kUsage); asked >= 0) return asked;
  // No display server that DISPLAY or WAYLAND_DISPLAY names can be reached
  // (none named, none there, or one that never answers).
  const bool offscreen = drawn_offscreen();
  const bool unreachable = !offscreen && !platform::display_reachable_here();
  if ((offscreen || unreachable) && prentis::needs_no_window(words) && !system_has_printers())
    return prentis::run_without_window(words);
  // The windowed program would only wait for the same silent display again.
  if (unreachable) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
  }
  const std::string window_program = platform::companion_program("prentis-window").string();
  ::execv(window_program.c_str(), argv);
  const std::string reason = " ==> cannot start " + window_program + ": " + std::strerror(errno);
  std::cerr << "prentis:" << reason << "\n";
  prentis::RunOptions options;
  prentis::parse_print_command_line(words, options);
  prentis::report_status(options, reason);
  return 1;
}
