#include "editor/recorder/keystroke_recorder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <strings.h>

#include "editor/command/arguments.h"
#include "editor/command/definitions.h"
#include "editor/core/errors.h"
#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/command/key_table.h"
#include "editor/core/messages.h"
#include "editor/shell/prompts.h"
#include "editor/core/system_variables.h"
#include "editor/dialogs/message_window.h"
#include "editor/document/document_ring.h"
#include "editor/document/typing_basics.h"
#include "editor/menus/toolbar.h"
#include "editor/shell/status_line.h"
#include "editor/links/command_targets.h"
#include "platform/atomic_file_writer.h"
#include "platform/regular_file.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace {

constexpr int MSG_PLAYBACK_KEY_REFUSED = 68;
constexpr int MSG_REPEAT_PROMPT = 94;
constexpr int MSG_RECORDING_STOPPED = 113;
constexpr int MSG_PLAYBACK_ENDED = 154;
constexpr int MSG_RECORDING = 157;
constexpr int MSG_WORKING = 183;
constexpr int LINE_BREAK_AT = 76;
constexpr std::size_t BRACKET_LIMIT = 4096;

struct Recording {
  // The recording goes to a new file beside the one named, which takes its
  // place when the recording ends: a file that cannot be written whole
  // (a full disk) is reported and the old one stays.
  std::unique_ptr<platform::AtomicFileWriter> file;
  std::string name;  // Big5, for the report
  int start_key = 0;
  bool in_quotes = false;
  bool lead_written = false;  // the last plain byte opened a Big5 character
  int line_length = 0;
};

struct Playback {
  std::FILE* file = nullptr;
  bool in_quotes = false;
  bool lead_read = false;  // the last byte returned opened a Big5 character
  int start_key = 0;
  bool pass_did_something = false;  // a key or command came in this pass
};

Recording recording;
Playback playback;
std::int32_t in_record = 0;  // %InRecord

void write(const std::string& s) {
  if (!recording.file) return;
  recording.file->write(s);
  for (char c : s) recording.line_length = c == '\n' ? 0 : recording.line_length + 1;
}

// Puts the recorded file in place of the one named; false, reported, when
// any write of it failed.
bool finish_recording_file() {
  if (!recording.file) return true;
  if (recording.file->commit()) return true;
  report_write_failure("record", recording.name, platform::name_from_system(recording.file->error()));
  return false;
}

void open_quote() {
  if (!recording.in_quotes) write("\"");
  recording.in_quotes = true;
}

void close_quote() {
  if (recording.in_quotes) write("\"");
  recording.in_quotes = false;
  recording.lead_written = false;
}

// An item outside quotes, then a line break once the line is long.
void write_item(const std::string& item) {
  write(item);
  if (recording.line_length >= LINE_BREAK_AT) write("\n");
}

// The macro of a key's row (the xdef binding while there are any), or
// null for a key without one.
const std::string* key_macro(int code, std::string& holder) {
  const KeyDefinition* row = nullptr;
  for (int i = 0; i < key_table_size(); ++i)
    if ((key_rows()[i].code & 0xFFFF) == static_cast<std::uint32_t>(code & 0xFFFF)) {
      row = &key_rows()[i];
      break;
    }
  if (!row) return nullptr;
  if (xdef_count > 0) {
    const XdefEntry* entry = find_xdef_key(row->name);
    if (!entry) return nullptr;
    holder = entry->text;
    return &holder;
  }
  return row->has_macro ? &row->macro : nullptr;
}

// The character a key types, or -1 when it is no plain character.
int plain_character(int code, const std::string* macro) {
  if (code > 0 && code <= 255) return code;
  if (macro && macro->size() == 3 && ((*macro)[0] == '"' || (*macro)[0] == '\''))
    return static_cast<unsigned char>((*macro)[1]);
  return -1;
}

void set_recording(bool on) {
  keystrokes.recording = on;
  keystrokes.record_key = on ? record_key : nullptr;
  in_record = on ? 1 : 0;
  check_toolbar_record_button(on ? 1 : 0);
  if (current_document) draw_status_file_name();
}

void end_playback() {
  keystrokes.playing = false;
  if (playback.file) std::fclose(playback.file);
  playback = Playback{};
}

