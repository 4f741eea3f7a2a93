/*
 * Maps each FtpResult code to one fixed sentence. The texts sit in an array whose positions are
 * the codes themselves, so a lookup is one bounds check and one index, with no search and no
 * changing state. Order alone ties the enum to the array: nothing here compares the two, so a code
 * added to the enum needs its text at the same position.
 */
#include "editor/network/network_errors.h"

namespace {
// The size is left to the compiler; the entries run from 0 to 40, as the enum does. Adjacent
// literals without a comma join into one string: code 22 spans two source lines yet fills one
// slot. A comma lost between two entries would merge them and shift each later text down by one
// code, without a compile error.
constexpr const char* texts[] = {
    "Success",
    "Error: unable to connect to the FTP server",
    "Error: the host name cannot be found",
    "Error: the server refused the user name or password",
    "Error: the server did not answer in time, or sent too slowly",
    "Error: the remote file or folder does not exist",
    "Error: the server refused the command",
    "Error: the local file cannot be written",
    "Error: the local file cannot be read",
    "Error: the server refused the upload",
    "Error: the server's reply cannot be understood",
    "Error: the connection was closed during the transfer",
    "Error: a remote name cannot hold a line break or other control character",
    "Error: the control port must be a number from 1 to 65535",
    "Error: the time-out must be a number of seconds from 1 to 3600",
    "Error: the host name is not valid",
    "Error: the transfer was cancelled",
    "Error: the FTP operation failed",
    "Error: not connected to a server",
    "Error: the remote listing is larger than the limit (ListingLimit of [NETWORK]); it was ended",
    "Error: the remote file is larger than the download limit (DownloadLimit of [NETWORK]); it was not kept",
    "Error: the file came incomplete (fewer bytes than the server gives for it); it was not kept",
    "Error: the server cannot rename files, so the upload cannot replace the remote file safely; "
    "the remote file was not changed",
    "Error: the server did not receive the whole file; the remote file was not changed",
    "Error: the transfer took longer than the time allowed (TransferDeadline of [NETWORK]); it was ended",
    "Error: the server sent more than the size it gives for the file (it may have changed during the "
    "download); it was not kept",
    "Error: the server gives no size for the file (no SIZE, and its listing does not show it), so a cut "
    "transfer cannot be told from a whole one; it was not kept",
    "Error: the server gives no size for the upload (no SIZE, and its listing does not show it), so a cut "
    "transfer cannot be told from a whole one; the remote file was not changed",
    "Error: the server answered that it renamed the upload into place, but the remote file does not hold it; "
    "the remote file was not replaced",
    "Error: the server did not confirm the rename, and whether the remote file now holds the upload cannot be "
    "told; look at the remote file before you save again",
    "Error: the server did not receive the whole file; the remote file is now incomplete",
    "Error: the server gives no size for the file it wrote (no SIZE, and its listing does not show it); "
    "whether it came whole cannot be told",
    "Error: the server answered that it deleted the file, but the file is still there",
    "Error: the server answered that it renamed the file, but the file is not under its new name (or still under "
    "its old one)",
    "Error: the server closed the connection",
    "Error: the server's reply is longer than a reply may be (64 KB); the connection was ended",
    "Error: the server refused to list the folder",
    "Error: the server answered that it made the folder, but the folder is not there",
    "Error: the server answered that it removed the folder, but the folder is still there",
    "Error: the server reported that the transfer failed; it was not kept",
    "Error: the server answered that it received the upload, but holds no such file",
};
}  // namespace

const char* ftp_error_text(int code) {
  // The count is taken from the array, so the bound follows when texts are added, and the cast
  // keeps the comparison signed. With 41 entries, 40 is the last index; 41 and -1 both get the
  // fixed fallback text, so a caller has a string for any int.
  if (code < 0 || code >= static_cast<int>(sizeof texts / sizeof texts[0]))
    return "CUT_ERR::GetErrorString: Array out of bounds!";
  // The pointer refers to a string literal that lives for the whole run, so it must not be freed.
  return texts[code];
}
