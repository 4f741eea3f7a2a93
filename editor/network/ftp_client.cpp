#include "editor/network/ftp_client.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "editor/network/network_errors.h"
#include "editor/network/transfer_limits.h"
#include "platform/regular_file.h"
#include "platform/atomic_file.h"
#include "platform/atomic_file_writer.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

CURL* as_curl(void* h) { return static_cast<CURL*>(h); }

void global_init() {
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

// A line break in a name would end the FTP command and start another, and
// no control byte passes through an FTP address: a name holding one is
// refused before anything is sent.
bool safe_name(const std::string& s) {
  return !s.empty() && std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool valid_host(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  for (char c : host)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == ':' || c == '[' ||
          c == ']'))
      return false;
  return true;
}

std::string percent_encoded(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Where an operation stood when it ended: logging in (the server may not be
// there at all), on the control connection of a session, or moving a
// file's or listing's data.
enum class Stage { Login, Command, Transfer };

// The code of the last complete reply among the lines ("213 ..." ends a
// reply, "213-" goes on with it), and its line; 0 and "" when none came.
std::pair<int, std::string> last_reply(const std::vector<std::string>& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const std::string& line = *it;
    if (line.size() < 3 || !std::isdigit(static_cast<unsigned char>(line[0])) ||
        !std::isdigit(static_cast<unsigned char>(line[1])) || !std::isdigit(static_cast<unsigned char>(line[2])) ||
        (line.size() > 3 && line[3] != ' '))
      continue;
    return {std::atoi(line.substr(0, 3).c_str()), line};
  }
  return {0, std::string()};
}

// A server's reply as a message shows it: one line, control bytes as "?",
// at most 200 bytes.
std::string shown_reply(const std::string& line) {
  std::string shown;
  for (const char ch : line.substr(0, 200)) shown += static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F ? '?' : ch;
  return shown;
}

int map_result(CURLcode r, Stage stage, const std::vector<std::string>& replies) {
  switch (r) {
    case CURLE_OK: return FTP_OK;
    case CURLE_COULDNT_CONNECT: return FTP_ERR_CONNECT;
    case CURLE_COULDNT_RESOLVE_HOST: return FTP_ERR_HOST;
    case CURLE_LOGIN_DENIED: return FTP_ERR_LOGIN;
    // libcurl reports a 421 (the service closing the connection) as a
    // time-out, however soon it came.
    case CURLE_OPERATION_TIMEDOUT:
      return last_reply(replies).first == 421 ? FTP_ERR_CONNECTION_ENDED : FTP_ERR_TIMEOUT;
    case CURLE_REMOTE_FILE_NOT_FOUND: case CURLE_REMOTE_ACCESS_DENIED: return FTP_ERR_NOT_FOUND;
    case CURLE_QUOTE_ERROR: return FTP_ERR_REFUSED;
    case CURLE_WRITE_ERROR: return FTP_ERR_LOCAL_WRITE;
    case CURLE_READ_ERROR: case CURLE_FILE_COULDNT_READ_FILE: return FTP_ERR_LOCAL_READ;
    case CURLE_UPLOAD_FAILED: return FTP_ERR_UPLOAD;
    case CURLE_WEIRD_SERVER_REPLY: case CURLE_FTP_WEIRD_PASV_REPLY: case CURLE_FTP_WEIRD_227_FORMAT:
      return FTP_ERR_REPLY;
    case CURLE_PARTIAL_FILE: case CURLE_RECV_ERROR: case CURLE_SEND_ERROR: case CURLE_GOT_NOTHING:
      return stage == Stage::Transfer ? FTP_ERR_CONNECTION_LOST
             : stage == Stage::Command ? FTP_ERR_CONNECTION_ENDED
                                       : FTP_ERR_CONNECT;
    case CURLE_ABORTED_BY_CALLBACK: return FTP_ERR_ABORTED;
    case CURLE_URL_MALFORMAT: return FTP_ERR_BAD_HOST;
    default: return FTP_ERR_GENERAL;
  }
}

// What one reply (its continuation lines and all) may hold: a server that
// never ends one ("213-" lines without end, a line without a line end)
// must not fill memory.
constexpr std::size_t kMaxReplyBytes = 64 * 1024;

size_t collect_replies(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<FtpClient::ReplySink*>(user);
  const std::size_t n = size * count;
  sink->reply_bytes += n;
  if (sink->reply_bytes > kMaxReplyBytes) {
    sink->too_long = true;
    return 0;  // ends the operation
  }
  sink->partial.append(data, n);
  std::size_t end;
  while ((end = sink->partial.find('\n')) != std::string::npos) {
    std::string line = sink->partial.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "213 " ends a reply; "213-" and lines without a code go on with it.
    if (line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
        std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2])) &&
        line[3] == ' ')
      sink->reply_bytes = sink->partial.size() - end - 1;
    sink->lines.push_back(std::move(line));
    sink->partial.erase(0, end + 1);
  }
  return n;
}

