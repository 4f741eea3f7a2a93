/*
 * Writes a message into list files, names them in section POSTREL of the main INI and starts the
 * mail program on it. write_mail_handover drives this: it reads the body, takes recipients,
 * subject and attachments either from the request or from header lines at the top of the body,
 * checks them, writes files and keys, and starts the program last, once everything it reads is in
 * place. When a write fails or the program cannot be started, the list files are removed again.
 */
#include "editor/mail/mail_handover.h"

#include <cctype>
#include <filesystem>

#include "editor/core/run_outcome.h"
#include "editor/core/errors.h"
#include "editor/core/host.h"
#include "editor/core/messages.h"
#include "editor/core/system_variables.h"
#include "editor/links/main_ini.h"
#include "editor/mail/mail_program.h"
#include "platform/atomic_file.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The word must be given in capitals, since only the text of the line is raised to upper case.
bool starts_no_case(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(s[i])) != word[i]) return false;
  return true;
}

enum HeaderKind { HEADER_NONE, HEADER_TO, HEADER_CC, HEADER_NEWS, HEADER_SUBJECT, HEADER_ATTACH };

// The header a line begins with: the English names without regard to case,
// the Chinese ones byte for byte.
HeaderKind header_of(std::string_view line) {
  struct Name {
    const char* english;
    const char* chinese;
    HeaderKind kind;
  };
  static const Name names[] = {{"[TO]:", "[收件者]:", HEADER_TO},
                               {"[CC]:", "[副本抄送]:", HEADER_CC},
                               {"[NEWS]:", "[新聞群組]:", HEADER_NEWS},
                               {"[SUBJECT]:", "[主旨]:", HEADER_SUBJECT},
                               {"[ATTACH]:", "[附加檔案]:", HEADER_ATTACH}};
  for (const Name& n : names) {
    if (starts_no_case(line, n.english)) return n.kind;
    static thread_local std::string chinese;
    // The names in the table are UTF-8 while the line is compared as Big5, so they are converted
    // first.
    chinese = platform::utf8_to_big5(n.chinese);
    if (line.substr(0, chinese.size()) == chinese) return n.kind;
  }
  return HEADER_NONE;
}

void add_recipients(std::vector<MailRecipient>& table, std::string_view list, int kind) {
  for (const std::string& entry : split_mail_list(list)) table.push_back(parse_recipient(entry, kind));
}

std::string b5(const char* utf8) { return platform::utf8_to_big5(utf8); }

// A new empty list file "QX*.TMP" in the private temp folder, filled.
std::string write_list_file(const std::string& bytes) {
  const std::filesystem::path p = platform::create_temp_file("QX", ".TMP");
  if (p.empty() || !platform::write_file_atomically(p, bytes)) return {};
  return platform::name_from_system(p.string());
}

std::string list_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A subject stays one header line: each CR and LF becomes a blank.
std::string fold_line_breaks(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// A CR or LF inside an address or a file name would split its line of the
// list file, and the mail program would take the rest for another entry or
// a header of its own.
bool lists_hold_line_breaks(const std::vector<MailRecipient>& recipients, const std::vector<std::string>& attachments) {
  for (const MailRecipient& r : recipients)
    if (has_line_break(r.name) || has_line_break(r.address)) return true;
  for (const std::string& a : attachments)
    if (has_line_break(a)) return true;
  return false;
}

void remove_files(const std::vector<std::string>& files) {
  std::error_code ec;
  // An empty name stands for a list that could not be written; ec keeps a failed removal from
  // throwing.
  for (const std::string& f : files)
    if (!f.empty()) std::filesystem::remove(platform::name_to_system(f), ec);
}

}  // namespace

std::vector<std::string> split_mail_list(std::string_view list) {
  std::vector<std::string> out;
  std::size_t at = 0;
  // The last entry sets at to size + 1, which ends the loop; "a;;b;" gives "a" and "b". The second
  // byte of a Big5 character is 0x40 or more, so half a character cannot match the semicolon.
  while (at <= list.size()) {
    std::size_t end = list.find(';', at);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view entry = trim(list.substr(at, end - at));
    if (!entry.empty()) out.emplace_back(entry);
    at = end + 1;
  }
  return out;
}

