#include "editor/core/messages.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "editor/core/errors.h"
#include "editor/core/system_variables.h"
#include <cerrno>
#include "editor/core/host.h"
#include "editor/core/run_outcome.h"
#include "common/big5.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/events.h"
#include "platform/folders.h"

MessageLine message_line;
int (*hint_key_marks_hook)(char* text) = nullptr;
std::string horizontal_bracket_pairs;
std::string vertical_bracket_pairs;
std::string report_text;
bool command_from_keyboard = false;
bool command_from_menu = false;

namespace {

std::string message_file;    // the whole file
char message_file_language = 0;  // 'C' or 'E' when loaded by load_message_file
std::string detail_text;     // completes message 79
int error_text_number = 0;   // the error that shows error_text instead of its message
std::string error_text;
char result_buffer[MESSAGE_TEXT_LIMIT * 2 + 8];

// Fixed Big5 texts of this part, converted once from their UTF-8 source.
// A value, not a reference into a cache: one expression may join several.
std::string big5_text(const char* utf8) { return platform::utf8_to_big5(utf8); }

int table_entry(std::size_t n) {
  const auto lo = static_cast<unsigned char>(message_file[2 * n]);
  const auto hi = static_cast<unsigned char>(message_file[2 * n + 1]);
  return static_cast<std::int16_t>(lo | hi << 8);
}

// Puts text on the message line, cut to the window's width.
void put_message_line(std::string text) {
  const std::size_t width = static_cast<std::size_t>(std::max(editor_host().window_width(), 1));
  if (text.size() > width) {
    // Never end the line on half a Big5 character.
    std::size_t cut = 0;
    while (cut < text.size()) {
      const std::size_t step = static_cast<unsigned char>(text[cut]) >= 0x80 ? 2 : 1;
      if (cut + step > width) break;
      cut += step;
    }
    text.resize(cut);
  }
  message_line.shown = text;
  message_line.progress_standing = false;
  editor_host().show_message_line(text);
}

}  // namespace

void write_message_line(std::string text) {
  // What the line showed goes, and with it the hints a click pressed there.
  if (hint_key_marks_hook) hint_key_marks_hook(nullptr);
  put_message_line(std::move(text));
}

int load_message_file_from(const std::string& path) {
  std::string bytes;
  if (!platform::read_whole_file(path, bytes) || bytes.size() < 2) return -1;
  message_file = std::move(bytes);
  message_file_language = 0;
  return 0;
}

int load_message_file(char letter) {
  const char* name = letter == 'C' ? "CMESSAGE.DAT" : "EMESSAGE.DAT";
  const auto path = platform::find_data_file(name);
  if (path.empty() || load_message_file_from(path.string()) != 0) {
    editor_host().message_box_ok(std::string(name) + " open error", "Scrivane");
    return -1;
  }
  message_file_language = letter == 'C' ? 'C' : 'E';
  command_results.language.assign(1, message_file_language);
  return 0;
}

int keep_or_load_message_file(char letter) {
  if (message_file_language != (letter == 'C' ? 'C' : 'E')) return load_message_file(letter);
  command_results.language.assign(1, message_file_language);
  return 0;
}

void free_message_file() {
  message_file.clear();
  message_file.shrink_to_fit();
  message_file_language = 0;
}

const char* message_file_text(int n) {
  result_buffer[0] = '\0';
  std::size_t used = 0;
  // The index must lie inside the offset table, and the offset inside the
  // file past the table; anything else reads as an empty text.
  if (n >= 0 && message_file.size() >= 2) {
    const int table_end = table_entry(0);
    const std::size_t entry_end = 2 * static_cast<std::size_t>(n) + 2;
    if (table_end > 0 && entry_end <= static_cast<std::size_t>(table_end) &&
        entry_end <= message_file.size()) {
      const int offset = table_entry(static_cast<std::size_t>(n));
      if (offset >= table_end && static_cast<std::size_t>(offset) < message_file.size()) {
        const char* start = message_file.data() + offset;
        const void* lf = std::memchr(start, '\n', message_file.size() - static_cast<std::size_t>(offset));
        std::size_t len = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start)
                             : message_file.size() - static_cast<std::size_t>(offset);
        len = std::min<std::size_t>(len, MESSAGE_TEXT_LIMIT - 1);
        std::memcpy(result_buffer, start, len);
        used = len;
      }
    }
  }
  if (n == ERR_KEY_WITHOUT_MACRO || n == ERR_PASTE_WITHOUT_BIG5) {
    // "%s has no macro": the key's name (or the characters) takes the
    // place of the %s.
    std::string text(result_buffer, used);
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, detail_text);
    used = std::min<std::size_t>(text.size(), MESSAGE_TEXT_LIMIT - 1);
    std::memcpy(result_buffer, text.data(), used);
  }
  if (n == ERR_BAD_COMMAND) {
    const std::string tail = " -- " + detail_text.substr(0, MESSAGE_TEXT_LIMIT - 1);
    std::memcpy(result_buffer + used, tail.data(), tail.size());
    used += tail.size();
  }
  result_buffer[used] = '\0';
  return result_buffer;
}