// The listing, gathered in memory up to the watch's cap.
struct ListingSink {
  std::string text;
  TransferWatch* watch;
};

size_t append_listing(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<ListingSink*>(user);
  const size_t n = size * count;
  if (static_cast<std::int64_t>(sink->text.size() + n) > sink->watch->cap) {
    sink->watch->over_cap = true;
    return 0;  // ends the transfer
  }
  sink->text.append(data, n);
  return n;
}

// The code of a transfer's end: the watch's reasons come before curl's.
// A cap passed is the listing's, or the download's (too_large).
int transfer_result(CURLcode r, const TransferWatch& watch, const FtpClient::ReplySink& replies,
                    int too_large = FTP_ERR_LISTING_TOO_LARGE) {
  if (replies.too_long) return FTP_ERR_REPLY_TOO_LONG;
  if (watch.over_cap || r == CURLE_FILESIZE_EXCEEDED) return too_large;
  if (watch.past_deadline) return FTP_ERR_DEADLINE;
  if (watch.cancelled) return FTP_ERR_ABORTED;
  if (r == CURLE_QUOTE_ERROR) return FTP_ERR_NOT_FOUND;
  // The data came, and the server's closing reply refused the transfer
  // (451 local error, 452 or 552 no room, ...): it failed on the server,
  // and the connection is still there. 426 is a connection cut.
  if (r == CURLE_PARTIAL_FILE) {
    const int code = last_reply(replies.lines).first;
    if (code >= 400 && code != 426) return FTP_ERR_TRANSFER_FAILED;
  }
  return map_result(r, Stage::Transfer, replies.lines);
}
// An operation of commands and replies alone (no file or listing comes)
// ends at the reply deadline, however the server spreads its replies out.
void set_reply_deadline(CURL* c) { curl_easy_setopt(c, CURLOPT_TIMEOUT, transfer_limits().reply_seconds); }

// The folder and name parts of a remote path.
std::pair<std::string, std::string> split_path(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Quote commands that make the server's folder the client's current one,
// then, when given, a folder relative to it.
curl_slist* folder_commands(const std::string& current, const std::string& folder) {
  curl_slist* list = curl_slist_append(nullptr, platform::name_to_system("CWD " + current).c_str());
  if (!folder.empty()) list = curl_slist_append(list, platform::name_to_system("CWD " + folder).c_str());
  return list;
}

// A remote path of a name in a folder ("" the current folder).
std::string in_folder_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The size a server announces as a file's data connection opens: "(N
// bytes)" at the end of its 150 or 125 reply; -1 without one.
std::int64_t announced_size(const std::vector<std::string>& replies) {
  for (auto it = replies.rbegin(); it != replies.rend(); ++it) {
    if (it->compare(0, 4, "150 ") != 0 && it->compare(0, 4, "125 ") != 0) continue;
    const std::size_t open = it->rfind('(');
    if (open == std::string::npos) return -1;
    const char* digits = it->c_str() + open + 1;
    char* end = nullptr;
    const long long n = std::strtoll(digits, &end, 10);
    if (end == digits || n < 0 || ::strncasecmp(end, " bytes)", 7) != 0) return -1;
    return n;
  }
  return -1;
}

// Six letters no other upload of this moment picks.
std::string random_suffix() {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  if (::getentropy(bytes, sizeof bytes) != 0)
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(std::rand());
  std::string out;
  for (unsigned char b : bytes) out += letters[b % 36];
  return out;
}

}  // namespace

