/*
 * Opens the link under the cursor, or an address given to [gotourl]. follow_link_under_cursor
 * takes the link from find_link_at_cursor and sends a file link to follow_file_link, which works
 * inside the editor, and the others to open_url_or_mail, which starts an outside program. Texts
 * shown to the user are written in UTF-8 and pass through b5 first, as the editor's own strings
 * are Big5.
 */
#include "editor/weblinks/link_follow.h"

#include <cctype>
#include <string_view>

#include "common/big5.h"
#include "editor/command/arguments.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/motion_commands.h"
#include "editor/core/host.h"
#include "editor/links/document_lines.h"
#include "editor/links/document_links.h"
#include "editor/links/program_runs.h"
#include "editor/mail/mail_program.h"
#include "editor/command/builtin_calls.h"
#include "editor/links/save_quit.h"
#include "editor/editing/position_commands.h"
#include "platform/codec.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace {

std::string b5(const char* utf8) { return platform::utf8_to_big5(utf8); }

// One getter serves both variables. Index 2 is the first letter after "Is", "U" or "M", so a
// further variable bound to it would need its own case.
void get_link_flag(SystemVariable& row) {
  const int kind = find_link_at_cursor().kind;
  // %IsURLAddr answers for file links only; %IsMailAddr for addresses.
  const char which = row.name[2];
  row.number = which == 'U' ? (kind == LINK_FILE ? 1 : 0) : (kind == LINK_MAIL ? 1 : 0);
}

bool starts_no_case(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(word[i])))
      return false;
  return true;
}

// The registered browser command, cut to its program part as the
// registration's own conventions ask ("-nohome", the "%1" placeholder).
std::vector<std::string> registered_browser() {
  const auto command = platform::registry_get_string(platform::RegistryRoot::ClassesRoot,
                                                     "http\\shell\\open\\command", "");
  if (!command || command->empty()) return {};
  std::string c = *command;
  if (const std::size_t cut = c.find("-nohome"); cut != std::string::npos) c.resize(cut);
  // The character before the placeholder goes too, be it a quote or a blank: b.exe "%1" is cut to
  // b.exe and a blank, with no quote left open for split_command_line. The test for 0 keeps cut -
  // 1 from wrapping round.
  if (const std::size_t cut = c.find("%1"); cut != std::string::npos) c.resize(cut == 0 ? 0 : cut - 1);
  return platform::split_command_line(c);
}

// The text after the first "#" that follows the label's own text is a
// reference to it, not the label: the first finding not directly after a
// "#" is the label's place.
bool find_label(Document& doc, const std::string& label, int& line, int& column) {
  const std::vector<std::string> lines = document_lines(doc);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& text = lines[n];
    for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
      // A match that begins on the second byte of a Big5 pair is not the label but a chance
      // likeness of bytes.
      if (big5::is_trail_position(text, at)) continue;
      if (at > 0 && text[at - 1] == '#') continue;
      line = static_cast<int>(n);
      column = static_cast<int>(at);
      return true;
    }
  }
  return false;
}

// Returns LINK_FILE whatever happens, so the result tells the kind of link and not whether the
// file opened. The text must contain "://", as file links from find_link do.
int follow_file_link(const std::string& link) {
  std::string rest = link.substr(link.find("://") + 3);
  std::string anchor;
  if (const std::size_t hash = rest.find('#'); hash != std::string::npos) {
    anchor = rest.substr(hash + 1);
    rest.resize(hash);
  }
  // An unbracketed link ends before either character, so they can arrive only from a link written
  // in angle brackets.
  if (rest.empty() || rest.find('"') != std::string::npos || rest.find(']') != std::string::npos) return LINK_FILE;
  Document* before = current_document;
  // Saved before edit_document, which may change current_document; this is the place that
  // "position 1" goes back to below.
  save_named_position("1");
  if (!edit_document(rest)) return LINK_FILE;
  const bool other = current_document != before;
  commit_current_line();
  leave_command_line();
  if (const std::size_t at = anchor.find("line "); at != std::string::npos) {
    const int number = std::atoi(anchor.c_str() + at + 5);
    if (number > 0) {
      goto_line_in_window(std::min(number, current_document->line_count) - 1);
    }
  } else if (!anchor.empty()) {
    std::size_t lead = 0;
    while (lead < anchor.size() && anchor[lead] == ' ') ++lead;
    const std::string label = anchor.substr(lead);
    int line = 0, column = 0;
    if (!label.empty() && find_label(*current_document, label, line, column)) {
      goto_line_in_window(line);
      goto_column(column);
      cmd_message(b5("按 Alt-End!a-end! 回到原位置").c_str(), -1);
    } else {
      // The label is missing: q is called when the link led to another document, and position 1
      // when it pointed into the same one.
      if (other) call_builtin(cmd_q, "q");
      else call_builtin(cmd_position, "position 1");
      cmd_message(b5("找不到對應標籤").c_str(), -1);
    }
  }
  editor_host().redraw_window();
  return LINK_FILE;
}

}  // namespace

