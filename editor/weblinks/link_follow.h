#pragma once
// Links under the cursor: %IsURLAddr and %IsMailAddr, following a link (a
// file link opens the file at its line or label; a web or FTP address goes
// to the browser; an e-mail address to the mail program), and [gotourl].
#include <string>

#include "editor/weblinks/link_finder.h"

// The link at the cursor of the current line.
FoundLink find_link_at_cursor();
// Follows the link at the cursor; its kind (0: no link, nothing done).
int follow_link_under_cursor();
// A mail address (kind 2) to the mail program; any other text to the web
// browser: the command registered under HKEY_CLASSES_ROOT
// "http\shell\open\command", else xdg-open. 1 when the program started.
int open_url_or_mail(int kind, const std::string& text);

int cmd_gotourl(const char* text, int length);

// Binds %IsURLAddr and %IsMailAddr (engine start).
void init_weblinks();
