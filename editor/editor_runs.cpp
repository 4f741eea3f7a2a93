// The runs of the editor programs: with --headless MACRO [FILE...] the
// macro file's text runs against the files, in the editing state of a
// batch run but with English messages, and the documents, the
// position, the user variables and the error number are printed; the exit
// status is 1 when the macro failed, a file could not be opened (each
// such file is named on the error stream, and the rest are opened) or the
// run's outcome holds anything else it failed to do. A batch run (/B)
// starts as the editor does (/B, /D=, /P=, /U= and file names) without a
// window: it loads the macro file, opens the files, runs [autoexec] and
// handles keys until a macro quits, and ends with status 1 when no macro
// quit or the run's outcome holds a failure. Any other run opens the
// editor window with the named files.
#include "editor/editor_runs.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "editor/command/macro_files.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/run_outcome.h"
#include "editor/core/system_variables.h"
#include "editor/document/document_file.h"
#include "editor/document/line_store.h"
#include "editor/session/engine_session.h"
#include "editor/links/edition.h"
#include "editor/session/headless_host.h"
#include "editor/session/startup.h"
#include "editor/links/save_quit.h"
#include "platform/codec.h"
#include "platform/regular_file.h"
#include "platform/terminal_text.h"
#include "platform/usage.h"

namespace {

constexpr char kUsage[] =
    "usage: scrivane [/B] [/D=[commands]] [/P=file.pro] [/U=name] [/X=file.xml] [--] [FILE ...]\n"
    "       scrivane --headless MACROFILE [FILE ...]\n"
    "Opens the files (at most 10) in the editor window after the profile (SCRIVANE.PRO,\n"
    "or /P=), the /D= commands and [autoexec] ran; a second start hands them to the\n"
    "editor already running. /B runs the same start without a window; --headless runs\n"
    "the macro text against the files and prints the result (exit 1 when it failed).\n"
    "Each argument is one switch or one file name; only an argument that begins with\n"
    "a switch is one, and every argument after -- is a file name.\n";

// The boxes' Big5 texts, in the terminal's character set: what a window
// would have shown. A box's caption is the window's title, no part of
// what it says.
void print_boxes(const HeadlessHost& host) {
  for (const std::string& text : host.box_texts)
    std::fprintf(stderr, "scrivane: %s\n", platform::terminal_text(text).c_str());
}

// Each thing the run failed to do (a write, move, print, transfer or
// send), with the command, the file or server and the reason, unless a box
// printed above already said it: the run's status alone would not say
// which or why. Printed from `from` on, so that what the engine's end adds
// comes after the rest.
std::size_t print_run_failures(std::size_t from = 0) {
  const auto& failures = run_failures();
  for (std::size_t i = from; i < failures.size(); ++i)
    if (!failures[i].shown)
      std::fprintf(stderr, "scrivane: %s\n", platform::terminal_text(failures[i].text).c_str());
  return failures.size();
}

int run_headless_mode(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: scrivane --headless MACROFILE [FILE...]\n");
    return 2;
  }
  HeadlessRun run;
  // A macro file that is a device or a pipe, or larger than a macro file
  // may be, is refused with the reason: /dev/zero would never end.
  std::string why;
  if (!platform::read_regular_file(argv[2], MACRO_FILE_LIMIT, run.macro, why)) {
    std::fprintf(stderr, "scrivane: the macro file cannot be read: %s\n", why.c_str());
    return 2;
  }
  for (int i = 3; i < argc; ++i) run.files.emplace_back(argv[i]);
  HeadlessHost host;
  host.unattended = true;
  set_editor_host(&host);
  if (init_engine('E') != 0) {
    std::fprintf(stderr, "scrivane: page memory cannot be allocated (error %d)\n", error_number);
    return 1;
  }
  // The messages stay English for the terminal; the text is edited as a
  // batch run and the window edit it (%Language "C"): two-byte box glyphs
  // two columns a cell, Big5 steps and searches.
  command_results.language.assign(1, 'C');
  const HeadlessResult result = run_headless(run);
  // The documents' Big5 text in the user's character set, as the messages.
  std::printf("error %d\n%s", result.error_number, platform::terminal_text(result.report).c_str());
  print_boxes(host);
  for (const std::string& text : result.unopened)
    std::fprintf(stderr, "scrivane: %s\n", platform::terminal_text(text).c_str());
  const std::size_t printed = print_run_failures();
  if (result.error_number != 0) {
    std::fprintf(stderr, "scrivane: %s\n", platform::terminal_text(result.error_text).c_str());
  }
  shutdown_engine();
  print_run_failures(printed);
  set_editor_host(nullptr);
  // The run ends 1 when the macro failed, a file could not be opened or
  // anything it was asked to write, move, print or send did not happen.
  return result.error_number != 0 || !result.unopened.empty() || run_failed() ? 1 : 0;
}