MailRecipient parse_recipient(std::string_view text, int kind) {
  MailRecipient r;
  r.kind = kind;
  text = trim(text);
  const std::size_t open = text.find('<');
  // A bare entry gets the same name and address, and recipient_list_line relies on that to write
  // the address just once.
  if (open == std::string_view::npos) {
    r.name = r.address = std::string(text);
    return r;
  }
  const std::size_t close = text.find('>', open + 1);
  r.name = std::string(trim(text.substr(0, open)));
  r.address = std::string(trim(text.substr(open + 1, close == std::string_view::npos ? std::string_view::npos
                                                                                       : close - open - 1)));
  if (r.name.empty()) r.name = r.address;
  return r;
}

std::string recipient_list_line(const MailRecipient& r) {
  if (r.kind == RECIPIENT_NEWS || r.name == r.address) return r.address;
  return r.name + "<" + r.address + ">";
}

MailHeaderBlock read_mail_header_block(std::string_view bytes) {
  MailHeaderBlock block;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const HeaderKind kind = header_of(line);
    if (kind == HEADER_NONE) break;
    // The first colon is the header's own, as the names hold none before it, so a later one, as in
    // the subject "Re: plan", stays in the value.
    const std::string_view value = trim(line.substr(line.find(':') + 1));
    // A header without a value leaves body_start where it was: with the lines "[TO]: ann", "[CC]:"
    // and "Hi" the body starts at the "[CC]:" line. A later header that has a value moves it past
    // both.
    if (!value.empty()) {
      switch (kind) {
        case HEADER_TO: add_recipients(block.recipients, value, RECIPIENT_TO); break;
        case HEADER_CC: add_recipients(block.recipients, value, RECIPIENT_CC); break;
        case HEADER_NEWS: add_recipients(block.recipients, value, RECIPIENT_NEWS); break;
        // A second subject replaces the first, while recipients and files from repeated headers
        // add up.
        case HEADER_SUBJECT: block.subject = std::string(value); break;
        case HEADER_ATTACH:
          for (std::string& p : split_mail_list(value)) block.attachments.push_back(std::move(p));
          break;
        case HEADER_NONE: break;
      }
      block.body_start = next;
    }
    at = next;
  }
  return block;
}

