#include "editor/command/message_commands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "editor/command/arguments.h"
#include "editor/command/bracket_scan.h"
#include "editor/core/errors.h"
#include "editor/core/host.h"
#include "editor/core/messages.h"
#include "platform/codec.h"

int cmd_message_or_hint(const char* text, int length) {
  if (length > 0 && current_arguments) {
    editor_host().kill_timer(HINT_TIMER_ID);
    message_line.hint_timer_pending = false;
    message_line.state = MESSAGE_LINE_SHOWING;
    if (error_number != 0) return 0;
    const ArgumentFrame& f = *current_arguments;
    const bool hint = f.lengths[0] == 4 && std::memcmp(f.words[0], "hint", 4) == 0;
    // What a macro shows is newer than a notice still waiting for the end
    // of the key ("File loaded" of a start-up file): the notice never
    // covers it.
    if (!hint) message_line.pending_message = 0;
    std::string body(f.words[ARGUMENT_REST], static_cast<std::size_t>(f.lengths[ARGUMENT_REST]));
    if (body.empty()) {
      if (hint) message_line.standing_hint.clear();
      write_message_line("");
      return 0;
    }
    if (hint) {
      set_standing_hint(body.data(), static_cast<int>(body.size()));
      return 0;
    }
    return cmd_message(body.c_str(), -1);
  }
  return cmd_message(text, length);
}

std::string (*error_place_hook)(const char* at) = nullptr;

namespace {

// "是否繼續？" in Big5, converted once.
const std::string& continue_question() {
  static const std::string text = platform::utf8_to_big5("是否繼續？");
  return text;
}

int error_prompt(std::string_view text, bool debug, const char* at) {
  if (message_line.quiet_run || !text.data()) return 0;
  if (error_number == 0 && !debug) return 0;
  if (!debug && is_typed_by_user(text.data())) return -1;  // reported on the message line
  // A bracket command is shown up to its matching "]"; other texts (an
  // assignment's command text) to the end of their line. Nothing past the
  // text's own length is read: a macro text need not end with a NUL.
  std::string extent;
  const std::size_t n = text.size();
  const char* end = text.data() + n;
  const int close = n > 0 && text[0] == '[' ? match_bracket(text.data() + 1, end, '[', ']') : -1;
  if (close >= 0) {
    extent.assign(text.data(), std::min<std::size_t>(static_cast<std::size_t>(close + 2), n));
  } else {
    const std::size_t lf = text.find('\n');
    extent.assign(text.substr(0, std::min<std::size_t>(lf == std::string_view::npos ? n : lf, 256)));
  }
  const std::string place = at && error_place_hook ? error_place_hook(at) : std::string();
  const std::string box = place + extent + "\n\n" + continue_question();
  const std::string caption = debug ? std::string("Debug") : error_message_text(error_number);
  if (!editor_host().ask_yes_no(box, caption)) return -1;
  if (!debug) error_number = 0;
  return 0;
}

}  // namespace

int show_error_prompt(std::string_view text, const char* at) { return error_prompt(text, false, at); }

int show_debug_prompt(std::string_view text) {
  message_line.debug_prompt = true;
  const int r = error_prompt(text, true, nullptr);
  message_line.debug_prompt = false;
  return r;
}
