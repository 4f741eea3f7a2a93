#pragma once
// Remote listings (".FTPDIR", whose folder line names an FTP address): what
// the listing commands ask of the FTP session, which installs these hooks.
// Unset, a remote listing is only text.
#include <string>
#include <string_view>

struct Document;

struct RemoteListingHooks {
  // Opens the remote file of an entry, by its FTP address.
  int (*open_file)(const std::string& address) = nullptr;
  // Lists a remote folder (its FTP address); 0, or -1 when it failed.
  int (*list_folder)(const std::string& address) = nullptr;
  // Lists the parent of the remote folder.
  int (*list_parent)(const std::string& address) = nullptr;
  // Makes the remote folder the session's current one.
  int (*change_folder)(const std::string& address) = nullptr;
  // Lists again what the remote listing showed last ([redir]).
  int (*list_again)() = nullptr;
  // Sends a local descriptions file into the remote folder.
  int (*upload_descriptions)(const std::string& local_file, const std::string& address) = nullptr;
};
extern RemoteListingHooks remote_listing_hooks;

// A text that begins "FTP://".
bool is_ftp_address(std::string_view text);
// The listing document is a remote one (".FTPDIR").
bool is_remote_listing(const Document& doc);