void set_error_detail(std::string_view detail) {
  detail_text.assign(detail.substr(0, MESSAGE_TEXT_LIMIT - 1));
}

void show_numbered_message(int n) { cmd_message(message_file_text(n), -1); }

void set_error_text(int n, std::string_view text) {
  error_text_number = text.empty() ? 0 : n;
  error_text.assign(text.substr(0, MESSAGE_TEXT_LIMIT - 1));
}

std::string error_message_text(int n) {
  if (n != 0 && n == error_text_number) return error_text;
  std::string text = message_file_text(n);
  // "Not found below" names the text looked for, the detail; without one
  // (a line motion) the place and what leads to it go.
  if (const auto at = text.find("%s"); n == ERR_NOT_FOUND_BELOW && at != std::string::npos) {
    text.replace(at, 2, detail_text);
    if (detail_text.empty()) {
      std::size_t end = at;
      while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == ':')) --end;
      text.erase(end, at - end);
    }
  }
  return text;
}

int cmd_message(const char* text, int length) {
  // What a command shows now stands over a notice still pending from before
  // it (the file loaded at the start): the replace's count is not lost.
  message_line.pending_message = 0;
  editor_host().kill_timer(HINT_TIMER_ID);
  message_line.hint_timer_pending = false;
  message_line.state = MESSAGE_LINE_SHOWING;
  std::string body = text ? text : "";
  write_message_line("");
  if (body.size() > 255) body.resize(big5::safe_cut(body, 255));
  // The hints are the columns of this text from the line's first column.
  if (hint_key_marks_hook && length != MESSAGE_AS_TYPED && body.find('!') != std::string::npos) {
    std::vector<char> marked(body.begin(), body.end());
    marked.push_back('\0');
    const int shown = hint_key_marks_hook(marked.data());
    body.assign(marked.data(), static_cast<std::size_t>(std::max(shown, 0)));
  }
  put_message_line(std::move(body));
  return 0;
}

void set_standing_hint(const char* text, int length) {
  message_line.state = MESSAGE_LINE_RESTORE_HINT;
  if (!text) {
    message_line.standing_hint.clear();
    write_message_line("");
    return;
  }
  std::string hint(text, static_cast<std::size_t>(std::max(length, 0)));
  if (hint.size() > 255) hint.resize(big5::safe_cut(hint, 255));
  message_line.standing_hint = hint;
}

void drop_standing_hint() {
  set_standing_hint(nullptr, 0);
  message_line.state = MESSAGE_LINE_IDLE;
}

void clear_saved_message() {
  message_line.standing_hint.clear();
  write_message_line("");
}

void restore_message_line() {
  if (message_line.standing_hint.empty()) {
    write_message_line("");
    return;
  }
  const signed char keep = message_line.state;
  const int pending = message_line.pending_message;
  cmd_message(message_line.standing_hint.c_str(), -1);
  message_line.state = keep;
  message_line.pending_message = pending;
}

void clear_message_line() {
  write_message_line("");
  message_line.pending_message = 0;
}

void hold_message_line() { message_line.state = MESSAGE_LINE_HOLD; }

void activate_held_message() {
  if (message_line.state == MESSAGE_LINE_HOLD) message_line.state = MESSAGE_LINE_RESTORE_HINT;
}

void settle_message_line() {
  // The command whose progress it showed is done.
  end_progress_text();
  message_line.hint_timer_pending = false;
  switch (message_line.state) {
    case MESSAGE_LINE_SHOWING:
      editor_host().start_timer(HINT_TIMER_ID, HINT_TIMER_MS);
      message_line.hint_timer_pending = true;
      break;
    case MESSAGE_LINE_RESTORE_HINT:
      restore_message_line();
      break;
    default:
      break;
  }
  if (message_line.state != MESSAGE_LINE_HOLD) message_line.state = MESSAGE_LINE_IDLE;
}

