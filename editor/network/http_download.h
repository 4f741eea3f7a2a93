#pragma once
// [http.get] and [geturl]: one file fetched over HTTP (or HTTPS) into a
// local file, which is replaced only when the whole file came, and opened
// on request; the dialog QX_GETURL_DIALOG and what it remembers. Redirects
// are followed only to the scheme the address has, and never from another
// machine to this one's loopback address.
#include <string>

// Result codes of a download (0 success, 1-19 failures) and their texts.
enum HttpResult : int {
  HTTP_OK = 0,
  HTTP_CONNECT_FAILED = 1,
  HTTP_REJECTED = 2,
  HTTP_BAD_URL = 3,
  HTTP_TERMINATED = 4,
  HTTP_BAD_FILE_TYPE = 5,
  HTTP_TIMEOUT = 6,
  HTTP_RECEIVE_ERROR = 7,
  HTTP_ABORTED = 8,
  HTTP_FAILURE = 9,
  HTTP_TOO_LARGE = 10,
  HTTP_PARTIAL = 11,           // a part of the file (206) where the whole was asked for
  HTTP_REDIRECT_REFUSED = 12,  // a redirect to another scheme, or from the network to this machine
  HTTP_PAST_DEADLINE = 13,     // a download beyond [NETWORK] TransferDeadline
  HTTP_NOT_THE_FILE = 14,      // a final answer that is no file: 304, 204, a 3xx with nowhere to go
  HTTP_BAD_REPLY = 15,         // a reply without an HTTP status line (HTTP/0.9, or no HTTP at all)
  HTTP_REDIRECT_LOOP = 16,     // more than 10 redirects
  HTTP_CUT = 17,               // the connection ended before an answer's headers did
  HTTP_BAD_CODING = 18,        // a Content-Encoding that cannot be decoded, or a body it does not decode
  HTTP_NO_FINAL_ANSWER = 19,   // an interim answer (1xx) and nothing after it
};
const char* http_result_text(int code);

// Downloads address into local; the code. Only a 200 answer is the file:
// every other keeps the local file as it was.
int http_download(const std::string& address, const std::string& local);
// What the last download met, for its message: the server's last status
// line ("HTTP/1.1 304 Not Modified"; "" when none came, control bytes as
// "?"), that answer's Content-Encoding ("" none), and the address a
// redirect led it to ("" when none did).
struct HttpDownloadReport {
  std::string status_line;
  std::string coding;
  std::string final_address;
};
const HttpDownloadReport& last_http_download();
// How long a connection may take (seconds); a slow transfer ends at the
// low-speed floor of transfer_limits.h.
void set_http_timeout(int seconds);

int cmd_http_get(const char* text, int length);

// The dialog's open-after-download box for this run (off until the
// dialog sets it).
extern bool http_open_after_download;

// What the dialog shows when it opens, from [SET] of the main settings.
struct GetUrlFields {
  std::string url;
  std::string local;
  bool open_after = true;
};
GetUrlFields geturl_dialog_fields();
// The local file the dialog proposes for an address: in the documents
// folder, the address's last part when a "/" stands before its last ".",
// else "temp.htm".
std::string propose_local_file(const std::string& address);
// OK: the box and the fields are remembered and the download runs.
int confirm_geturl_dialog(const GetUrlFields& fields);
// The dialog, installed by the front end: confirms or cancels.
extern int (*show_geturl_dialog)();