FtpClient::FtpClient() { global_init(); }

FtpClient::~FtpClient() { close(); }

int FtpClient::set_port(int port) {
  if (port < 1 || port > 65535) return FTP_ERR_BAD_PORT;
  port_ = port;
  return FTP_OK;
}

int FtpClient::set_timeout(int seconds) {
  if (seconds < 1 || seconds > 3600) return FTP_ERR_BAD_TIMEOUT;
  timeout_ = seconds;
  return FTP_OK;
}

void FtpClient::close() {
  // Cleaning the handle up sends QUIT on the connection it keeps.
  if (handle_) curl_easy_cleanup(as_curl(handle_));
  handle_ = nullptr;
  folder_.clear();
}

std::string FtpClient::url_for(const std::string& name) const {
  return "ftp://" + host_ + ":" + std::to_string(port_) + "/" + percent_encoded(platform::name_to_system(name));
}

void FtpClient::prepare() {
  CURL* c = as_curl(handle_);
  // Options go back to their defaults; the open connection stays.
  curl_easy_reset(c);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERNAME, user_.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, password_.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeout_));
  // Each reply must come whole within the time-out, and every transfer,
  // control or data, keeps up the low-speed floor or ends; Esc ends it too.
  curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(timeout_));
  watch_ = TransferWatch{};
  watch_transfer(c, watch_, transfer_limits());
  // Names travel as given, relative to the folder the quote commands chose.
  curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  replies_ = ReplySink{};
  refusal_.clear();
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, collect_replies);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &replies_);
}

int FtpClient::login(const std::string& host, const std::string& user, const std::string& password) {
  close();
  // Named by the messages of this login, also when it fails.
  host_ = host;
  if (!valid_host(host)) return FTP_ERR_BAD_HOST;
  if (!safe_name(user) || password.find_first_of("\r\n") != std::string::npos) return FTP_ERR_BAD_NAME;
  handle_ = curl_easy_init();
  if (!handle_) return FTP_ERR_GENERAL;
  host_ = host;
  user_ = user;
  password_ = password;
  prepare();
  CURL* c = as_curl(handle_);
  const std::string url = url_for("");
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  set_reply_deadline(c);
  const CURLcode r = static_cast<CURLcode>(perform(c));
  if (r != CURLE_OK) {
    const int code = replies_.too_long ? FTP_ERR_REPLY_TOO_LONG : map_result(r, Stage::Login, replies_.lines);
    close();
    return code;
  }
  char* entry = nullptr;
  curl_easy_getinfo(c, CURLINFO_FTP_ENTRY_PATH, &entry);
  folder_ = entry && *entry ? platform::name_from_system(entry) : "/";
  return FTP_OK;
}

int FtpClient::perform(void* curl) {
  const CURLcode r = curl_easy_perform(as_curl(curl));
  if (r == CURLE_OK) return r;
  // The server's last refusal (a 4xx or 5xx reply) is why it failed.
  for (auto it = replies_.lines.rbegin(); it != replies_.lines.rend(); ++it) {
    if (it->size() < 3 || ((*it)[0] != '4' && (*it)[0] != '5') || !std::isdigit(static_cast<unsigned char>((*it)[1])) ||
        !std::isdigit(static_cast<unsigned char>((*it)[2])))
      continue;
    refusal_ = shown_reply(*it);
    break;
  }
  return r;
}

