#pragma once
// Postrel's own files hold addresses, subjects and whole messages: they are
// made for the user alone (files 0600, folders 0700).
#include <string>

namespace postrel {

// Makes path a file of the user's alone: creates it empty when missing and
// narrows an existing one of ours that others could read. Files written
// later over it keep its mode. False when neither could be done.
bool KeepPrivate(const std::string& path);

// Writes a new file of the user's alone; false when it exists already or
// cannot be written whole (then nothing is left behind).
bool WritePrivateFile(const std::string& path, const std::string& bytes);

}  // namespace postrel
