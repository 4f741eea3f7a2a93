/*
 * Turns the text of a mail command into a MailRequest for write_mail_handover. The keyword picks
 * the path: mailnew just starts the mail program, maildoc sends a file as an attachment, and mail
 * sends it as the body. parse_mail_options splits the text at its option words, and
 * message_file_of_document supplies the current document when the options name no file. Failures
 * are told through error_number and command_results.error, the latter cleared when cmd_mail
 * begins.
 */
#include "editor/mail/mail_commands.h"

#include <cctype>
#include <cstring>

#include "editor/command/arguments.h"
#include "editor/core/errors.h"
#include "editor/core/system_variables.h"
#include "editor/document/document_ring.h"
#include "editor/links/document_links.h"
#include "editor/links/save_quit.h"
#include "editor/mail/mail_handover.h"
#include "editor/mail/mail_program.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace {

// The values index kOptionWords, so both must keep the same order; OPT_NONE comes last and doubles
// as the number of words.
enum OptionWord { OPT_TO, OPT_CC, OPT_SUBJECT, OPT_NEWS, OPT_SEND, OPT_ATTACH, OPT_MESSAGE, OPT_NOMESSAGE, OPT_NONE };

// The option words in the order they are tried.
constexpr const char* kOptionWords[] = {"to", "cc", "subject", "news", "send", "attach", "message", "nomessage"};

bool word_ends(char c) { return c == '=' || c == ':' || c == ' ' || c == '\t' || c == ']'; }

// The option whose word follows the "/" at `at`, and the length of that word.
OptionWord option_at(std::string_view text, std::size_t at, std::size_t& word_length) {
  if (text[at] != '/' || (at > 0 && text[at - 1] != ' ' && text[at - 1] != '\t')) return OPT_NONE;
  for (int k = 0; k < OPT_NONE; ++k) {
    const std::size_t n = std::strlen(kOptionWords[k]);
    if (at + 1 + n > text.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < n && same; ++i)
      same = std::tolower(static_cast<unsigned char>(text[at + 1 + i])) == kOptionWords[k][i];
    if (!same) continue;
    // A longer word that merely begins with an option's name is passed over: "/total" is not
    // "/to".
    if (at + 1 + n < text.size() && !word_ends(text[at + 1 + n])) continue;
    word_length = n;
    return static_cast<OptionWord>(k);
  }
  return OPT_NONE;
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == ']')) s.remove_suffix(1);
  return std::string(s);
}

// The last part of a document name, with a leading "." dropped.
std::string copy_name_of(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  std::string part = slash == std::string::npos ? name : name.substr(slash + 1);
  if (!part.empty() && part[0] == '.') part.erase(0, 1);
  return part;
}

// The file that stands for the current document: its own file when it is
// saved, else a copy "_name" in the temp folder. Empty (error set) when no
// copy could be written.
std::string message_file_of_document() {
  Document* doc = current_document;
  if (!doc) return {};
  commit_current_line();
  // An unmodified document that is not a work document is handed on under its own name; for others
  // the current text is written to a copy.
  if (!is_document_modified(doc) && !doc->is_work_document()) return doc->name;
  const std::string copy =
      platform::name_from_system((platform::temp_folder() / platform::name_to_system("_" + copy_name_of(doc->name))).string());
  if (write_document_and_close(*doc, copy, false, false) != 0) return {};
  return copy;
}

}  // namespace

MailOptions parse_mail_options(std::string_view text) {
  MailOptions o;
  std::size_t at = 0;
  OptionWord current = OPT_NONE;
  std::size_t value_start = 0;
  // Closes the option read so far, its value ending where the next option begins or the text ends.
  // A word at the very end puts value_start past the end, and the comparison keeps substr from
  // throwing. A repeated option overwrites the earlier value.
  const auto finish = [&](std::size_t end) {
    if (current == OPT_NONE) return;
    const std::string value = value_start < end ? trimmed(text.substr(value_start, end - value_start)) : "";
    switch (current) {
      case OPT_TO: o.to_given = true; o.to = value; break;
      case OPT_CC: o.cc_given = true; o.cc = value; break;
      case OPT_SUBJECT: o.subject_given = true; o.subject = value; break;
      case OPT_NEWS: o.news_given = true; o.news = value; break;
      case OPT_SEND: o.send = true; break;
      case OPT_ATTACH: o.attach_given = true; o.attach = value; break;
      case OPT_MESSAGE: o.message_given = true; o.message = value; break;
      case OPT_NOMESSAGE: o.no_message = true; break;
      case OPT_NONE: break;
    }
  };
  for (; at < text.size(); ++at) {
    if (static_cast<unsigned char>(text[at]) >= 0x80) {
      ++at;  // a Big5 character is never an option's "/"
      continue;
    }
    std::size_t n = 0;
    const OptionWord w = option_at(text, at, n);
    if (w == OPT_NONE) continue;
    finish(at);
    // In "/to=ann /send" the first word has n = 2, so value_start becomes 4; the slash at 8 then
    // closes the value, and "ann " is trimmed to "ann".
    current = w;
    // The value begins one character after the word (after "=", ":" or a blank).
    value_start = at + 1 + n + 1;
    at += n;
  }
  finish(text.size());
  return o;
}

int cmd_readmail(const char*, int) { return 0; }

int cmd_mail(const char* text, int length) {
  commit_current_line();
  command_results.error = 0;
  std::string keyword = "mail";
  std::string_view rest;
  // Parsed arguments supply both the keyword and the options; a call with a negative length or no
  // parsed words passes bare options and counts as "mail".
  if (length >= 0 && current_arguments && current_arguments->words[0]) {
    keyword.assign(current_arguments->words[0], static_cast<std::size_t>(current_arguments->lengths[0]));
    rest = rest_of_command();
  } else if (text) {
    rest = text;
  }
  for (char& c : keyword) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (keyword == "mailnew") {
    start_mail_program({}, false);
    return 0;
  }

  const MailOptions o = parse_mail_options(rest);
  const bool maildoc = keyword == "maildoc";
  std::string message_file;
  // maildoc needs the document unless /attach is given, mail unless /message is given or
  // /nomessage drops the body.
  if (maildoc ? !o.attach_given : !o.message_given && !o.no_message) {
    message_file = message_file_of_document();
    if (message_file.empty()) {
      if (error_number == 0) error_number = ERR_BAD_FILE_NAME;
      command_results.error = 1;
      return -1;
    }
  }

  if (maildoc) {
    const std::string attachment = o.attach_given ? o.attach : message_file;
    // A mail program already running is given just the file; recipients, subject and /send are not
    // passed on.
    if (mail_program_running()) {
      append_attachment_to_running_mail(attachment);
      return 0;
    }
    // has_body stays false here, which makes write_mail_handover take the recipients from the
    // options and look for no header lines.
    MailRequest request;
    request.to = o.to;
    request.cc = o.cc;
    request.news = o.news;
    request.subject = o.subject;
    request.attach = attachment;
    request.send = o.send;
    write_mail_handover(request);
    return error_number != 0 ? -1 : 0;
  }

  MailRequest request;
  request.has_body = !o.no_message;
  request.body_file = o.message_given ? o.message : message_file;
  request.to = o.to;
  request.cc = o.cc;
  request.news = o.news;
  request.subject = o.subject;
  request.attach = o.attach;
  request.send = o.send;
  write_mail_handover(request);
  return error_number != 0 ? -1 : 0;
}
