#include "editor/command/external_programs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/big5.h"
#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/run_outcome.h"
#include "editor/core/system_variables.h"
#include "editor/core/host.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"

int last_launched_pid = 0;

namespace {

constexpr std::size_t EXTENSION_LIMIT = 10;

std::string_view trim(std::string_view s) {
  s = skip_blanks(s);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A file name as one argument: one pair of surrounding quotes removed.
std::string unquoted(std::string_view s) {
  s = trim(s);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return std::string(s);
}

// The next blank-separated word of text from at (quotes group blanks).
std::string_view next_word(std::string_view text, std::size_t& at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  const std::size_t start = at;
  bool quoted = false;
  while (at < text.size() && (quoted || (text[at] != ' ' && text[at] != '\t'))) {
    if (text[at] == '"') quoted = !quoted;
    at = big5::next_char(text, at);
  }
  return text.substr(start, at - start);
}

// A program that could not be started: the box says why (a run without
// a window prints it), %Error is 1, and the run's outcome holds it.
void show_start_failure(const std::string& reason, std::string_view command = "win") {
  editor_host().message_box_ok(reason.substr(0, 256), "Scrivane");
  note_run_failure("[" + std::string(command) + "] " + reason, true);
  command_results.error = 1;
}

}  // namespace

int launch_process(std::string_view command_line, int wait, int show) {
  std::vector<std::string> argv = platform::split_command_line(command_line);
  if (argv.empty()) return 0;
  const std::filesystem::path program = platform::find_program(argv[0]);
  if (program.empty()) {
    show_start_failure(argv[0] + ": " + std::strerror(ENOENT));
    return 0;
  }
  argv[0] = program.string();
  for (std::string& word : argv) word = platform::name_to_system(word);
  const platform::ProcessResult r = platform::start_process(argv, wait != 0, {}, show == 0);
  if (!r.started) {
    show_start_failure(r.error.empty() ? std::string(std::strerror(ENOENT)) : r.error);
    return 0;
  }
  if (wait == 0) last_launched_pid = r.pid;
  return 1;
}

int cmd_win(const char*, int) {
  const std::string_view rest = rest_of_command();
  bool wait = false, show = true;
  std::size_t at = 0;
  std::size_t program_at = std::string_view::npos;
  while (at < rest.size()) {
    const std::size_t start = at;
    const std::string_view word = next_word(rest, at);
    if (word.empty()) break;
    if (word[0] != '/') {
      program_at = start;
      break;
    }
    if (platform::equals_ignore_case(word, "/WAIT")) wait = true;
    else if (platform::equals_ignore_case(word, "/NOWAIT")) wait = false;
    else if (platform::equals_ignore_case(word, "/SHOW")) show = true;
    else if (platform::equals_ignore_case(word, "/HIDE")) show = false;
    else if (std::filesystem::exists(platform::name_to_system(word))) {
      // A word that is no switch but names a file is the program's path.
      program_at = start;
      break;
    }
    // Any other switch word is ignored.
  }
  if (program_at == std::string_view::npos) return 0;
  // The remaining words as written, each followed by one blank.
  std::string command_line;
  at = program_at;
  for (std::string_view word = next_word(rest, at); !word.empty(); word = next_word(rest, at)) {
    command_line.append(word);
    command_line += ' ';
  }
  if (command_line.size() > COMMAND_LINE_LIMIT + 1) {
    // Cutting would start some other command line: refuse it whole.
    set_error_detail("[win]");
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  launch_process(command_line, wait ? 1 : 0, show ? 1 : 0);
  return 0;
}

int cmd_dos(const char*, int) {
  // The command shell: COMSPEC when the user set it, else the login shell.
  command_results.error = 0;
  const char* comspec = std::getenv("COMSPEC");
  const bool named = comspec && *comspec;
  if (!named) comspec = std::getenv("SHELL");
  const std::string shell_name = comspec && *comspec ? comspec : "/bin/sh";
  std::filesystem::path shell = platform::find_program(shell_name);
  // The shell the user named in COMSPEC, or none: another would run the
  // command in a language it was not written for.
  if (shell.empty() && named) {
    show_start_failure("COMSPEC=" + shell_name + ": " + std::strerror(ENOENT), "dos");
    return 0;
  }
  if (shell.empty()) shell = "/bin/sh";

  std::string_view command = skip_blanks(rest_of_command());
  if (command.empty()) {
    // An interactive shell needs a terminal window of its own.
    const std::filesystem::path terminal = platform::find_program("x-terminal-emulator");
    if (terminal.empty()) {
      show_start_failure("x-terminal-emulator: " + std::string(std::strerror(ENOENT)), "dos");
      return 0;
    }
    const platform::ProcessResult r = platform::start_process({terminal.string()}, false, {}, true);
    if (!r.started) show_start_failure(r.error, "dos");
    else last_launched_pid = r.pid;
    return 0;
  }
  bool hidden = false;
  if (command.size() >= 3 && command[0] == '/' && command[1] == 'N' && std::isalpha(static_cast<unsigned char>(command[2]))) {
    // /NR keeps the shell window open on its system; here the command runs
    // without a window of its own either way. /NC runs it hidden.
    hidden = command[2] == 'C';
    command.remove_prefix(3);
    if (!command.empty() && command.front() == ' ') command.remove_prefix(1);
  }
  if (command.size() > COMMAND_LINE_LIMIT) {
    set_error_detail("[dos]");
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  // Running this command line through the shell is the command's job; the
  // text is the macro's own and is handed over as one argument.
  const platform::ProcessResult r =
      platform::start_process({shell.string(), "-c", std::string(command)}, false, {}, hidden);
  if (!r.started) show_start_failure(r.error, "dos");
  else last_launched_pid = r.pid;
  return 0;
}

int cmd_shellexec(const char* text, int length) {
  command_results.error = 1;
  const std::string file = length < 0 ? unquoted(text ? text : "") : unquoted(rest_of_command());
  if (file.empty()) return command_results.error;
  const std::size_t dot = file.rfind('.');
  const std::size_t slash = file.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return command_results.error;
  const std::string extension = file.substr(dot);
  if (extension.size() - 1 > EXTENSION_LIMIT || extension.size() < 2) return command_results.error;
  if (!platform::registry_key_exists(platform::RegistryRoot::ClassesRoot, extension)) return command_results.error;
  // Opened only when the desktop took the file: a failed start is no success.
  if (platform::open_with_desktop(platform::name_to_system(file))) command_results.error = 0;
  return command_results.error;
}

int cmd_eb(const char* text, int length) {
  const std::string file = length < 0 ? std::string(text ? text : "") : unquoted(rest_of_command());
  const std::filesystem::path program = platform::companion_program("octrune");
  std::vector<std::string> argv{program.string()};
  if (!file.empty()) argv.push_back(platform::name_to_system(file));
  editor_host().start_program(argv);
  return 0;
}

int start_calculator() {
  for (const char* name : {"gnome-calculator", "kcalc", "galculator", "qalculate-gtk", "xcalc"}) {
    const std::filesystem::path program = platform::find_program(name);
    if (program.empty()) continue;
    const platform::ProcessResult r = platform::start_process({program.string()}, false, {}, true);
    if (r.started) {
      last_launched_pid = r.pid;
      return 1;
    }
  }
  show_start_failure("calculator: " + std::string(std::strerror(ENOENT)));
  return 0;
}
