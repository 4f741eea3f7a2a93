#pragma once
// FTP site passwords are never kept in clear: in the desktop's keyring
// (Secret Service) where one runs, else encrypted with a key only the user
// can read. What goes into the settings file is a printable marker text.
#include <string>

// The text to store for a password; label names the site for the keyring.
std::string protect_password(const std::string& password, const std::string& label);
// The password a stored text stands for. A text without a marker is a
// password written in clear by an older version and is taken as it is;
// a protected text that cannot be opened gives "".
std::string reveal_password(const std::string& stored);
// True when the stored text is in a protected form.
bool is_protected_password(const std::string& stored);
// Drops what a stored text keeps outside the settings file (its keyring item).
void forget_password(const std::string& stored);

// Whether the keyring may be asked (tests and machines without a desktop
// session use the encrypted form only).
void set_keyring_allowed(bool allowed);
