#pragma once
// The FTP client the editor keeps for its whole run: one control
// connection to one server at a time (libcurl keeps it open between
// operations), a current remote folder, and the operations the FTP
// commands use. Every operation returns 0 or a code of network_errors.h;
// every reply is bounded by the time-out, every transfer by the low-speed
// floor and Esc, and a listing by its cap (transfer_limits.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/network/ftp_list_parse.h"
#include "editor/network/transfer_limits.h"

class FtpClient {
 public:
  FtpClient();
  ~FtpClient();
  FtpClient(const FtpClient&) = delete;
  FtpClient& operator=(const FtpClient&) = delete;

  // The control port (21) and the time-out in seconds (5) for the next
  // login; 0, or FTP_ERR_BAD_PORT / FTP_ERR_BAD_TIMEOUT for bad values.
  int set_port(int port);
  int set_timeout(int seconds);
  int port() const { return port_; }
  int timeout() const { return timeout_; }

  // Logs in (ending an older connection first). The server's folder right
  // after the login becomes the current folder.
  int login(const std::string& host, const std::string& user, const std::string& password);
  // QUIT and close; harmless without a connection.
  void close();
  bool connected() const { return handle_ != nullptr; }

  // PWD: the current remote folder.
  const std::string& current_folder() const { return folder_; }
  // CWD to a folder (relative to the current one, or absolute) and PWD.
  int change_folder(const std::string& folder);
  // CDUP and PWD.
  int parent_folder();
  // change_folder back to a folder once an operation is done: the reason a
  // failed operation gave stays last_refusal().
  int return_to(const std::string& folder);
  int make_folder(const std::string& path);
  int remove_folder(const std::string& path);
  int delete_file(const std::string& path);
  int rename(const std::string& from, const std::string& to);
  // LIST of the current folder.
  int list(std::vector<FtpEntry>& entries);
  // What tells whether a remote file changed: its size and modification
  // time as SIZE and MDTM give them, or its listing line for what the
  // server does not answer. Empty fields are unknown.
  struct RemoteStamp {
    std::int64_t size = -1;
    std::string time;
    bool known() const { return size >= 0 || !time.empty(); }
    // Differs where both sides know a field.
    bool differs(const RemoteStamp& other) const;
  };
  int remote_stamp(const std::string& remote, RemoteStamp& stamp);

  // RETR into a local file, which is replaced only when the whole file
  // came: the data is read to its end, and its length must be the size
  // the server gives for the file before (SIZE), as the data comes (its
  // 150 reply) and after (SIZE, or its listing where SIZE is not
  // answered); shorter is FTP_ERR_INCOMPLETE, longer FTP_ERR_LONGER. A
  // file no reply gives a size for is kept only when accept_unchecked
  // agrees (FTP_ERR_UNCHECKED). after, when given, gets the file's stamp
  // as the server gave it once the download was done.
  int receive_file(const std::string& remote, const std::string& local, RemoteStamp* after = nullptr);
  // STOR of a local file under a temporary name in the remote folder,
  // renamed over the remote name once the server holds it whole (its SIZE,
  // or its listing where SIZE is not answered), and done only when the
  // remote name then holds it and the temporary name is gone, whatever
  // the server answered to the rename. A failed upload leaves the remote
  // file as it was and removes the temporary file (leftover() names one
  // the server would not remove); a server that cannot rename gives
  // FTP_ERR_NO_RENAME and nothing changed. in_place stores straight over
  // the remote name (the user's choice for such a server).
  int send_file(const std::string& local, const std::string& remote, bool in_place = false);
  // The temporary file the last upload left on the server ("" none), and
  // whether the server was seen to hold it (else it would not say).
  const std::string& leftover() const { return leftover_; }
  bool leftover_sure() const { return leftover_sure_; }

  // Asked whether to keep a transfer whose size no reply of the server
  // gives (upload true: to rename it into place); without it, or when it
  // says no, such a transfer is refused.
  std::function<bool(bool upload)> accept_unchecked;

  // Progress of a transfer: the bytes so far.
  std::function<void(std::int64_t)> on_receive;
  std::function<void(std::int64_t)> on_send;

  // The server's replies of the last operation (for tests and messages).
  const std::vector<std::string>& replies() const { return replies_.lines; }
  // Why the last operation failed in the server's words: its last refusal
  // (a 4xx or 5xx reply) as a message shows it, one line, control bytes as
  // "?", at most 200 bytes; "" when it did not fail or the server said no
  // such thing.
  const std::string& last_refusal() const { return refusal_; }
  // Why the local file of the last download could not be written (the
  // writer's words, naming it); "" when it could.
  const std::string& local_error() const { return local_error_; }
  // The server of the last login, "host:port" ("" before any).
  std::string server() const;

  // The replies of one operation as they come: whole lines, the part of one
  // still coming, the bytes of the reply being read, and whether a reply
  // passed the bound of one reply.
  struct ReplySink {
    std::vector<std::string> lines;
    std::string partial;
    std::size_t reply_bytes = 0;
    bool too_long = false;
  };

 private:
  void prepare();
  // curl_easy_perform of the handle (a CURL*), its CURLcode; a failure
  // notes the server's refusal.
  int perform(void* curl);
  int run_quote(const std::vector<std::string>& commands);
  int read_pwd_reply();
  std::string url_for(const std::string& name) const;
  // LIST of a folder relative to the current one ("" the current).
  int list_folder(const std::string& folder, std::vector<FtpEntry>& entries);
  // The entry of a remote file in its folder's listing; listed says
  // whether the folder could be listed at all.
  std::optional<FtpEntry> listed_entry(const std::string& remote, bool* listed = nullptr);
  // SIZE or MDTM of a file in a folder (relative to the current one): the
  // 213 reply's value, "" when the server gave none; the code is an error
  // of the connection only.
  int ask_file(const std::string& folder, const std::string& name, const char* command, std::string& value);
  // What the server holds under a remote name: its size, HELD_ABSENT, or
  // HELD_UNKNOWN when no reply tells. by_size: SIZE is answered (a file it
  // does not answer for is absent); else the listing says.
  std::int64_t held_size(const std::string& remote, bool by_size);
  // The value of the last "213" reply, "" when there was none.
  std::string last_213() const;
  // Whether the server holds a file or folder under a remote path: by
  // SIZE, else by its folder's listing; Unknown when neither tells.
  enum class Presence { Here, Gone, Unknown };
  Presence presence(const std::string& remote);
  // Runs a command that should leave a remote path present or gone, and
  // judges it by what the server then holds: not_done when it answered
  // success and the path shows otherwise; success when it refused and the
  // change shows all the same.
  int changed_on_server(const std::string& path, const std::string& command, Presence wanted, int not_done);

  void* handle_ = nullptr;  // CURL*
  std::string host_, user_, password_;
  std::string folder_;
  int port_ = 21;
  int timeout_ = 5;
  ReplySink replies_;
  std::string leftover_;
  bool leftover_sure_ = false;
  std::string local_error_;
  std::string refusal_;
  TransferWatch watch_;  // of the operation running now
};
