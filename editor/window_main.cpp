// scrivane-window, the windowed editor: started by scrivane for every run
// that opens the window (it runs the others too when started by itself).
#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/listings/qt/listing_desktop.h"
#include "editor/editor_runs.h"
#include "editor/qt/front_end.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  platform::ignore_file_size_signal();
  install_listing_services();
  std::filesystem::path started_as;
  if (const char* given = std::getenv(kStartedAsVariable); given && *given) {
    started_as = given;
  } else {
    std::error_code ec;
    started_as = std::filesystem::read_symlink("/proc/self/exe", ec);
  }
  // Programs the editor starts are not started as the editor.
  ::unsetenv(kStartedAsVariable);
  return run_editor_program(argc, argv, started_as, run_editor_window);
}
