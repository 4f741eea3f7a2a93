#include "editor/network/http_download.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "editor/command/arguments.h"
#include "editor/core/run_outcome.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/links/main_ini.h"
#include "editor/network/shown_address.h"
#include "editor/network/transfer_limits.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/atomic_file.h"
#include "platform/atomic_file_writer.h"

bool http_open_after_download = false;
int (*show_geturl_dialog)() = nullptr;

namespace {

namespace fs = std::filesystem;

int timeout_seconds = 30;
// Why the last download's file could not be written (empty: it could, or
// the failure was the peer's).
std::string download_error;
HttpDownloadReport download_report;

int map_result(CURLcode r) {
  switch (r) {
    case CURLE_OK: return HTTP_OK;
    case CURLE_COULDNT_CONNECT: case CURLE_COULDNT_RESOLVE_HOST: case CURLE_COULDNT_RESOLVE_PROXY:
      return HTTP_CONNECT_FAILED;
    case CURLE_HTTP_RETURNED_ERROR: case CURLE_LOGIN_DENIED: case CURLE_REMOTE_ACCESS_DENIED:
      return HTTP_REJECTED;
    case CURLE_TOO_MANY_REDIRECTS: return HTTP_REDIRECT_LOOP;
    case CURLE_WEIRD_SERVER_REPLY: return HTTP_BAD_REPLY;
    case CURLE_URL_MALFORMAT: case CURLE_UNSUPPORTED_PROTOCOL: return HTTP_BAD_URL;
    case CURLE_PARTIAL_FILE: case CURLE_GOT_NOTHING: case CURLE_SEND_ERROR: return HTTP_TERMINATED;
    case CURLE_OPERATION_TIMEDOUT: return HTTP_TIMEOUT;
    case CURLE_RECV_ERROR: return HTTP_RECEIVE_ERROR;
    case CURLE_ABORTED_BY_CALLBACK: return HTTP_ABORTED;
    default: return HTTP_FAILURE;
  }
}

bool messages_on() { return editor_options.ftp_messages != 0; }

// The scheme an address has, lower case: the letters before ":/", or
// "http" (the download's default) when it names none.
std::string scheme_of(const std::string& address) {
  std::size_t end = 0;
  while (end < address.size() && (std::isalnum(static_cast<unsigned char>(address[end])) || address[end] == '+' ||
                                  address[end] == '-' || address[end] == '.'))
    ++end;
  if (end == 0 || address.compare(end, 2, ":/") != 0) return "http";
  std::string scheme = address.substr(0, end);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

// An address written without a scheme ("www.example.com/page.html") is
// taken as http only when it begins with what can be a server's name: a
// dotted name or number, "localhost", or an IPv6 address in brackets. A
// single word ("notaurl") is no address.
bool names_a_server(const std::string& address) {
  if (address.find("://") != std::string::npos) return true;
  const std::string host = address.substr(0, address.find_first_of("/?#"));
  const std::size_t at = host.rfind('@');
  std::string name = at == std::string::npos ? host : host.substr(at + 1);
  if (!name.empty() && name.front() == '[') return name.find(']') != std::string::npos;
  name = name.substr(0, name.find(':'));
  if (name.empty() || name.front() == '.' || name.back() == '.') return false;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "localhost" || name.find('.') != std::string::npos;
}

bool loopback_address(const char* ip) {
  in_addr v4{};
  if (inet_pton(AF_INET, ip, &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127 || v4.s_addr == 0;
  in6_addr v6{};
  if (inet_pton(AF_INET6, ip, &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_UNSPECIFIED(&v6)) return true;
  // ::ffff:127.x.y.z
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

// Each connection of a download, the first and those of its redirects,
// before anything is asked on it: a redirect from another machine to this
// one's loopback address would reach the user's own local services.
struct RedirectGuard {
  int connections = 0;  // the requests made: the first and each redirect's
  bool started_remote = false;
  bool refused = false;
};

// Each answer as its headers come: the last one is the answer the
// download ended with, and fewer status lines than requests means an
// answer came without one.
struct Answers {
  int count = 0;           // status lines seen
  std::string last;        // the last status line, as a message shows it
  long last_code = 0;      // its status code
  bool ended = false;      // the blank line that ends its headers came
  std::string coding;      // its Content-Encoding, as a message shows it
};

// Shown in a message: control bytes become "?", and a line a server made
// endless is cut.
std::string shown_header(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::string shown;
  for (const char c : line.substr(0, 200)) shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  return shown;
}

std::size_t note_header(char* data, std::size_t size, std::size_t count, void* user) {
  const std::size_t bytes = size * count;
  const std::string_view line(data, bytes);
  auto* answers = static_cast<Answers*>(user);
  if (line.substr(0, 5) == "HTTP/") {
    ++answers->count;
    answers->last = shown_header(line);
    answers->ended = false;
    answers->coding.clear();
    const std::size_t blank = line.find(' ');
    answers->last_code = blank == std::string_view::npos ? 0 : std::atol(std::string(line.substr(blank + 1, 3)).c_str());
  } else if (line == "\r\n" || line == "\n") {
    answers->ended = true;
  } else if (platform::equals_ignore_case(line.substr(0, 17), "content-encoding:")) {
    std::string value = shown_header(line.substr(17));
    value.erase(0, value.find_first_not_of(" \t"));
    answers->coding = value;
  }
  return bytes;
}

int check_connection(void* user, char* primary_ip, char*, int, int) {
  auto* guard = static_cast<RedirectGuard*>(user);
  const bool loopback = primary_ip && loopback_address(primary_ip);
  if (guard->connections++ == 0) {
    guard->started_remote = !loopback;
  } else if (guard->started_remote && loopback) {
    guard->refused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

std::string text_or_empty(const char* w) { return w ? w : ""; }

// What the server answered and where a redirect led, for a failure's
// message ("" when neither tells more than the code's text).
std::string failure_detail(int code) {
  std::string detail;
  const HttpDownloadReport& report = download_report;
  if (!report.status_line.empty() && (code == HTTP_REJECTED || code == HTTP_NOT_THE_FILE || code == HTTP_CUT ||
                                      code == HTTP_NO_FINAL_ANSWER || code == HTTP_BAD_CODING))
    detail = "the server answered \"" + report.status_line + "\"";
  if (code == HTTP_BAD_CODING && !report.coding.empty())
    detail += (detail.empty() ? "" : " with ") + std::string("\"Content-Encoding: ") + report.coding + "\"";
  if (!report.final_address.empty()) {
    if (!detail.empty()) detail += "; ";
    detail += "redirected to " + without_passwords(report.final_address);
  }
  return detail;
}

int run_http_get(const std::string& address, const std::string& local, bool open_after) {
  // A password written into the address is no part of what is shown.
  const std::string shown = without_passwords(address);
  if (messages_on()) show_progress_text(0, ("Get HTTP file " + shown + " ...").c_str());
  command_results.error = 0;
  const int code = http_download(address, local);
  if (code != HTTP_OK) {
    command_results.error = 1;
    if (!download_error.empty()) {
      // The local file could not be written: that file and why.
      if (messages_on() && editor_host().can_ask_user())
        editor_host().message_box_ok(http_result_text(code), "HTTP Error");
      report_file_failure("geturl", local, platform::name_from_system(download_error));
      return 0;
    }
    const std::string detail = failure_detail(code);
    std::string where = shown;
    if (!detail.empty()) where += " (" + detail + ")";
    // The box where someone reads it; a run without a window prints the
    // failure once, and ends with status 1.
    if (messages_on() && editor_host().can_ask_user())
      editor_host().message_box_ok(std::string(http_result_text(code)) + "\n" + where, "HTTP Error");
    note_run_failure("[http.get] " + where + ": " + http_result_text(code));
    return 0;
  }
  if (open_after) {
    // An open copy of the file is dropped without saving, then the new
    // file is opened.
    if (Document* old = find_document_by_name(local)) {
      old->name = ".work";
      old->flags &= ~DOC_MODIFIED;
      if (old == current_document) line_changed = false;
      free_document(old);
      if (current_document) switch_document(current_document);
    }
    edit_document(local);
  }
  if (messages_on()) cmd_message((shown + " download completed!").c_str(), MESSAGE_AS_TYPED);
  return 0;
}

}  // namespace

const char* http_result_text(int code) {
  static constexpr const char* texts[] = {
      "",
      "Unable to connect to server or proxy server.",
      "Request rejected by server.",
      "Invalid URL supplied.",
      "Operation terminated before completion.",
      "Invalid file type specified.",
      "Timeout occurred.",
      "Socket receive error occurred.",
      "Operation aborted.",
      "General failure.",
      "The file is larger than the download limit (DownloadLimit of [NETWORK]); it was not kept.",
      "The server sent only a part of the file where the whole was asked for; it was not kept.",
      ("The server redirected the download to another kind of address, or from the network to this "
       "computer; it was not followed."),
      "The download took longer than the time allowed (TransferDeadline of [NETWORK]); it was not kept.",
      "The server did not send the file; the local file was kept.",
      "The server's reply is no HTTP answer (it has no status line); nothing was kept.",
      "The server redirected the download more than 10 times (a redirect loop); it was not followed further.",
      "The connection was cut before the server's answer was complete (its headers never ended); the local "
      "file was kept.",
      "The server sent the file in a coding (Content-Encoding) that cannot be decoded; the local file was kept.",
      "The server sent only an interim answer (1xx) and no final one; the local file was kept.",
  };
  static_assert(sizeof texts / sizeof texts[0] == HTTP_NO_FINAL_ANSWER + 1);
  if (code < 0 || code > HTTP_NO_FINAL_ANSWER) code = HTTP_FAILURE;
  return texts[code];
}

void set_http_timeout(int seconds) { timeout_seconds = seconds > 0 ? seconds : 30; }

const HttpDownloadReport& last_http_download() { return download_report; }

int http_download(const std::string& address, const std::string& local) {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  download_report = HttpDownloadReport{};
  download_error.clear();
  if (!initialised) return HTTP_FAILURE;
  if (address.empty() || address.find_first_of("\r\n") != std::string::npos) return HTTP_BAD_URL;
  platform::AtomicFileWriter out(platform::name_to_system(local));
  if (!out.ok()) {
    download_error = out.error();
    return HTTP_FAILURE;
  }
  const std::string scheme = scheme_of(address);
  if ((scheme != "http" && scheme != "https") || !names_a_server(address)) {
    out.abandon();
    return HTTP_BAD_URL;
  }
  CURL* c = curl_easy_init();
  CURLcode r = CURLE_FAILED_INIT;
  TransferWatch watch;
  RedirectGuard guard;
  Answers answers;
  long status = 0;
  long redirects = 0;
  if (c) {
    curl_easy_setopt(c, CURLOPT_URL, address.c_str());
    curl_easy_setopt(c, CURLOPT_DEFAULT_PROTOCOL, "http");
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect keeps the address's scheme: an https download never goes
    // on in clear, and none changes to another kind of address.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, scheme.c_str());
    curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, check_connection);
    curl_easy_setopt(c, CURLOPT_PREREQDATA, &guard);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // A 4xx or 5xx answer is a refusal, not a file.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, note_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &answers);
    // The codings libcurl can decode are asked for and decoded; a server
    // that sends another is refused below, never saved still coded.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeout_seconds));
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Scrivane");
    // An endless body ends at the cap, a dripped one at the low-speed
    // floor, any of them at Esc; an announced size beyond the cap is
    // refused before the body comes.
    const TransferLimits limits = transfer_limits();
    watch.cap = limits.download_bytes;
    watch_transfer(c, watch, limits);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.download_bytes));
    // Only a 200 is the file. Nothing asks for a range: a 206 is a part
    // where the whole was asked; a 304, a 204 or a redirect with nowhere
    // to go is no file at all.
    watch.only_ok = true;
    receive_into(c, out, watch);
    r = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(c, CURLINFO_REDIRECT_COUNT, &redirects);
    const char* effective = nullptr;
    // libcurl writes the address in its own form (scheme added, dot
    // segments gone): only a redirect makes it another address.
    if (redirects > 0 && curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
      download_report.final_address = effective;
    curl_easy_cleanup(c);
  }
  download_report.status_line = answers.last;
  download_report.coding = answers.coding;
  // An answer whose headers never ended was cut: libcurl calls it done,
  // with nothing as its body.
  const bool cut = answers.count > 0 && !answers.ended && (r == CURLE_OK || r == CURLE_PARTIAL_FILE);
  // A failed, partial or other answer leaves the old file as it was.
  if (r != CURLE_OK || status != 200 || cut) {
    download_error = watch.not_ok || watch.partial ? std::string() : out.error();
    out.abandon();
    if (guard.refused) return HTTP_REDIRECT_REFUSED;
    if (watch.over_cap || r == CURLE_FILESIZE_EXCEEDED) return HTTP_TOO_LARGE;
    if (watch.past_deadline) return HTTP_PAST_DEADLINE;
    if (watch.cancelled) return HTTP_ABORTED;
    if (cut || r == CURLE_GOT_NOTHING) return answers.last_code / 100 == 1 ? HTTP_NO_FINAL_ANSWER : HTTP_CUT;
    if (watch.partial || status == 206) return HTTP_PARTIAL;
    if (r == CURLE_BAD_CONTENT_ENCODING) return HTTP_BAD_CODING;
    // The address's own scheme was checked above: a scheme libcurl will not
    // take now is a redirect's. Else the last request got an answer
    // without a status line (HTTP/0.9, or no HTTP at all), or after an
    // interim one (1xx).
    if (r == CURLE_UNSUPPORTED_PROTOCOL) {
      if (answers.count < guard.connections) return HTTP_BAD_REPLY;
      if (answers.last_code / 100 == 1) return HTTP_NO_FINAL_ANSWER;
      return answers.last_code / 100 == 3 ? HTTP_REDIRECT_REFUSED : HTTP_BAD_REPLY;
    }
    if (r == CURLE_OK || watch.not_ok) return HTTP_NOT_THE_FILE;
    return map_result(r);
  }
  if (!out.commit()) {
    download_error = out.error();
    return HTTP_FAILURE;
  }
  return HTTP_OK;
}

int cmd_http_get(const char*, int length) {
  std::vector<std::string> words;
  for (int i = 1; i < argument_count(); ++i) words.push_back(text_or_empty(argument_text(i)));
  if (length >= 0 && words.empty()) {
    if (show_geturl_dialog) show_geturl_dialog();
    return 0;
  }
  if (words.size() > 2) {
    set_error_detail("[http.get url localfile]");
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  const std::string local = words.size() == 2
                                ? words[1]
                                : platform::name_from_system((platform::temp_folder() / "http.tmp").string());
  return run_http_get(words[0], local, words.size() == 1 || http_open_after_download);
}

GetUrlFields geturl_dialog_fields() {
  GetUrlFields f;
  const std::string url = main_ini_string("SET", "GETURL_URL");
  const std::string local = main_ini_string("SET", "GETURL_LOCAL");
  if (url != "NULL") f.url = url;
  if (local != "NULL") f.local = local;
  f.open_after = main_ini_string("SET", "GETURL_OPEN") == "1";
  return f;
}

std::string propose_local_file(const std::string& address) {
  const std::string folder = platform::name_from_system(platform::documents_folder().string());
  const std::size_t dot = address.rfind('.');
  const std::size_t slash = address.rfind('/');
  if (dot != std::string::npos && slash != std::string::npos && slash < dot) {
    const std::string name = address.substr(slash + 1);
    if (!name.empty() && name != "." && name != ".." && name.find('\\') == std::string::npos)
      return folder + "/" + name;
  }
  return folder + "/temp.htm";
}

int confirm_geturl_dialog(const GetUrlFields& fields) {
  http_open_after_download = fields.open_after;
  main_ini_write("SET", "GETURL_OPEN", fields.open_after ? "1" : "0");
  // A password in the address is used for this download and never kept.
  main_ini_write("SET", "GETURL_URL", fields.url.empty() ? "NULL" : without_passwords(fields.url));
  main_ini_write("SET", "GETURL_LOCAL", fields.local.empty() ? "NULL" : fields.local);
  if (fields.url.empty() || fields.local.empty()) return 0;
  return run_http_get(fields.url, fields.local, http_open_after_download);
}
