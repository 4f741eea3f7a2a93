/*
 * Carries out a macro's message commands by handing text to the editor host. The single pop-up's
 * open flag and text are kept here, so callers can ask about them without going to the host:
 * opening closes the previous pop-up first, changing does nothing unless one is open, and closing
 * clears both. The question boxes work differently, waiting for the host's answer and leaving it
 * as "Y" or "N" in wait_key_text. init_message_window resets the state and installs close_popup as
 * the hook.
 */
#include "editor/dialogs/message_window.h"

#include "editor/command/arguments.h"
#include "editor/command/input_events.h"
#include "editor/command/interpreter.h"
#include "editor/core/messages.h"
#include "editor/dialogs/user_dialog_state.h"
#include "editor/shell/prompts.h"
#include "editor/core/host.h"
#include "editor/shell/cell_screen.h"
#include "editor/xml/big5_text.h"

namespace {

bool popup_open = false;
std::string popup_text;

constexpr std::size_t MESSAGE_BOX_TEXT_LIMIT = 80;

// The text a message command shows: the rest of the command without its
// surrounding double quotes, or the text given directly.
std::string message_argument(const char* text, int length) {
  // A negative length marks a direct call, so text is taken whole with its quotes left on, and
  // null becomes an empty string.
  if (length < 0) return text ? std::string(text) : std::string();
  std::string_view rest = skip_blanks(rest_of_command());
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
  return std::string(rest);
}

void close_popup() {
  if (!popup_open) return;
  popup_open = false;
  popup_text.clear();
  editor_host().close_popup_message();
}

}  // namespace

const std::string& dialog_caption() {
  static const std::string caption = b5("對話窗");
  return caption;
}

int cmd_open_message(const char* text, int length) {
  close_popup();
  popup_text = message_argument(text, length);
  popup_open = true;
  editor_host().show_popup_message(popup_text);
  // Give the window a moment to paint before the macro goes on.
  if (input_can_block) wait_ticks_or_key(1);
  return 0;
}

int cmd_change_message(const char* text, int length) {
  if (!popup_open) return 0;
  const std::string raw = message_argument(text, length);
  std::string shown;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    // A byte from 0x80 up leads a two-byte Big5 character and is copied together with its trail
    // byte. The trail byte may equal a backslash, which before an n would otherwise turn into a
    // line break.
    if (c >= 0x80 && i + 1 < raw.size()) {
      shown.append(raw, i, 2);
      ++i;
    } else if (c == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') {
      shown += '\n';
      ++i;
    } else {
      shown += static_cast<char>(c);
    }
  }
  popup_text = shown;
  editor_host().show_popup_message(popup_text);
  return 0;
}

int cmd_close_message(const char*, int) {
  close_popup();
  return 0;
}

int cmd_message_ok2(const char* text, int length) {
  const std::string shown = cut_dialog_text(message_argument(text, length), MESSAGE_BOX_TEXT_LIMIT);
  // [message_ok2] asks OK/Cancel; the keyword's last character tells.
  std::string_view keyword = length < 0 ? std::string_view() : std::string_view(text, static_cast<std::size_t>(length));
  // With no space, find gives npos and the whole keyword stays. "message_ok2 Continue?" is cut to
  // "message_ok2" and asks OK/Cancel; a direct call has an empty keyword and gets the plain OK
  // box.
  keyword = keyword.substr(0, keyword.find(' '));
  const bool with_cancel = !keyword.empty() && keyword.back() == '2';
  refresh_screen();
  bool ok = true;
  if (with_cancel) ok = editor_host().ask_ok_cancel(shown, dialog_caption());
  else editor_host().message_box_ok(shown, dialog_caption());
  wait_key_text = ok ? "Y" : "N";
  return 0;
}

int cmd_message_yn(const char* text, int length) {
  const std::string shown = cut_dialog_text(message_argument(text, length), MESSAGE_BOX_TEXT_LIMIT);
  refresh_screen();
  const bool yes = editor_host().ask_yes_no(shown, dialog_caption());
  wait_key_text = yes ? "Y" : "N";
  return yes ? 'Y' : 'N';
}

bool message_window_open() { return popup_open; }
const std::string& message_window_text() { return popup_text; }

void message_box_ok(std::string_view text) {
  refresh_screen();
  editor_host().message_box_ok(text, dialog_caption());
}

void message_box_numbered(int n) { message_box_ok(message_file_text(n)); }

void init_message_window() {
  popup_open = false;
  popup_text.clear();
  close_message_window_hook = close_popup;
}
