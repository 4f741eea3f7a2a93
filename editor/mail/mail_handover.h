#pragma once
// The hand-over of a message to the mail program: keys of section POSTREL in
// the editor's main INI naming list files in the private temp folder
// ("QX*.TMP", CR LF lines), and the mail program started with the main INI's
// path. The mail program reads the keys and deletes the ".TMP" lists.
#include <string>
#include <string_view>
#include <vector>

enum RecipientKind : int { RECIPIENT_TO = 1, RECIPIENT_CC = 2, RECIPIENT_NEWS = 256 };

struct MailRecipient {
  int kind = RECIPIENT_TO;
  std::string name;
  std::string address;
};

// One entry of a list: "name <address>" or a bare address (blanks around
// both stripped). A "<" without ">" takes the rest as the address.
MailRecipient parse_recipient(std::string_view text, int kind);
// A list separated by ";"; empty entries are skipped.
std::vector<std::string> split_mail_list(std::string_view list);
// How a recipient is written in its list file (without the line end).
std::string recipient_list_line(const MailRecipient& r);

// The header lines at the top of a body ("[TO]:", "[收件者]:" ...).
struct MailHeaderBlock {
  std::vector<MailRecipient> recipients;  // To, Cc and news groups in order
  std::vector<std::string> attachments;
  std::string subject;
  std::size_t body_start = 0;  // byte offset of the body proper
};
MailHeaderBlock read_mail_header_block(std::string_view bytes);

struct MailRequest {
  bool has_body = false;
  std::string body_file;  // Big5 path
  std::string to, cc, news, subject, attach;
  bool send = false;      // "/send": unattended, the mail program's window never shown
};

// The texts written into section POSTREL (also what tests check).
struct MailHandoverKeys {
  std::string article, maillist, cc, news, attach, subject;
};

// Writes the hand-over and starts the mail program. 1 when it was started
// (and, when sending, sent); 0 otherwise, with the reason shown: error 25
// when the body cannot be read, ERR_CANCELLED when the user did not confirm
// attachments named by the document's own header lines.
int write_mail_handover(const MailRequest& request);