// Reads a bracket command from the playback file after its "[": the text
// with its brackets, or empty with an error set when it has no "]" or is
// too long.
std::string read_bracket_command() {
  std::string command = "[";
  for (;;) {
    const int c = std::fgetc(playback.file);
    if (c == EOF) {
      error_number = ERR_NO_MATCHING_BRACKET;
      return {};
    }
    command += static_cast<char>(c);
    if (c == ']') return command;
    if (command.size() >= BRACKET_LIMIT) {
      set_error_detail("[playback: command longer than 4095 bytes]");
      error_number = ERR_BAD_COMMAND;
      return {};
    }
  }
}

// Whether a key's macro runs [playback] (with or without a file).
bool starts_playback(const std::string& macro) {
  for (std::size_t at = macro.find("[playback"); at != std::string::npos; at = macro.find("[playback", at + 1)) {
    const char next = at + 9 < macro.size() ? macro[at + 9] : '\0';
    if (next == ']' || next == ' ') return true;
  }
  return false;
}

}  // namespace

int record_key(int code) {
  if (!recording.file) return 0;
  std::string holder;
  const std::string* macro = key_macro(code, holder);
  const int ch = code == 1 ? -1 : plain_character(code, macro);
  if (ch >= 0 && (recording.lead_written || ch >= 0x80 || (ch != '"' && ch != '[' && ch != ']' && ch != '\\' && ch != '%'))) {
    // A second byte of a Big5 character is written as it is, whatever it
    // looks like.
    open_quote();
    write(std::string(1, static_cast<char>(ch)));
    recording.lead_written = !recording.lead_written && ch >= 0x80;
    return 0;
  }
  if (ch >= 0) {
    // A byte that quoted text would not carry unchanged.
    const bool was_open = recording.in_quotes;
    if (was_open) write("\"");
    recording.in_quotes = false;
    write("[asc " + std::to_string(ch) + "]");
    if (was_open) open_quote();
    else if (recording.line_length >= LINE_BREAK_AT) write("\n");
    return 0;
  }
  if (macro && starts_playback(*macro)) {
    message_box_numbered(MSG_PLAYBACK_KEY_REFUSED);
    return -1;
  }
  close_quote();
  if (code == 1 || (recording.start_key != 0 && code == recording.start_key)) return 0;
  write_item("[key " + key_name_of_code(code) + "]");
  return 0;
}

int cmd_record(const char*, int) {
  if (keystrokes.recording) {
    // Typed text still in quotes ends with its closing quote, however the
    // recording is stopped (its key, a menu item, a toolbar button).
    close_quote();
    const bool written = finish_recording_file();
    recording = Recording{};
    set_recording(false);
    if (!written) {
      error_number = ERR_CANNOT_WRITE_FILE;
      return -1;
    }
    set_pending_message(MSG_RECORDING_STOPPED);
    return 0;
  }
  const char* given = argument_text(1);
  const std::string name = given && *given ? std::string(given) : platform::name_from_system((platform::temp_folder() / "record.pro").string());
  if (!may_write_target("record", name)) {
    error_number = ERR_BAD_FILE_NAME;
    return -1;
  }
  auto file = std::make_unique<platform::AtomicFileWriter>(platform::name_to_system(name));
  if (!file->ok()) {
    report_write_failure("record", name, platform::name_from_system(file->error()));
    error_number = ERR_BAD_FILE_NAME;
    return -1;
  }
  recording = Recording{};
  recording.file = std::move(file);
  recording.name = name;
  const bool in_command = current_document && (current_document->flags & DOC_IN_COMMAND_LINE);
  write(std::string(in_command ? "[cursor command]" : "[cursor data]") + (replace_mode ? "[replace mode]" : "[insert mode]") +
        "\n");
  if (!recording.file->ok()) {
    // Not even the first line could be written (a full disk): no recording.
    finish_recording_file();
    recording = Recording{};
    error_number = ERR_CANNOT_WRITE_FILE;
    return -1;
  }
  set_pending_message(MSG_RECORDING);
  // A recording started from the command line has no start key: its Enter
  // is an ordinary key to record.
  recording.start_key = command_from_keyboard ? 0 : current_key;
  set_recording(true);
  return 0;
}