FoundLink find_link_at_cursor() {
  if (!current_document) return {};
  return find_link(std::string_view(line_buffer, static_cast<std::size_t>(line_length)),
                   current_document->cursor_column);
}

int follow_link_under_cursor() {
  const FoundLink link = find_link_at_cursor();
  if (link.kind == LINK_NONE) return 0;
  // Tested ahead of the branches, so the limit holds for file links as well as for web and mail.
  if (link.text.size() > LINK_TEXT_LIMIT) {
    // Longer than any link the editor follows: left alone, and said so.
    editor_host().message_box_ok(b5("連結太長，無法開啟"), "Scrivane");
    return link.kind;
  }
  if (link.kind == LINK_FILE) return follow_file_link(link.text);
  open_url_or_mail(link.kind, link.text);
  return link.kind;
}

int open_url_or_mail(int kind, const std::string& text) {
  if (kind == LINK_MAIL) return start_mail_program_with_address(text);
  std::string url = text;
  if (starts_no_case(url, "URL=")) url.erase(0, 4);
  // The search goes on from the same place, which ends because "%22" holds no quote itself.
  for (std::size_t at = url.find('"'); at != std::string::npos; at = url.find('"', at)) url.replace(at, 1, "%22");
  // This has to follow the removal of "URL=", or "URL=-x" would get past it.
  if (url.empty() || url[0] == '-') {
    // Nothing to open, or a text a browser would take for one of its options.
    editor_host().message_box_ok(b5("無法開啟這個位址"), "Scrivane");
    return 0;
  }
  // The desktop's opener is tried only when no browser command is registered. A registered program
  // that tool_path cannot find leads to the message below instead.
  std::vector<std::string> argv = registered_browser();
  ProgramRun run;
  if (!argv.empty()) {
    const std::filesystem::path program = tool_path(argv[0]);
    if (!program.empty()) {
      argv[0] = program.string();
      // Added as an argument of its own after any options the registration holds, so blanks in the
      // address do not split it.
      argv.push_back(url);
      run = run_program(argv, false);
    }
  } else if (platform::open_with_desktop(platform::big5_to_utf8(url))) {
    run.started = true;
  }
  if (!run.started) {
    editor_host().message_box_ok(b5("沒有可執行的程式"), "Scrivane");
    return 0;
  }
  return 1;
}

// A length of 0 or more means a typed command, whose rest is the address; a negative one means
// that text itself is the address. The result is 0 even if nothing could be opened.
int cmd_gotourl(const char* text, int length) {
  std::string url;
  if (length >= 0) {
    const std::string_view rest = skip_blanks(rest_of_command());
    url.assign(rest);
  } else if (text) {
    url = text;
  }
  while (!url.empty() && url.back() == ' ') url.pop_back();
  if (url.empty()) return 0;
  // open_url_or_mail does not look at the length, so the limit is applied before the call.
  if (url.size() > LINK_TEXT_LIMIT) {
    editor_host().message_box_ok(b5("連結太長，無法開啟"), "Scrivane");
    return 0;
  }
  open_url_or_mail(LINK_WEB, url);
  return 0;
}

void init_weblinks() {
  set_system_variable_getter("IsURLAddr", get_link_flag);
  set_system_variable_getter("IsMailAddr", get_link_flag);
}