int run_startup(const std::vector<std::string>& words) {
  HeadlessHost host;
  host.unattended = true;
  set_editor_host(&host);
  if (init_engine('C') != 0) {
    std::fprintf(stderr, "scrivane: page memory cannot be allocated (error %d)\n", error_number);
    return 1;
  }
  if (message_file_missing) {
    std::fprintf(stderr, "scrivane: the message file CMESSAGE.DAT cannot be read; messages show by number\n");
  }
  int status = 0;
  bool quit = true;
  if (!prepare_program_arguments(words)) {
    status = 2;
  } else {
    open_startup_files(startup_arguments);
    // An error the start-up macros left (a failed [autoexec]) is reported
    // as the window's message line would show it.
    if (error_number != 0 && !editor_exited) report_pending_error();
    enter_startup_input_state();
    quit = run_key_loop();
  }
  // What went wrong comes before the advice below.
  print_boxes(host);
  // So do the errors the message line showed (a key without a macro, an
  // unknown command), which nobody saw.
  for (const std::string& error : host.errors)
    std::fprintf(stderr, "scrivane: %s\n", platform::terminal_text(error).c_str());
  if (!quit) {
    // No window: once the start-up macros are done no further key can
    // come. Unsaved work is named: nothing was discarded, but it is not
    // on disk either.
    for (const std::string& name : modified_document_names())
      std::fprintf(stderr, "scrivane: %s was modified and is not saved\n", platform::terminal_text(name).c_str());
    // A profile that could not be read is the fault, named above: how to
    // write a start-up that quits is beside the point.
    if (startup_profile_unread)
      std::fprintf(stderr, "scrivane: the profile of /P= was not run; name one that can be read\n");
    else
      std::fprintf(stderr,
                   "scrivane: no key input without a display; the editor was not quit\n"
                   "scrivane: end the start-up with a command that quits: /D= takes one bracket command, as in\n"
                   "  scrivane /B \"/D=[all save]\" FILE      (save every modified document and end)\n"
                   "or put several in a profile:  def autoexec=[save][all quit]   and start  scrivane /B /P=job.pro FILE\n");
    status = 1;
  }
  // The engine's end puts a running recording in its place: a write that
  // fails there is named too. Anything the run was asked to do and did
  // not (a file it was given and could not open, a write, move, print,
  // transfer or send) fails the run, whatever the macros did after.
  const std::size_t printed = print_run_failures();
  shutdown_engine();
  print_run_failures(printed);
  if (run_failed() && status == 0) status = 1;
  set_editor_host(nullptr);
  return status;
}

}  // namespace

int run_editor_program(int argc, char** argv, const std::filesystem::path& program_path, WindowRun window_run) {
  select_edition_names(program_path);
  const std::vector<std::string> words(argv + 1, argv + argc);
  // "--" ends the switches: every later argument is a file name.
  const auto own_switch = [](std::string_view word) { return word == "--headless" || word == "--"; };
  if (const int asked = platform::answer_usage(platform::check_usage_words(words, own_switch), "scrivane", kUsage);
      asked >= 0)
    return asked;
  if (argc >= 2 && std::strcmp(argv[1], "--headless") == 0) return run_headless_mode(argc, argv);
  StartupArguments args;
  std::string wrong;
  // A wrong switch is answered here, before any window or display is asked
  // for: a batch run (/B) never needs one, also to hear that.
  if (!parse_program_arguments(words, args, &wrong)) {
    std::fprintf(stderr, "scrivane: Argument Error\n");
    return platform::answer_usage({platform::UsageAsk::wrong_switch, wrong}, "scrivane", kUsage);
  }
  if (args.batch_mode) return run_startup(words);
  return window_run(argc, argv);
}
