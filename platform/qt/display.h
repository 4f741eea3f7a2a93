#pragma once
// Qt ends the process with an abort when its platform cannot reach a
// display (a server, a cron job, an ssh session whose forwarded display is
// gone or silent). Each program asks here before it makes its application
// object.
namespace platform {

// For a run that shows no window: when no display can be had, Qt is set to
// its window-less platform ("offscreen") so the run goes on; true when it
// was.
bool use_windowless_platform_without_display();

// For a window: true when one can be shown; otherwise says so on the error
// stream ("PROGRAM: no display ...", and where the program has a mode
// without a window, that it may be used) and returns false, for the caller
// to end with status 1.
bool display_for_window(const char* program, bool has_windowless_mode = true);

}  // namespace platform
