#pragma once
// Addresses as a message, a log or a title shows them: a password written
// into an address ("http://bob:secret@host/f.txt") never leaves the
// command that was given it.
#include <string>
#include <string_view>

// The text with the password of every address in it taken out
// ("http://bob@host/f.txt"); the user name stays, everything else is as
// given. An address without a scheme ("bob:secret@host/f.txt", taken as
// http) at the text's start is treated the same. A password holding "/",
// "?" or "#" (which ends a well-formed address's server part) is taken
// out all the same, up to the address's last "@": everything that shows,
// logs or stores an address passes it through here first.
std::string without_passwords(std::string_view text);
