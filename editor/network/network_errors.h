#pragma once
// The result codes of the FTP client and their texts: 0 is success; every
// other code names one way a remote operation can fail.

enum FtpResult : int {
  FTP_OK = 0,
  FTP_ERR_CONNECT = 1,          // the server cannot be reached (refused, unreachable)
  FTP_ERR_HOST = 2,             // the host name cannot be resolved
  FTP_ERR_LOGIN = 3,            // user name or password refused
  FTP_ERR_TIMEOUT = 4,          // the server did not answer in time
  FTP_ERR_NOT_FOUND = 5,        // no such remote file or folder
  FTP_ERR_REFUSED = 6,          // the server refused a command
  FTP_ERR_LOCAL_WRITE = 7,      // the local file cannot be written
  FTP_ERR_LOCAL_READ = 8,       // the local file cannot be read
  FTP_ERR_UPLOAD = 9,           // the server refused the upload
  FTP_ERR_REPLY = 10,           // a reply that cannot be understood
  FTP_ERR_CONNECTION_LOST = 11, // the connection ended during a transfer
  FTP_ERR_BAD_NAME = 12,        // a remote name with a line break or other control byte
  FTP_ERR_BAD_PORT = 13,
  FTP_ERR_BAD_TIMEOUT = 14,
  FTP_ERR_BAD_HOST = 15,        // a host name that is no host name
  FTP_ERR_ABORTED = 16,
  FTP_ERR_GENERAL = 17,
  FTP_ERR_NOT_CONNECTED = 18,
  FTP_ERR_LISTING_TOO_LARGE = 19, // a listing beyond [NETWORK] ListingLimit
  FTP_ERR_FILE_TOO_LARGE = 20,    // a download beyond [NETWORK] DownloadLimit
  FTP_ERR_INCOMPLETE = 21,        // a download shorter than the server's size for it
  FTP_ERR_NO_RENAME = 22,         // an upload the server cannot rename into place
  FTP_ERR_UPLOAD_INCOMPLETE = 23, // an upload the server holds at another size
  FTP_ERR_DEADLINE = 24,          // a transfer beyond [NETWORK] TransferDeadline
  FTP_ERR_LONGER = 25,            // a download longer than the server's size for it
  FTP_ERR_UNCHECKED = 26,         // a download whose size no reply of the server gives
  FTP_ERR_UPLOAD_UNCHECKED = 27,  // an upload whose size on the server no reply gives
  FTP_ERR_RENAME_NOT_DONE = 28,   // a rename answered as done that did not happen
  FTP_ERR_RENAME_UNKNOWN = 29,    // a rename neither confirmed nor seen undone
  FTP_ERR_IN_PLACE_INCOMPLETE = 30, // an upload in place the server holds at another size
  FTP_ERR_IN_PLACE_UNCHECKED = 31,  // an upload in place whose size on the server no reply gives
  FTP_ERR_DELETE_NOT_DONE = 32,     // DELE answered as done, the file still there
  FTP_ERR_RENAME_FALSE = 33,        // RNTO answered as done, the file not under its new name
  FTP_ERR_CONNECTION_ENDED = 34,    // the server closed the control connection
  FTP_ERR_REPLY_TOO_LONG = 35,      // a reply beyond the bound of one reply
  FTP_ERR_LISTING_REFUSED = 36,     // LIST refused (450 busy, 550, ...)
  FTP_ERR_MKD_NOT_DONE = 37,        // MKD answered as done, no folder there
  FTP_ERR_RMD_NOT_DONE = 38,        // RMD answered as done, the folder still there
  FTP_ERR_TRANSFER_FAILED = 39,     // the data came, and the server's closing reply refused it
  FTP_ERR_UPLOAD_GONE = 40,         // STOR answered as done, the server holds no such file
};

// The text of a code; codes outside the table have the table's own
// out-of-bounds text.
const char* ftp_error_text(int code);
