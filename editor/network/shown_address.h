#pragma once
// Addresses as a message, a log or a title shows them: a password written
// into an address ("http://bob:secret@host/f.txt") never leaves the
// command that was given it.
#include <string>
#include <string_view>

// The text with the password of every address in it taken out
// ("http://bob@host/f.txt"); the user name stays, everything else is as
// given. An address without a scheme ("bob:secret@host/f.txt", taken as
// http) at the text's start is treated the same.
std::string without_passwords(std::string_view text);