void cancel_hint_timer() {
  if (!message_line.hint_timer_pending) return;
  editor_host().kill_timer(HINT_TIMER_ID);
  message_line.hint_timer_pending = false;
  if (message_line.state != MESSAGE_LINE_HOLD) restore_message_line();
}

void handle_hint_timer() {
  editor_host().kill_timer(HINT_TIMER_ID);
  message_line.hint_timer_pending = false;
  restore_message_line();
}

void report_pending_error() {
  if (error_number != 0) {
    // A run without a window prints it: an unknown command with the
    // command, as the error prompt would have shown it.
    const std::string shown = error_message_text(error_number);
    std::string noted = shown;
    if (error_number == ERR_UNKNOWN_COMMAND && !detail_text.empty()) noted += " " + detail_text;
    editor_host().note_error(noted);
    // The notice still pending comes after the next key.
    const int pending = message_line.pending_message;
    cmd_message(shown.c_str(), -1);
    message_line.pending_message = pending;
    editor_host().play_sound("ca.wav");
    error_number = 0;
    set_error_text(0, {});
  } else if (message_line.pending_message != 0) {
    show_numbered_message(message_line.pending_message);
    message_line.pending_message = 0;
  } else {
    editor_host().redraw_window();
  }
}

void set_pending_message(int n) { message_line.pending_message = n; }

void set_command_error(int code, int value) {
  command_results.error = value;
  if (command_from_keyboard || command_from_menu) error_number = code;
}

void report_file_failure(std::string_view command, std::string_view file, std::string_view reason) {
  std::string text = "[";
  text += command;
  text += "] ";
  text += file;
  text += ": ";
  text += reason;
  cmd_message(text.c_str(), MESSAGE_AS_TYPED);
  note_run_failure(text);
}

void report_failure_box(std::string_view command, std::string_view file, std::string_view head,
                        std::string_view reason) {
  if (!editor_host().can_ask_user()) {
    std::string said(head);
    if (!reason.empty()) said += " " + std::string(reason);
    report_file_failure(command, file, said);
    return;
  }
  std::string text(head);
  if (!reason.empty()) text += "\n" + std::string(reason);
  editor_host().message_box_ok(text, "Scrivane");
  std::string noted = "[" + std::string(command) + "] " + std::string(file) + ": " + std::string(head);
  if (!reason.empty()) noted += " " + std::string(reason);
  note_run_failure(noted, true);
}

void raise_out_of_memory() { error_number = ERR_OUT_OF_MEMORY; }
void raise_user_break() { error_number = ERR_USER_BREAK; }

int check_user_break() {
  constexpr std::uint32_t BREAK_KEY = 0xFFFF;
  // The window takes its waiting events first, so a Break typed during a
  // long command is seen.
  editor_host().keep_alive(false);
  if (error_number == ERR_USER_BREAK) return 1;
  if (auto e = platform::event_queue().take()) {
    if (e->type == platform::EventType::Key && e->code == BREAK_KEY) raise_user_break();
    else if (e->type == platform::EventType::Timer && e->code == HINT_TIMER_ID) handle_hint_timer();
  }
  return error_number == ERR_USER_BREAK ? 1 : 0;
}
void set_quiet_run(bool flag) { message_line.quiet_run = flag; }
void enable_progress_line(bool flag) { message_line.progress_enabled = flag; }

void show_progress_text(int n, const char* text) {
  if (!message_line.progress_enabled) return;
  write_message_line(n != 0 ? message_file_text(n) : (text ? text : ""));
  message_line.progress_standing = true;
}

void end_progress_text() {
  if (message_line.progress_standing) restore_message_line();
}

std::string_view keyboard_command_text;

bool is_typed_by_user(const char* text) {
  const char* begin = keyboard_command_text.data();
  return text && begin && text >= begin && text < begin + keyboard_command_text.size();
}

void show_windows_error(int code) {
  const std::string text = std::strerror(code == 0 ? errno : code);
  editor_host().message_box_ok(text.substr(0, 256), "Scrivane");
}

void load_bracket_pair_texts() {
  // The pairs of a message file that has none: converted at the first start only.
  static const std::string horizontal = big5_text("（）｛｝【】《》〈〉「」『』");
  static const std::string vertical = big5_text("︵︶︷︸︻︼︽︾︿﹀﹁﹂﹃﹄");
  const std::string h = message_file_text(101);
  const std::string v = message_file_text(102);
  horizontal_bracket_pairs = h.empty() ? horizontal : h.substr(0, big5::safe_cut(h, 31));
  vertical_bracket_pairs = v.empty() ? vertical : v.substr(0, big5::safe_cut(v, 31));
}