int FtpClient::run_quote(const std::vector<std::string>& commands) {
  if (!handle_) return FTP_ERR_NOT_CONNECTED;
  for (const std::string& command : commands)
    if (command.find_first_of("\r\n") != std::string::npos) return FTP_ERR_BAD_NAME;
  prepare();
  CURL* c = as_curl(handle_);
  curl_slist* list = nullptr;
  std::vector<std::string> system_commands;
  for (const std::string& command : commands) {
    system_commands.push_back(platform::name_to_system(command));
    list = curl_slist_append(list, system_commands.back().c_str());
  }
  const std::string url = url_for("");
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(c, CURLOPT_QUOTE, list);
  set_reply_deadline(c);
  const CURLcode r = static_cast<CURLcode>(perform(c));
  curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(list);
  if (replies_.too_long) return FTP_ERR_REPLY_TOO_LONG;
  return map_result(r, Stage::Command, replies_.lines);
}

int FtpClient::read_pwd_reply() {
  for (auto it = replies_.lines.rbegin(); it != replies_.lines.rend(); ++it) {
    if (it->compare(0, 4, "257 ") != 0) continue;
    // 257 "folder" ...: a doubled quote stands for one.
    const std::size_t open = it->find('"');
    if (open == std::string::npos) return FTP_ERR_REPLY;
    std::string folder;
    for (std::size_t i = open + 1; i < it->size(); ++i) {
      if ((*it)[i] == '"') {
        if (i + 1 < it->size() && (*it)[i + 1] == '"') {
          folder += '"';
          ++i;
          continue;
        }
        folder_ = platform::name_from_system(folder);
        return FTP_OK;
      }
      folder += (*it)[i];
    }
    return FTP_ERR_REPLY;
  }
  return FTP_ERR_REPLY;
}

int FtpClient::change_folder(const std::string& folder) {
  if (!safe_name(folder)) return FTP_ERR_BAD_NAME;
  const int r = run_quote({"CWD " + folder_, "CWD " + folder, "PWD"});
  if (r == FTP_ERR_REFUSED) return FTP_ERR_NOT_FOUND;
  return r != FTP_OK ? r : read_pwd_reply();
}

int FtpClient::parent_folder() {
  const int r = run_quote({"CWD " + folder_, "CDUP", "PWD"});
  return r != FTP_OK ? r : read_pwd_reply();
}

int FtpClient::make_folder(const std::string& path) {
  if (!safe_name(path)) return FTP_ERR_BAD_NAME;
  return changed_on_server(path, "MKD " + path, Presence::Here, FTP_ERR_MKD_NOT_DONE);
}

int FtpClient::remove_folder(const std::string& path) {
  if (!safe_name(path)) return FTP_ERR_BAD_NAME;
  return changed_on_server(path, "RMD " + path, Presence::Gone, FTP_ERR_RMD_NOT_DONE);
}

int FtpClient::delete_file(const std::string& path) {
  if (!safe_name(path)) return FTP_ERR_BAD_NAME;
  return changed_on_server(path, "DELE " + path, Presence::Gone, FTP_ERR_DELETE_NOT_DONE);
}

int FtpClient::changed_on_server(const std::string& path, const std::string& command, Presence wanted,
                                 int not_done) {
  // Whatever the server answers, the name tells what it did: a success
  // must show, and a refusal of a change that shows anyway is the change
  // made (what was there before tells it from a change that was never
  // needed).
  const Presence before = presence(path);
  const int r = run_quote({"CWD " + folder_, command});
  if (r != FTP_OK && r != FTP_ERR_REFUSED) return r;
  const Presence after = presence(path);
  if (r == FTP_OK) return after != Presence::Unknown && after != wanted ? not_done : FTP_OK;
  return before != Presence::Unknown && before != wanted && after == wanted ? FTP_OK : r;
}

