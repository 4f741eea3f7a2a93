#pragma once
// Names of remote files: the FTP addresses documents and listings carry
// ("FTP://user@host/path", the path relative to the login folder), remote
// paths as the user types them, and the local names downloads get.
#include <string>
#include <string_view>

// 1 when the name begins "FTP://" (exactly in that case).
bool is_ftp_name(std::string_view name);

// "\" becomes "/" (a pair "\\" stays as it is); a leading "~" (with or
// without "/") stands for the login folder.
std::string normalize_ftp_path(std::string_view path, std::string_view login_folder);

// The remote path of an FTP address of the session's user and host: the
// rest after "FTP://user@host/" taken in the login folder, or, when it
// begins with "/" itself, as the absolute path it is. Empty when the
// address belongs to another user or host.
std::string ftp_url_to_remote_path(std::string_view address, std::string_view user, std::string_view host,
                                   std::string_view login_folder);
// The address of a remote path: inside the login folder relative to it,
// else the whole path after "FTP://user@host/".
std::string ftp_address_of(std::string_view remote_path, std::string_view user, std::string_view host,
                           std::string_view login_folder);

// The last part of a remote path (after its last "/" or "\"); empty when
// that is no usable local file name ("", ".", "..").
std::string remote_base_name(std::string_view remote_path);

// Joins a folder and a name with one "/".
std::string join_remote(std::string_view folder, std::string_view name);

// A server's file name as a listing shows it: a control byte, which would
// break the listing's line (a CR) or could not be seen, is written in caret
// notation ("a\rb.txt" is "a^Mb.txt"). Any other name is itself.
std::string shown_remote_name(std::string_view name);
