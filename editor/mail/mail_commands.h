#pragma once
// [mail], [maildoc], [mailnew] and [readmail].
#include <string>
#include <string_view>

// The options of [mail] and [maildoc]: "/to", "/cc", "/subject", "/news",
// "/send", "/attach", "/message", "/nomessage". A word is an option only
// when "/" starts it (at the start or after a blank) and the option's name
// follows, then "=", ":", a blank or the end; so paths may hold "/".
struct MailOptions {
  bool to_given = false, cc_given = false, subject_given = false, news_given = false;
  bool attach_given = false, message_given = false, no_message = false, send = false;
  std::string to, cc, subject, news, attach, message;
};
MailOptions parse_mail_options(std::string_view text);

int cmd_mail(const char* text, int length);
int cmd_readmail(const char* text, int length);