int FtpClient::rename(const std::string& from, const std::string& to) {
  if (!safe_name(from) || !safe_name(to)) return FTP_ERR_BAD_NAME;
  const int r = run_quote({"CWD " + folder_, "RNFR " + from, "RNTO " + to});
  // RNFR refused, or the connection gone: nothing was renamed.
  const bool rnfr_taken = std::any_of(replies_.lines.begin(), replies_.lines.end(),
                                      [](const std::string& reply) { return reply.compare(0, 4, "350 ") == 0; });
  if (r != FTP_OK && (r != FTP_ERR_REFUSED || !rnfr_taken)) return r;
  // Whatever the server answered to RNTO, the names tell what it did: the
  // new one must be there and the old one gone (unless the two differ
  // only in case, which a server may not tell apart).
  const Presence at_new = presence(to);
  const Presence at_old = ::strcasecmp(from.c_str(), to.c_str()) == 0 ? Presence::Unknown : presence(from);
  if (r != FTP_OK) return at_new == Presence::Here && at_old == Presence::Gone ? FTP_OK : r;
  return at_new == Presence::Gone || at_old == Presence::Here ? FTP_ERR_RENAME_FALSE : FTP_OK;
}

namespace {
// A look or a way back after a failure leaves the failure's reason as it
// was.
struct KeepRefusal {
  std::string& refusal;
  const std::string kept;
  ~KeepRefusal() { refusal = kept; }
};
}  // namespace

int FtpClient::return_to(const std::string& folder) {
  const KeepRefusal keep{refusal_, refusal_};
  return change_folder(folder);
}

FtpClient::Presence FtpClient::presence(const std::string& remote) {
  const KeepRefusal keep{refusal_, refusal_};
  const auto [folder, name] = split_path(remote);
  if (name.empty()) return Presence::Unknown;
  // SIZE answers for a file; a folder, or a server without SIZE, is seen
  // in its folder's listing.
  std::string size;
  if (ask_file(folder, name, "SIZE", size) != FTP_OK) return Presence::Unknown;
  if (!size.empty()) return Presence::Here;
  std::vector<FtpEntry> entries;
  if (list_folder(folder, entries) != FTP_OK) return Presence::Unknown;
  for (const FtpEntry& e : entries)
    if (e.name == name) return Presence::Here;
  return Presence::Gone;
}

std::string FtpClient::server() const { return host_.empty() ? std::string() : host_ + ":" + std::to_string(port_); }



int FtpClient::list(std::vector<FtpEntry>& entries) { return list_folder("", entries); }

int FtpClient::list_folder(const std::string& folder, std::vector<FtpEntry>& entries) {
  entries.clear();
  if (!handle_) return FTP_ERR_NOT_CONNECTED;
  prepare();
  CURL* c = as_curl(handle_);
  curl_slist* quote = folder_commands(folder_, folder);
  // A server that never ends a listing is cut off at the cap.
  watch_.cap = transfer_limits().listing_bytes;
  ListingSink reply{std::string(), &watch_};
  const std::string url = url_for("");
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_QUOTE, quote);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, append_listing);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
  const CURLcode r = static_cast<CURLcode>(perform(c));
  curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(quote);
  // A refused LIST is no empty folder: libcurl takes a 450 for "no files"
  // and gives no listing, and other refusals as a file it cannot fetch.
  const auto [code, reply_line] = last_reply(replies_.lines);
  if ((r == CURLE_OK && code >= 400) || r == CURLE_FTP_COULDNT_RETR_FILE) {
    if (code >= 400) refusal_ = shown_reply(reply_line);
    return FTP_ERR_LISTING_REFUSED;
  }
  if (r != CURLE_OK) return transfer_result(r, watch_, replies_);
  entries = parse_list_reply(reply.text, std::time(nullptr));
  for (FtpEntry& e : entries) e.name = platform::name_from_system(e.name);
  return FTP_OK;
}