int read_playback_key() {
  if (!playback.file) return 0;
  for (;;) {
    const int c = std::fgetc(playback.file);
    if (c == EOF) break;
    if (playback.lead_read) {
      playback.lead_read = false;
      return c;
    }
    if (c == '"') {
      playback.in_quotes = !playback.in_quotes;
      continue;
    }
    if (c == '\r' || c == '\n') continue;
    if (c == '[' && !playback.in_quotes) {
      const std::string command = read_bracket_command();
      if (command.empty()) {
        end_playback();
        return 0;
      }
      if (command.size() > 5 && strncasecmp(command.c_str(), "[key ", 5) == 0) {
        std::string name = command.substr(5, command.size() - 6);
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        const int code = find_key_code(name);
        if (code < 0) {
          error_number = ERR_KEY_USER_MACRO;
          end_playback();
          return 0;
        }
        playback.pass_did_something = true;
        return code;
      }
      playback.pass_did_something = true;
      run_macro(command.c_str());
      if (error_number != 0 || !keystrokes.playing) {
        end_playback();
        return 0;
      }
      continue;
    }
    if (c >= 0x80) playback.lead_read = true;
    playback.pass_did_something = true;
    return c;
  }
  // The end of one pass over the file.
  set_pending_message(MSG_PLAYBACK_ENDED);
  // A file with nothing to play ends even when it was to repeat for ever.
  if (keystrokes.repeat_count == 0 || error_number != 0 || !playback.pass_did_something) {
    end_playback();
    report_pending_error();
  } else {
    std::rewind(playback.file);
    playback.in_quotes = false;
    playback.lead_read = false;
    playback.pass_did_something = false;
    if (keystrokes.repeat_count > 0) --keystrokes.repeat_count;
  }
  previous_key = playback.start_key;
  return 0;
}

int cmd_playback(const char* text, int length) {
  if (keystrokes.playing) {
    keystrokes.playing = false;
    set_pending_message(MSG_PLAYBACK_ENDED);
    return 0;
  }
  std::string name;
  if (length < 0 && text) {
    name = platform::name_to_system(text);
  } else if (const char* given = argument_text(1)) {
    name = platform::name_to_system(given);
    std::error_code ec;
    if (!std::filesystem::exists(name, ec) && !platform::is_absolute_path(name)) {
      const auto beside = platform::find_in_folder(platform::program_folder(), name);
      if (!beside.empty()) name = beside.string();
    }
  } else {
    const auto found = platform::find_data_file("macro/macro1.pro");
    name = (found.empty() ? platform::program_file("macro/macro1.pro") : found).string();
  }
  std::FILE* file = platform::fopen_regular_file(name);
  if (!file) {
    error_number = ERR_BAD_FILE_NAME;
    return -1;
  }
  if (playback.file) std::fclose(playback.file);
  playback = Playback{};
  playback.file = file;
  playback.start_key = current_key;
  keystrokes.playing = true;
  show_progress_text(MSG_WORKING, nullptr);
  if (current_document) draw_status_file_name();
  // The keys are read and handled here, pass after pass, until the file
  // ends, a key fails or a command stops the playback.
  while (keystrokes.playing) {
    const int key = read_next_key(0);
    if (key == 0) continue;
    dispatch_key(key);
    if (error_number != 0 || !keystrokes.playing) {
      stop_playback_and_repeat();
      break;
    }
  }
  const int error = error_number;
  end_playback();
  if (current_document) draw_status_file_name();
  return error != 0 ? -1 : 0;
}

int cmd_repeat_key(const char*, int) {
  std::string answer;
  if (!prompt_line_input(MSG_REPEAT_PROMPT, answer, 6)) return 0;
  const std::string_view text = skip_blanks(answer);
  int count = 0;
  if (!text.empty() && text[0] == '*') {
    count = -1;
  } else {
    const std::string digits(text);
    char* end = nullptr;
    const long n = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || end == digits.c_str() || (*end != '\0' && *end != ' ') || n < 0) {
      error_number = ERR_BAD_REPEAT_COUNT;
      return -1;
    }
    count = static_cast<int>(n) - 1;
  }
  keystrokes.repeat_count = count;
  keystrokes.repeat_armed = true;
  return 0;
}

void close_keystroke_files() {
  // A recording still running at the end keeps what it recorded.
  if (recording.file) finish_recording_file();
  recording = Recording{};
  if (playback.file) std::fclose(playback.file);
  playback = Playback{};
  keystrokes.recording = false;
  keystrokes.playing = false;
  keystrokes.record_key = nullptr;
  in_record = 0;
}

void init_keystroke_recorder() {
  close_keystroke_files();
  keystrokes.next_playback_key = read_playback_key;
  bind_system_variable("InRecord", &in_record);
}
