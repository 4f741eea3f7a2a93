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

#include "platform/folders.h"
#include "platform/gui/gui_platform.h"
#include "platform/usage.h"
#include "prentis_usage.h"
#include "windowless_run.h"

namespace {

// No window of this run could be seen: Qt told to draw offscreen, or no
// display server that DISPLAY or WAYLAND_DISPLAY names can be reached.
bool nothing_can_be_shown() {
  if (const char* platform = std::getenv("QT_QPA_PLATFORM")) {
    const std::string_view name = std::string_view(platform).substr(0, std::string_view(platform).find(':'));
    if (name == "offscreen" || name == "minimal") return true;
  }
  return !platform::display_reachable_here();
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
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  const auto usage = platform::check_usage_words(words);
  if (const int asked = platform::answer_usage(usage, "prentis", prentis::kUsage); asked >= 0) return asked;
  if (nothing_can_be_shown() && prentis::needs_no_window(words) && !system_has_printers())
    return prentis::run_without_window(words);
  const std::string window_program = (platform::program_folder() / "prentis-window").string();
  ::execv(window_program.c_str(), argv);
  std::cerr << "prentis: cannot start " << window_program << ": " << std::strerror(errno) << "\n";
  return 1;
}