std::optional<FtpEntry> FtpClient::listed_entry(const std::string& remote, bool* listed) {
  auto [folder, name] = split_path(remote);
  std::vector<FtpEntry> entries;
  const bool ok = !name.empty() && list_folder(folder, entries) == FTP_OK;
  if (listed) *listed = ok;
  if (!ok) return std::nullopt;
  for (const FtpEntry& e : entries)
    if (!e.folder && e.name == name) return e;
  return std::nullopt;
}

std::string FtpClient::last_213() const {
  for (auto it = replies_.lines.rbegin(); it != replies_.lines.rend(); ++it)
    if (it->compare(0, 4, "213 ") == 0) return it->substr(4);
  return {};
}

bool FtpClient::RemoteStamp::differs(const RemoteStamp& other) const {
  return (size >= 0 && other.size >= 0 && size != other.size) ||
         (!time.empty() && !other.time.empty() && time != other.time);
}

int FtpClient::ask_file(const std::string& folder, const std::string& name, const char* command,
                        std::string& value) {
  // "*": a server that does not know the command, or refuses it for this
  // name, is no failure here.
  std::vector<std::string> commands{"CWD " + folder_};
  if (!folder.empty()) commands.push_back("CWD " + folder);
  // SIZE counts bytes only in binary mode.
  commands.push_back("TYPE I");
  commands.push_back(std::string("*") + command + " " + name);
  const int r = run_quote(commands);
  value = r == FTP_OK ? last_213() : std::string();
  return r;
}

namespace {
constexpr std::int64_t HELD_ABSENT = -1;
constexpr std::int64_t HELD_UNKNOWN = -2;

std::int64_t size_value(const std::string& text) {
  char* end = nullptr;
  const long long n = text.empty() ? -1 : std::strtoll(text.c_str(), &end, 10);
  return text.empty() || *end != '\0' || n < 0 ? -1 : n;
}
}  // namespace

std::int64_t FtpClient::held_size(const std::string& remote, bool by_size) {
  const auto [folder, name] = split_path(remote);
  if (by_size) {
    std::string size;
    if (ask_file(folder, name, "SIZE", size) != FTP_OK) return HELD_UNKNOWN;
    if (size.empty()) return HELD_ABSENT;
    const std::int64_t n = size_value(size);
    return n >= 0 ? n : HELD_UNKNOWN;
  }
  bool listed = false;
  const std::optional<FtpEntry> e = listed_entry(remote, &listed);
  if (!listed) return HELD_UNKNOWN;
  return e ? e->size : HELD_ABSENT;
}

int FtpClient::remote_stamp(const std::string& remote, RemoteStamp& stamp) {
  stamp = RemoteStamp{};
  if (!safe_name(remote)) return FTP_ERR_BAD_NAME;
  const auto [folder, name] = split_path(remote);
  if (name.empty()) return FTP_ERR_NOT_FOUND;
  std::string size, time;
  if (const int r = ask_file(folder, name, "SIZE", size); r != FTP_OK) return r;
  if (const int r = ask_file(folder, name, "MDTM", time); r != FTP_OK) return r;
  stamp.size = size_value(size);
  stamp.time = time;
  if (stamp.size >= 0) return FTP_OK;
  // A server that does not answer SIZE: its listing line (a download is
  // checked by the size).
  if (const auto e = listed_entry(remote)) {
    stamp.size = e->size;
    if (stamp.time.empty()) {
      char text[32];
      std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d", e->year, e->month, e->day, e->hour, e->minute);
      stamp.time = text;
    }
  }
  return FTP_OK;
}

