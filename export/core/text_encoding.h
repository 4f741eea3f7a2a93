#pragma once
// Texts that reach the exporter from the command line or the editor may be
// Big5 (the editor's own text) or UTF-8 (a terminal); the engines want
// UTF-8.
#include <string>
#include <string_view>

namespace dabrix {

bool is_valid_utf8(std::string_view s);
// UTF-8 stays; anything else is read as Big5, without loss (user-defined
// characters go to the Private Use Area).
std::string text_to_utf8(std::string_view s);
// Big5 bytes that a driver handed over as ISO-8859-1 (each byte one
// character) as UTF-8, without loss; text holding any other character is
// returned as it is.
std::string big5_from_latin1(std::string_view utf8);
// A path as the system knows it (UTF-8): a Big5 path is converted, except
// the parts of it that are on disk as given.
std::string path_to_system(std::string_view path);

// A connection string or data source name in UTF-8, each value of it read
// as a path: a file named in Big5 bytes (a database) is that file.
std::string connection_to_system(std::string_view connection);

}  // namespace dabrix
