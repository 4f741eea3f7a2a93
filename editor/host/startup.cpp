/*
 * Takes the editor from a command line to a running key loop. The text is parsed into a
 * StartupArguments, which open_startup_files then acts on in a fixed order: profile, named files,
 * deferred options, startup command, [autoexec]. Failures travel through the shared error_number,
 * which is cleared between steps so that an old error is not taken for a new one.
 */
#include "editor/host/startup.h"

#include "editor/command/set_options.h"

#include <cctype>

#include "editor/command/errors.h"
#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/command/macro_files.h"
#include "editor/command/macro_quote.h"
#include "editor/command/messages.h"
#include "editor/document/document_ring.h"
#include "editor/host/host.h"
#include "editor/links/save_quit.h"
#include "platform/events.h"

namespace {

constexpr std::size_t TOKEN_LIMIT = 259;

bool ends_with_txt(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tail == ".TXT";
}

// One name from text at i; i moves past it.
std::string take_token(const std::string& text, std::size_t& i) {
  const std::string rest = text.substr(i);
  std::string name;
  // Such a path has no quotes to mark its end, so the whole remaining text is taken as the name,
  // blanks included.
  if (rest.size() > 1 && rest[1] == ':' && ends_with_txt(rest)) {
    name = rest;  // a drive path with blanks
    i = text.size();
  } else if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
    const std::size_t close = rest.find(rest[0], 1);
    name = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    // For "a b" in quotes the closing quote is at 4, so the name is the 3 characters between and i
    // moves 5. Without a closing quote the rest of the text is the name.
    i += close == std::string::npos ? rest.size() : close + 1;
  } else {
    const std::size_t blank = rest.find(' ');
    name = rest.substr(0, blank);
    i += name.size();
  }
  // Cut after i has moved, so the excess is dropped instead of being read as another name.
  if (name.size() > TOKEN_LIMIT) name.resize(TOKEN_LIMIT);
  return name;
}

}  // namespace

bool parse_command_line(const std::string& text, StartupArguments& args) {
  args.file_names.clear();
  args.startup_command.clear();
  // With no slash there can be no switch, so the text is one file name and its blanks need no
  // quotes.
  if (!text.empty() && text.find('/') == std::string::npos) {
    std::string name = text;
    if (name.front() == '"' && name.size() >= 2) name = name.substr(1, name.size() - 2);
    args.file_names.push_back(name);
    return true;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ') {
      ++i;
      continue;
    }
    if (c == '/') {
      // Tested before the general form because this switch takes no "=" and no value. The letters
      // are matched in upper case.
      if (i + 1 < text.size() && text[i + 1] == 'B') {
        args.batch = true;
        i += 2;
        continue;
      }
      if (i + 2 >= text.size() || text[i + 2] != '=') return false;
      const char letter = text[i + 1];
      i += 3;
      if (letter == 'D') {
        if (i >= text.size() || text[i] != '[') return false;
        const std::size_t close = text.find(']', i);
        // The slice stops before the bracket and one is added back, so an unclosed "/D=[top" also
        // yields "[top]".
        args.startup_command = text.substr(i, close == std::string::npos ? std::string::npos : close - i) + "]";
        i = close == std::string::npos ? text.size() : close + 1;
      } else if (letter == 'P') {
        args.macro_file_name = take_token(text, i);
        args.macro_file_given = true;
      } else if (letter == 'U') {
        args.user_profile = take_token(text, i);
      } else {
        return false;
      }
      continue;
    }
    std::string name = take_token(text, i);
    // Names past the tenth are still consumed, so switches after them are parsed.
    if (args.file_names.size() < 10) args.file_names.push_back(name);
  }
  return true;
}

std::string join_command_line(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!line.empty()) line += ' ';
    // An argument that already holds a quote is passed on as it is, since a second pair around it
    // would end at the inner one.
    if (arg.find(' ') != std::string::npos && arg.find('"') == std::string::npos) line += '"' + arg + '"';
    else line += arg;
  }
  return line;
}

int open_startup_files(const StartupArguments& args) {
  batch_mode = args.batch;
  background_run = args.batch;
  int r = 0;
  error_number = 0;
  // A missing default profile is no error; a named one is.
  if (load_profile(args.macro_file_name) != 0) {
    if (args.macro_file_given) {
      editor_host().message_box_ok(message_file_text(error_number), "");
      r = -1;
    }
    error_number = 0;
    reset_interpreter_state();
  }
  // The first file that fails ends the loop: its message is shown and the names after it are not
  // opened.
  for (const std::string& name : args.file_names) {
    run_macro(("[e " + quote_macro_argument(name) + "]").c_str());
    if (error_number != 0) {
      editor_host().message_box_ok(message_file_text(error_number), "");
      error_number = 0;
      break;
    }
  }
  // The steps below expect a document. If even NONAME cannot be opened, the editor exits with that
  // error as its code.
  if (document_count == 0) {
    run_macro("[e NONAME]");
    if (document_count == 0) {
      exit_editor(error_number);
      return 0;
    }
  }
  // Options the profile set before any document was open take effect now.
  apply_deferred_options();
  error_number = 0;
  if (!args.startup_command.empty()) run_macro(args.startup_command.c_str());
  // [autoexec] is skipped when a named profile failed to load or the startup command has already
  // quit the editor.
  if (r == 0 && !editor_exited) r = run_macro_quietly("[autoexec]");
  startup_files_opened = true;
  return r == -1 ? 0 : 1;
}

bool run_key_loop() {
  while (!editor_exited && !interpreter_flags.exiting) {
    // Checked before each key: when input cannot block and both queues are empty, no further key
    // can come, so the loop gives up instead of waiting for one.
    if (!input_can_block && pending_key_count() == 0 && platform::event_queue().empty()) return false;
    process_next_key(1);
  }
  return true;
}