int FtpClient::receive_file(const std::string& remote, const std::string& local, RemoteStamp* after) {
  if (!handle_) return FTP_ERR_NOT_CONNECTED;
  if (!safe_name(remote)) return FTP_ERR_BAD_NAME;
  const auto [folder, name] = split_path(remote);
  if (name.empty()) return FTP_ERR_NOT_FOUND;
  // The size before: one beyond the cap is refused before the file comes.
  const std::int64_t cap = transfer_limits().download_bytes;
  std::string size_text;
  if (const int r = ask_file(folder, name, "SIZE", size_text); r != FTP_OK) return r;
  const std::int64_t before = size_value(size_text);
  if (before > cap) return FTP_ERR_FILE_TOO_LARGE;
  // The file arrives under a temporary name beside the target and replaces
  // it only when it came whole, as a save replaces a file.
  local_error_.clear();
  platform::AtomicFileWriter out(platform::name_to_system(local));
  if (!out.ok()) {
    local_error_ = out.error();
    return FTP_ERR_LOCAL_WRITE;
  }
  prepare();
  CURL* c = as_curl(handle_);
  curl_slist* quote = folder_commands(folder_, folder);
  const std::string url = url_for(name);
  watch_.on_receive = &on_receive;
  // As an HTTP download: a file that never ends stops at the cap, a
  // dripped one at the low-speed floor or the deadline.
  watch_.cap = cap;
  // libcurl would stop reading at the size the server gave and call that
  // the whole file, however much more came: the data is read to its end
  // instead, and its length checked below.
  curl_easy_setopt(c, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_QUOTE, quote);
  receive_into(c, out, watch_);
  const CURLcode r = static_cast<CURLcode>(perform(c));
  curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(quote);
  if (r != CURLE_OK) {
    const bool local_write = !out.ok();
    if (local_write) local_error_ = out.error();
    out.abandon();
    return local_write ? FTP_ERR_LOCAL_WRITE : transfer_result(r, watch_, replies_, FTP_ERR_FILE_TOO_LARGE);
  }
  const std::int64_t received = watch_.written;
  const std::int64_t announced = announced_size(replies_.lines);
  // A server may end the data connection early and still say "226", or
  // send more than it said the file holds (a file growing as it is read):
  // every size it gives, before, during and after, must be what came.
  RemoteStamp stamp;
  if (remote_stamp(remote, stamp) != FTP_OK) stamp = RemoteStamp{};
  bool checked = false;
  for (const std::int64_t expected : {before, announced, stamp.size}) {
    if (expected < 0) continue;
    checked = true;
    if (received != expected) {
      out.abandon();
      return received < expected ? FTP_ERR_INCOMPLETE : FTP_ERR_LONGER;
    }
  }
  if (!checked && !(accept_unchecked && accept_unchecked(false))) {
    out.abandon();
    return FTP_ERR_UNCHECKED;
  }
  if (!out.commit()) {
    local_error_ = out.error();
    return FTP_ERR_LOCAL_WRITE;
  }
  if (after) *after = stamp;
  return FTP_OK;
}