int write_mail_handover(const MailRequest& request) {
  std::string body;
  // The body is read before this function writes anything, so an unreadable file leaves the INI
  // keys as they were.
  if (request.has_body && !platform::read_whole_file(platform::name_to_system(request.body_file), body)) {
    error_number = ERR_BAD_FILE_NAME;
    command_results.error = 1;
    return 0;
  }
  std::vector<MailRecipient> recipients;
  std::vector<std::string> attachments;
  std::string subject;
  std::size_t body_start = 0;
  bool from_document = false;
  // The source is chosen as a whole. With a To or news entry in the request, or without a body,
  // the request supplies everything and header lines in the text stay in the body. Otherwise the
  // header block does, and the request's cc, subject and attach are not used.
  if (!request.to.empty() || !request.news.empty() || !request.has_body) {
    add_recipients(recipients, request.to, RECIPIENT_TO);
    add_recipients(recipients, request.cc, RECIPIENT_CC);
    add_recipients(recipients, request.news, RECIPIENT_NEWS);
    attachments = split_mail_list(request.attach);
    subject = std::string(trim(request.subject));
  } else {
    MailHeaderBlock block = read_mail_header_block(body);
    recipients = std::move(block.recipients);
    attachments = std::move(block.attachments);
    subject = std::move(block.subject);
    body_start = block.body_start;
    from_document = true;
  }
  // A line break in the subject becomes a blank; one in a recipient or file name stops the
  // hand-over below, before a list file exists.
  subject = fold_line_breaks(std::move(subject));
  if (lists_hold_line_breaks(recipients, attachments)) {
    const std::string what = b5("收件者、新聞群組或附加檔案含有換行字元 (CR 或 LF)，郵件沒有交給 Postrel");
    editor_host().message_box_ok(what, "Postrel");
    set_error_detail(what);
    error_number = ERR_BAD_COMMAND;
    command_results.error = 1;
    return 0;
  }
  // Files named inside a document's text are not sent unasked: an
  // unattended send needs the user's yes, and a run without a user refuses.
  if (from_document && request.send && !attachments.empty()) {
    std::string question = b5("文件開頭的 [ATTACH] 行要附加下列檔案並直接寄出：") + "\n";
    for (const std::string& a : attachments) question += a + "\n";
    question += b5("確定寄出？");
    if (!editor_host().ask_yes_no(question, "Postrel")) {
      error_number = ERR_CANCELLED;
      command_results.error = 1;
      return 0;
    }
  }

  std::vector<std::string> made;
  MailHandoverKeys keys;
  bool written = true;
  // A failed write clears the flag, but the remaining lists are still tried; the flag is looked at
  // after the last one. Each path is kept in made so that the files can be removed later.
  const auto list_file = [&](const std::string& text) {
    const std::string path = write_list_file(text);
    if (path.empty()) written = false;
    made.push_back(path);
    return path;
  };
  // The header lines are cut off here; std::min keeps the start within the body, as substr throws
  // beyond the end.
  if (request.has_body) keys.article = list_file(body.substr(std::min(body_start, body.size())));
  std::vector<std::string> to, cc, news;
  for (const MailRecipient& r : recipients) {
    if (r.kind == RECIPIENT_TO) to.push_back(recipient_list_line(r));
    else if (r.kind == RECIPIENT_CC) cc.push_back(recipient_list_line(r));
    else news.push_back(recipient_list_line(r));
  }
  if (!to.empty()) keys.maillist = list_file(list_text(to));
  if (!cc.empty()) keys.cc = list_file(list_text(cc));
  if (!news.empty()) keys.news = list_file(list_text(news));
  if (!attachments.empty()) keys.attach = list_file(list_text(attachments));
  keys.subject = subject;

  const std::string& ini = main_ini_name();
  if (written) {
    if (request.has_body) written = platform::write_profile_string("POSTREL", "ARTICLE", keys.article, ini);
    // An empty list still writes its key, with an empty value, so that a list named by an earlier
    // hand-over is not picked up. The first key that fails stops the rest.
    for (const auto& [key, value] : {std::pair<const char*, const std::string*>{"MAILLIST", &keys.maillist},
                                     {"CC", &keys.cc}, {"NEWS", &keys.news}, {"ATTACH", &keys.attach},
                                     {"SUBJECT", &keys.subject}})
      written = written && platform::write_profile_string("POSTREL", key, *value, ini);
  }
  if (!written) {
    remove_files(made);
    const std::string text = b5("無法寫入郵件交接檔案 ") + platform::name_from_system(platform::profile_path(ini));
    editor_host().message_box_ok(text, "Postrel");
    note_run_failure("[mail] " + text, true);
    error_number = ERR_CANNOT_WRITE_FILE;
    command_results.error = 1;
    return 0;
  }
  std::vector<std::string> args{platform::name_from_system(platform::profile_path(ini))};
  // The same flag makes the call below wait for the program to end, so its result is known.
  if (request.send) args.emplace_back("/SEND");
  // Below zero the program never started. Zero means it ran and failed, and then the files and
  // keys are left alone, since the program had them to read.
  const int started = start_mail_program(args, request.send);
  if (started < 0) {
    // Nobody will read the hand-over: take it back.
    remove_files(made);
    for (const char* key : {"ARTICLE", "MAILLIST", "CC", "NEWS", "ATTACH", "SUBJECT"})
      platform::delete_profile_key("POSTREL", key, ini);
  }
  // A failed send gives 0 as well, with command_results.error already set by start_mail_program.
  return started > 0 ? 1 : 0;
}
