#include "editor/session/startup.h"

#include "editor/autosave/auto_save.h"
#include "editor/autosave/interrupted_saves.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "editor/command/command_table.h"
#include <sys/stat.h>

#include "editor/core/run_outcome.h"
#include "editor/core/errors.h"
#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/command/macro_files.h"
#include "editor/core/macro_quote.h"
#include "editor/core/messages.h"
#include "editor/command/set_command.h"
#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/editing/command_line_window.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/margins.h"
#include "editor/links/edition.h"
#include "editor/links/file_type.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/links/main_ini.h"
#include "editor/links/save_quit.h"
#include "editor/print/font_list.h"
#include "editor/xml/xml_engine.h"
#include "editor/command/builtin_calls.h"
#include "editor/xml/xml_commands.h"
#include "editor/shell/caret_modes.h"
#include "platform/codec.h"
#include "platform/events.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

std::int32_t instance_counter = 1;
bool startup_profile_unread = false;
std::int32_t full_screen_width = 0, full_screen_height = 0;
StartupArguments startup_arguments;

namespace {

// A message box without owner holding message n.
void show_message_box(int n) { editor_host().message_box_ok(message_or_number(n), ""); }

}  // namespace

std::string unopened_file_text(const std::string& name, int n, const std::string& reason) {
  std::string text = name + ": " + message_or_number(n);
  if (!reason.empty()) return text + " (" + platform::utf8_to_big5(reason) + ")";
  std::string why;
  const int fd = platform::open_regular_file(platform::name_to_system(name), why);
  if (fd >= 0) {
    ::close(fd);
    if (n == ERR_NOT_TEXT_WITHOUT_WINDOW) {
      const std::string what = why_not_text(platform::name_to_system(name));
      if (!what.empty()) text += " (" + platform::utf8_to_big5(what) + ")";
    }
  } else if (errno != EISDIR) {
    const std::string cause = errno == ENXIO ? "not a regular file (device, pipe or socket)" : std::strerror(errno);
    text += " (" + platform::utf8_to_big5(cause) + ")";
  }
  return text;
}