int FtpClient::send_file(const std::string& local, const std::string& remote, bool in_place) {
  leftover_.clear();
  leftover_sure_ = false;
  if (!handle_) return FTP_ERR_NOT_CONNECTED;
  if (!safe_name(remote)) return FTP_ERR_BAD_NAME;
  // Named copies: a lambda below uses them (structured bindings are not
  // captured by every compiler this builds with).
  const auto [folder_part, name_part] = split_path(remote);
  const std::string folder = folder_part, name = name_part;
  if (name.empty()) return FTP_ERR_BAD_NAME;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(platform::fopen_regular_file(platform::name_to_system(local)),
                                                    std::fclose);
  if (!in) return FTP_ERR_LOCAL_READ;
  std::error_code ec;
  const auto size = fs::file_size(platform::name_to_system(local), ec);
  // The file goes up under a name of its own beside the target, so that a
  // transfer the server or the connection cuts short never replaces it.
  const std::string stored = in_place ? name : name + ".upload-" + random_suffix();
  const std::string stored_path = in_folder_path(folder, stored);
  auto in_folder = [&](std::vector<std::string> commands) {
    commands.insert(commands.begin(), "CWD " + folder_);
    if (!folder.empty()) commands.insert(commands.begin() + 1, "CWD " + folder);
    return run_quote(commands);
  };
  // The temporary file is removed; one the server keeps is named, and only
  // one that is there: a STOR the server refused made nothing.
  auto drop_stored = [&] {
    const std::string why = refusal_;  // the failure's reason, not the clean-up's
    const int dropped = in_place ? FTP_OK : in_folder({"DELE " + stored});
    refusal_ = why;
    if (dropped == FTP_OK) return;
    const Presence left = presence(stored_path);
    if (left == Presence::Gone) return;
    leftover_ = stored_path;
    leftover_sure_ = left == Presence::Here;
  };
  prepare();
  CURL* c = as_curl(handle_);
  curl_slist* quote = folder_commands(folder_, folder);
  const std::string url = url_for(stored);
  watch_.on_send = &on_send;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_QUOTE, quote);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READDATA, in.get());
  if (!ec) curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  const CURLcode r = static_cast<CURLcode>(perform(c));
  curl_easy_setopt(c, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(quote);
  curl_off_t read = 0;
  curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &read);
  const std::int64_t sent = read;
  if (r != CURLE_OK || (!ec && sent != static_cast<std::int64_t>(size))) {
    const int code = r != CURLE_OK ? transfer_result(r, watch_, replies_) : FTP_ERR_LOCAL_READ;
    drop_stored();
    return code;
  }
  // What the server holds of the upload: its SIZE or, where it answers
  // none, the listing. A transfer it cut and still called complete shows
  // here.
  std::string held_text;
  if (const int q = in_folder({"TYPE I", "*SIZE " + stored}); q != FTP_OK) {
    drop_stored();
    return q;
  }
  held_text = last_213();
  const auto [size_code, size_reply] = last_reply(replies_.lines);
  const bool by_size = !held_text.empty();
  std::int64_t held = by_size ? size_value(held_text) : held_size(stored_path, false);
  // SIZE answered "no such file" and the listing agrees: the server threw
  // the upload away, whatever it answered to STOR.
  if (held == HELD_ABSENT && size_code == 550) {
    refusal_ = shown_reply(size_reply);
    drop_stored();
    return FTP_ERR_UPLOAD_GONE;
  }
  if (held == HELD_ABSENT) held = HELD_UNKNOWN;  // a listing that hides it says nothing
  const bool checked = held >= 0;
  if (checked && held != sent) {
    drop_stored();
    return in_place ? FTP_ERR_IN_PLACE_INCOMPLETE : FTP_ERR_UPLOAD_INCOMPLETE;
  }
  if (!checked && !(accept_unchecked && accept_unchecked(true))) {
    drop_stored();
    return in_place ? FTP_ERR_IN_PLACE_UNCHECKED : FTP_ERR_UPLOAD_UNCHECKED;
  }
  if (in_place) return FTP_OK;
  const int renamed = in_folder({"RNFR " + stored, "RNTO " + name});
  // RNFR refused: nothing was renamed.
  const bool rnfr_taken = std::any_of(replies_.lines.begin(), replies_.lines.end(),
                                      [](const std::string& reply) { return reply.compare(0, 4, "350 ") == 0; });
  if (renamed != FTP_OK && !rnfr_taken) {
    drop_stored();
    return FTP_ERR_NO_RENAME;
  }
  if (!checked) return renamed == FTP_OK ? FTP_OK : FTP_ERR_RENAME_UNKNOWN;
  // Whatever the server answered to RNTO, the two names tell what it did:
  // the save is done when the remote name holds the upload and the
  // temporary name is gone; the temporary still whole means no rename.
  const std::int64_t at_target = held_size(remote, by_size);
  const std::int64_t at_stored = held_size(stored_path, by_size);
  if (at_target == sent && at_stored == HELD_ABSENT) return FTP_OK;
  if (at_stored == sent) {
    drop_stored();
    return renamed == FTP_OK ? FTP_ERR_RENAME_NOT_DONE : FTP_ERR_NO_RENAME;
  }
  return FTP_ERR_RENAME_UNKNOWN;
}