std::string startup_folder_refusal(const std::string& name) {
  struct stat st {};
  if (::stat(platform::name_to_system(name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return "a folder, not a file to edit; [dir] lists a folder";
}

namespace {

// A file of the start that could not be opened: its name first, then
// message n and, when the file itself stands in the way, the reason
// (missing, no permission, not a regular file, too large), or what in it
// is not text. A failure of the run: a /B run that could not open one ends
// with status 1.
void show_unopened_file(const std::string& name, int n, const std::string& reason = {}) {
  const std::string text = unopened_file_text(name, n, reason);
  editor_host().message_box_ok(text, "");
  note_run_failure(text, true);
}

// The [e] of one start-up name. The name goes to the opener as it stands,
// never into macro text, so no byte of it can end the command or start
// another. The history keeps "e" and the name as one quoted word, when the
// name can be one; a name that cannot is not offered for running again.
void open_one(const std::string& given) {
  const std::string name = given_file_name(given);
  cmd_edit(name.c_str(), -1);
  if (const auto word = quote_macro_word(name)) {
    const std::string command = "e " + *word;
    add_command_history(command.data(), static_cast<int>(command.size()));
  }
}

// /X=: the XML file's AutoExec value, "NULL" for none.
std::string xml_autoexec(const std::string& file) {
  error_number = 0;
  call_builtin(cmd_xml_load, "xml.load " + quote_macro_argument(file));
  // The XML commands keep their own codes: a file that did not load is said.
  if (error_number == 0 && xml_engine.error_code != 0) {
    editor_host().message_box_ok(xml_error_text(xml_engine.error_code, xml_engine.error_detail), "");
    return "NULL";
  }
  if (error_number == 0) call_builtin(cmd_xml_get, "xml.get AutoExec");
  if (error_number != 0) {
    show_message_box(error_number);
    error_number = 0;
    return "NULL";
  }
  return command_results.string_value;
}

}  // namespace

std::string message_or_number(int n) {
  const char* text = message_file_text(n);
  if (text && *text) return text;
  return "error " + std::to_string(n);
}

bool prepare_program_arguments(const std::vector<std::string>& words) {
  if (parse_program_arguments(words, startup_arguments)) return true;
  editor_host().message_box_ok("Argument Error", "");
  return false;
}

int open_startup_files(const StartupArguments& args) {
  // The first run in this engine: the core is fresh, nothing is open yet.
  const bool first_run = !startup_files_opened;
  if (args.batch_mode) {
    batch_mode = true;
    background_run = true;
  }
  int r = 0;
  error_number = 0;
  if (first_run) {
    main_ini_write("system", "version", "8.0");
    // A missing default profile is no error; a named one is.
    const std::string profile = args.macro_file_given ? args.macro_file_name : default_macro_file_name();
    if ((args.macro_file_given ? load_profile(profile) : load_default_profile(profile)) != 0) {
      if (args.macro_file_given) {
        show_unopened_file(profile, error_number, macro_file_refusal);
        startup_profile_unread = true;
        r = -1;
      }
      error_number = 0;
      reset_interpreter_state();
    }
    // The print program's font map, and its code menus made once by the
    // profile's update_pntcode.
    create_print_font_map();
    ensure_print_codes();
    error_number = 0;
    // Saves in place that a killed editor cut short: their files are set
    // right, or named, before any of them is opened.
    if (instance_counter == 1) offer_interrupted_saves();
    error_number = 0;
  }
  bool noname = first_run && args.file_names.empty();
  for (const std::string& name : args.file_names) {
    if (const std::string folder = startup_folder_refusal(given_file_name(name)); !folder.empty()) {
      show_unopened_file(name, ERR_BAD_FILE_NAME, folder);
      continue;
    }
    // A file of the start that is not text is named below, as given.
    start_up_names_unopened_files = true;
    open_one(name);
    start_up_names_unopened_files = false;
    if (editor_exited) return 0;
    if (error_number != 0) {
      // Named; the names after it are still opened.
      show_unopened_file(name, error_number);
      error_number = 0;
    }
  }
  if (!args.file_names.empty() && document_count == 0) noname = true;
  if (noname && document_count == 0) {
    error_number = 0;
    call_builtin(cmd_edit, "e NONAME");
    add_command_history("e noname", 8);
    if (document_count == 0) {
      // Nothing can be edited: the editor ends here, and nothing further
      // of the start-up runs on the freed state.
      exit_editor(error_number != 0 ? error_number : -1);
      return 0;
    }
  }
  error_number = 0;
  if (first_run) apply_deferred_options();
  error_number = 0;
  editor_host().show_frame();
  if (first_run && instance_counter == 1 && !editor_exited) offer_crash_recovery();
  error_number = 0;
  // Margins the start-up macros set become every open document's.
  const int right_margin_before = margin_state.right;
  if (!args.startup_command.empty() && !editor_exited) {
    run_macro(args.startup_command.c_str());
    if (&args == &startup_arguments) startup_arguments.startup_command.clear();
  }
  if (editor_exited) return 0;
  if ((first_run && r == 0) || !first_run) {
    // A start-up macro the profile does not define is no error; an unknown
    // command inside one that it defines is named at once, before the next
    // macro runs.
    r = run_macro_if_defined(instance_counter == 1 ? "[autoexec]" : "[visitagain]");
    if (error_number != 0 && !editor_exited && current_document) report_pending_error();
    if (!editor_exited && !args.xml_file_name.empty()) {
      const std::string autoexec = xml_autoexec(args.xml_file_name);
      if (autoexec != "NULL") r = run_macro(autoexec.c_str());
    }
  }
  if (!editor_exited && margin_state.right != right_margin_before) init_all_document_margins();
  startup_files_opened = true;
  if (!editor_exited && current_document && r == 0) report_pending_error();
  return r == -1 ? 0 : 1;
}

int open_handed_over_words(const std::vector<std::string>& words) {
  ++instance_counter;
  // A wrong switch has been shown; whatever was named before it is still
  // opened.
  prepare_program_arguments(words);
  return open_startup_files(startup_arguments);
}

void enter_startup_input_state() {
  if (!current_document || editor_exited) return;
  error_number = 0;
  // On the command line in English input: whether Chinese input was on in
  // the text (the default input method) is remembered for the way back.
  cmd_cursor_data(nullptr, -1);
  if (command_line_hooks.activate_default_imm) command_line_hooks.activate_default_imm();
  cmd_cursor_command(nullptr, -1);
  if (command_line_hooks.leave_chinese_input) command_line_hooks.leave_chinese_input();
  call_builtin(cmd_insert_mode, "insert mode");
  error_number = 0;
}

bool run_key_loop() {
  while (!editor_exited && !interpreter_flags.exiting) {
    if (!input_can_block && pending_key_count() == 0 && platform::event_queue().empty()) return false;
    process_next_key(1);
  }
  return true;
}

void reset_startup_state() {
  instance_counter = 1;
  startup_profile_unread = false;
  startup_arguments = StartupArguments{};
  bind_system_variable("Instance", &instance_counter);
  bind_system_variable("UserProfile", &startup_arguments.user_profile);
  for (const char* name : {"ScrDotsX", "ScrRatioX"}) bind_system_variable(name, &full_screen_width);
  for (const char* name : {"ScrDotsY", "ScrRatioY"}) bind_system_variable(name, &full_screen_height);
}
