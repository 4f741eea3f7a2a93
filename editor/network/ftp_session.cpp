#include "editor/network/ftp_session.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "common/big5.h"
#include "editor/command/arguments.h"
#include "editor/command/big5_strings.h"
#include "editor/core/run_outcome.h"
#include "editor/core/errors.h"
#include "editor/core/messages.h"
#include "editor/core/set_options.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/core/host.h"
#include "editor/links/document_commands.h"
#include "editor/links/document_links.h"
#include "editor/links/file_messages.h"
#include "editor/links/save_quit.h"
#include "editor/links/work_document_fill.h"
#include "editor/network/ftp_client.h"
#include "editor/network/ftp_listing.h"
#include "editor/listings/listing_state.h"
#include "editor/listings/listings.h"
#include "editor/listings/remote_listing.h"
#include "editor/network/ftp_names.h"
#include "editor/network/network_errors.h"
#include "editor/network/shown_address.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/paths.h"

FtpSession ftp_session;
int (*show_ftp_site_dialog)() = nullptr;

namespace {

namespace fs = std::filesystem;

constexpr const char* LISTING_NAME = ".FTPDIR";
constexpr int MSG_LISTING_SUMMARY = 109;

// A value, not a reference into a cache: one expression may join several.
std::string b5(const char* utf8) { return platform::utf8_to_big5(utf8); }

bool messages_on() { return editor_options.ftp_messages != 0; }

// What the progress window would show, on the message line: its line
// breaks (the two characters "\n") become blanks.
void progress(std::string text) {
  if (!messages_on()) return;
  for (std::size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, " ");
  show_progress_text(0, text.c_str());
}

std::string temp_folder_name() { return platform::name_from_system(platform::temp_folder().string()); }

bool local_file_exists(const std::string& name) {
  std::error_code ec;
  return fs::exists(platform::name_to_system(name), ec);
}

// The words of the running command, copied (argument_text shares one buffer).
std::vector<std::string> command_words() {
  std::vector<std::string> words;
  for (int i = 1; i < argument_count(); ++i) {
    const char* w = argument_text(i);
    words.emplace_back(w ? w : "");
  }
  return words;
}

// Leading "/Y" words (any case) say "do not ask"; they are taken off.
bool take_yes_switch(std::vector<std::string>& words) {
  bool yes = false;
  while (!words.empty() && platform::is_switch_word(words.front(), {"Y"})) {
    yes = true;
    words.erase(words.begin());
  }
  return yes;
}

std::string normalized(const std::string& path) { return normalize_ftp_path(path, ftp_session.login_folder); }

// The server's own name of a remote path a listing showed otherwise.
std::string server_path(const std::string& shown) {
  const auto it = ftp_session.shown_paths.find(shown);
  return it == ftp_session.shown_paths.end() ? shown : it->second;
}

// A transfer whose size the server gives nowhere is kept only when the
// user says so in the window; a run without one refuses it.
bool accept_unchecked_transfer(bool upload) {
  if (!editor_host().can_ask_user()) return false;
  const std::string& path = ftp_session.transfer_path;
  return upload ? editor_host().ask_yes_no(b5("伺服器沒有告知 ") + path +
                                               b5(" 上傳後的大小，無法確認它是否完整。仍要用它取代伺服器上的檔案嗎？"),
                                           "FTP upload")
                : editor_host().ask_yes_no(b5("伺服器沒有告知 ") + path +
                                               b5(" 的大小，無法確認下載的檔案是否完整。仍要保留它嗎？"),
                                           "FTP download");
}

void install_progress_callbacks() {
  FtpClient& client = ftp_client();
  client.accept_unchecked = accept_unchecked_transfer;
  client.on_receive = [](std::int64_t bytes) {
    progress("Receiving\\n" + ftp_session.transfer_path + "\\n" + std::to_string(bytes));
  };
  client.on_send = [](std::int64_t bytes) {
    progress("Sending\\n" + ftp_session.transfer_path + "\\n" + std::to_string(bytes));
  };
}

int read_current_folder() {
  ftp_session.ftp_path = ftp_client().current_folder();
  return 0;
}

// Name patterns follow the shell's wildcards without regard to case; "*.*"
// takes every name, dotted or not.
bool name_matches(const std::string& pattern, const std::string& name) {
  if (pattern.empty() || pattern == "*.*" || pattern == "*") return true;
  return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0 ||
         ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

// Downloads the remote folder's descriptions file; its text, or nothing
// when it could not be had (the listing then ends).
bool fetch_descriptions(const std::string& remote_name, std::string& text) {
  const std::string local = temp_folder_name() + "/" + remote_name;
  ftp_session.transfer_path = remote_name;
  if (ftp_client().receive_file(remote_name, local) != FTP_OK) return false;
  std::ifstream in(platform::name_to_system(local), std::ios::binary);
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::string summary_line(const std::string& address, int files, int folders, std::int64_t bytes) {
  std::string format = message_file_text(MSG_LISTING_SUMMARY);
  // "%ld" of the message file is one long number.
  for (std::size_t at; (at = format.find("%ld")) != std::string::npos;) format.replace(at, 3, "%l");
  char line[600];
  format_text(line, sizeof line, format.c_str(), {address.c_str(), files, folders, bytes});
  return line;
}

// Builds ".FTPDIR" from the current remote folder; 0, or the client's code.
int build_remote_listing(const std::string& folder, const std::string& pattern) {
  FtpClient& client = ftp_client();
  progress("FTP: Get file list ...");
  std::vector<FtpEntry> entries;
  if (const int r = client.list(entries); r != FTP_OK) return r;
  read_current_folder();

  std::string descriptions;
  bool have_descriptions = false;
  for (const FtpEntry& e : entries) {
    if (!have_descriptions && !e.folder && platform::equals_ignore_case(e.name, "dir.doc")) {
      if (!fetch_descriptions(e.name, descriptions)) return FTP_ERR_NOT_FOUND;
      have_descriptions = true;
    }
  }
  const std::map<std::string, std::string> described = parse_descriptions(descriptions);
  std::vector<FtpEntry> shown;
  const std::string here_folder = client.current_folder();
  for (const FtpEntry& e : entries) {
    if (e.name.empty() || !name_matches(pattern, e.name)) continue;
    shown.push_back(e);
    // A name with a control byte is shown in caret notation, and that line
    // leads to the name the server has, never to another file.
    if (std::string name = shown_remote_name(e.name); name != e.name) {
      ftp_session.shown_paths[join_remote(here_folder, name)] = join_remote(here_folder, e.name);
      shown.back().name = std::move(name);
    }
  }

  const ListingGeometry g = remote_listing_geometry(shown, editor_options.dir_file_type != 0);
  std::vector<std::string> lines;
  int files = 0, folders = 0;
  std::int64_t total = 0;
  const int count = static_cast<int>(shown.size());
  const std::string& here = here_folder;
  lines.push_back(std::string());  // the summary, once counted
  lines.push_back(listing_separator_line(g, std::max(editor_host().window_width(), 80)));
  // Away from the login folder, the way up and the way home come first.
  const auto same_folder = [](std::string a, std::string b) {
    while (a.size() > 1 && a.back() == '/') a.pop_back();
    while (b.size() > 1 && b.back() == '/') b.pop_back();
    return a == b;
  };
  if (!same_folder(here, ftp_session.login_folder)) {
    lines.push_back(remote_folder_line("..", b5("上一層目錄"), g));
    lines.push_back(remote_folder_line("~ ", b5("Home目錄  "), g));
  }
  const std::size_t first_entry = lines.size();
  for (int i = 0; i < count; ++i) {
    const FtpEntry& e = shown[static_cast<std::size_t>(i)];
    if (i % 64 == 0) progress("FTP: Get file list\\n" + std::to_string(i + 1) + " / " + std::to_string(count));
    const auto d = described.find(platform::fold_case(e.name));
    lines.push_back(remote_listing_line(e, g, d == described.end() ? std::string_view() : std::string_view(d->second)));
    if (e.folder) {
      ++folders;
    } else {
      ++files;
      total += e.size;
    }
  }
  sort_listing_entry_lines(lines, first_entry, g.name_width);
  lines[0] = summary_line(ftp_address(join_remote(here, "/")), files, folders, total);

  Document* doc = open_fresh_document(LISTING_NAME);
  if (!doc) return FTP_ERR_GENERAL;
  ListingInfo& info = listing_info_of(*doc);
  info.geometry = g;
  info.pattern = pattern;
  fill_work_document(*doc, lines);
  // The first entry is the current line, in the window with the summary and
  // the separator above it: the window starts at the listing's top.
  goto_line_in_window(std::min(2, doc->line_count - 1));
  ftp_session.listing_folder = folder.empty() ? here : folder;
  clear_message_line();
  editor_host().redraw_window();
  return FTP_OK;
}

// %DirPath of a remote listing is its folder; for every other document the
// variable keeps whatever the local listings give it.
SystemVariableGetter earlier_dir_path_getter = nullptr;
const std::string* earlier_dir_path_text = nullptr;

void dir_path_getter(SystemVariable& row) {
  if (current_document && current_document->name == LISTING_NAME) {
    row.text = ftp_session.listing_folder;
    return;
  }
  if (earlier_dir_path_getter) earlier_dir_path_getter(row);
  else row.text = earlier_dir_path_text ? *earlier_dir_path_text : std::string();
}

// The remote listing's requests, by FTP address.
std::string remote_folder_of(const std::string& address) {
  std::string remote = ftp_remote_path(address);
  // The listing's "~" entry leads home.
  if (remote == "~" || (remote.size() >= 2 && remote.compare(remote.size() - 2, 2, "/~") == 0))
    remote = ftp_session.login_folder;
  return remote;
}

int list_remote_address(const std::string& address) {
  const std::string remote = remote_folder_of(address);
  if (remote.empty()) return -1;
  cmd_ftp_dir(remote.c_str(), -1);
  return command_results.error != 0 ? -1 : 0;
}

int change_to_remote_address(const std::string& address) {
  const std::string remote = remote_folder_of(address);
  if (remote.empty()) return -1;
  cmd_ftp_cd(remote.c_str(), -1);
  return command_results.error != 0 ? -1 : 0;
}

int list_remote_again() {
  const std::string pattern = ftp_session.last_pattern;
  cmd_ftp_dir(pattern.c_str(), -1);
  return 0;
}

int upload_remote_descriptions(const std::string& local, const std::string& address) {
  if (!ftp_logged_in(true)) return -1;
  return upload_file(local, join_remote(remote_folder_of(address), "dir.doc"), false);
}

}  // namespace

FtpClient& ftp_client() {
  static FtpClient client;
  return client;
}

void init_ftp_session() {
  shutdown_ftp_session();
  ftp_session = FtpSession{};
  bind_system_variable("FtpPath", &ftp_session.ftp_path);
  save_remote_document = save_ftp_document;
  remote_listing_hooks.open_file = open_ftp_file;
  remote_listing_hooks.list_folder = list_remote_address;
  remote_listing_hooks.list_parent = ftp_listing_up;
  remote_listing_hooks.change_folder = change_to_remote_address;
  remote_listing_hooks.list_again = list_remote_again;
  remote_listing_hooks.upload_descriptions = upload_remote_descriptions;
  if (SystemVariable* row = find_system_variable("DirPath"); row && row->getter != dir_path_getter) {
    earlier_dir_path_getter = row->getter;
    earlier_dir_path_text = row->bound_text;
    row->getter = dir_path_getter;
  }
  set_system_variable_getter("IsFtpDir", [](SystemVariable& row) {
    row.number = current_document && current_document->name == LISTING_NAME ? 1 : 0;
  });
}

void shutdown_ftp_session() {
  ftp_client().close();
  ftp_session.logged_in = false;
}

bool ftp_logged_in(bool warn) {
  if (ftp_session.logged_in) return true;
  if (warn) {
    editor_host().message_box_ok("You shounld login first!", "FTP");
    note_run_failure("[FTP] You shounld login first!", true);
    command_results.error = 1;
  }
  return false;
}

void report_ftp_result(const char* text, int code, std::string_view subject, std::string_view detail) {
  if (code == FTP_OK) {
    if (text && messages_on()) cmd_message(without_passwords(text).c_str(), -1);
    command_results.error = 0;
    return;
  }
  const FtpClient& client = ftp_client();
  std::string reason = ftp_error_text(code);
  // A value the user gave (a port, a time-out) is no server's failure.
  const bool local = code == FTP_ERR_BAD_PORT || code == FTP_ERR_BAD_TIMEOUT;
  // What the server said when it refused: its own reason.
  if (!local && !client.last_refusal().empty()) reason += " (the server said \"" + client.last_refusal() + "\")";
  if (!detail.empty()) reason += ". " + std::string(detail);
  // The server (host:port) and the file or folder it was about.
  std::string where = local ? std::string() : without_passwords(client.server());
  if (!subject.empty()) where += (where.empty() ? "" : " ") + without_passwords(subject);
  // The box where someone reads it; a run without a window prints the
  // failure once and ends with status 1, as for a local write. FTPMSG
  // hides only the box.
  if (messages_on() && editor_host().can_ask_user())
    editor_host().message_box_ok(where.empty() ? reason : reason + "\n" + where, "FTP Error");
  note_run_failure("[FTP] " + (where.empty() ? std::string() : where + ": ") + reason);
  command_results.error = 1;
}

std::string ftp_remote_path(std::string_view address) {
  return ftp_url_to_remote_path(address, ftp_session.user, ftp_session.host, ftp_session.login_folder);
}

std::string ftp_address(std::string_view remote_path) {
  return ftp_address_of(remote_path, ftp_session.user, ftp_session.host, ftp_session.login_folder);
}

int cmd_login(const char* text, int length) {
  std::vector<std::string> words = length < 0 ? std::vector<std::string>{} : command_words();
  (void)text;
  if (length >= 0 && words.empty()) {
    if (show_ftp_site_dialog) show_ftp_site_dialog();
    return 0;
  }
  if (ftp_session.logged_in) cmd_logout(nullptr, -1);
  if (words.size() < 3) {
    set_error_detail("[login  url  username  password (port) (timeout)]");
    error_number = ERR_BAD_COMMAND;
    return -1;
  }
  FtpClient& client = ftp_client();
  if (words.size() >= 4) {
    if (const int r = client.set_port(std::atoi(words[3].c_str())); r != FTP_OK) {
      report_ftp_result(nullptr, r);
      return 0;
    }
  }
  if (words.size() >= 5) {
    if (const int r = client.set_timeout(std::atoi(words[4].c_str())); r != FTP_OK) {
      report_ftp_result(nullptr, r);
      return 0;
    }
  }
  login_ftp_session(words[0], words[1], words[2]);
  return 0;
}

int login_ftp_session(const std::string& host, const std::string& user, const std::string& password) {
  if (ftp_session.logged_in) cmd_logout(nullptr, -1);
  FtpClient& client = ftp_client();
  progress("Login " + without_passwords(host) + " ...");
  install_progress_callbacks();
  const int r = client.login(host, user, password);
  if (r == FTP_OK) {
    ftp_session.logged_in = true;
    ftp_session.host = host;
    ftp_session.user = user;
    ftp_session.login_folder = client.current_folder();
    read_current_folder();
  }
  // Plain FTP carries the password unencrypted: the user is told.
  report_ftp_result("Login OK! (FTP sends the password unencrypted)", r);
  return r;
}

int cmd_logout(const char*, int) {
  if (ftp_session.logged_in) ftp_client().close();
  ftp_session.logged_in = false;
  ftp_session.ftp_path.clear();
  return 0;
}

// Whether name, already there, may be replaced by a transfer: the user's
// yes. With nobody to ask nothing moves, and the run's outcome says why.
static bool may_replace_existing(std::string_view command, const std::string& name, const char* caption) {
  if (editor_host().ask_yes_no(b5("檔案 ") + name + b5(" 已存在，是否覆蓋？"), caption)) return true;
  if (!editor_host().can_ask_user())
    report_file_failure(command, name, b5("已存在；沒有人回答是否覆蓋，所以沒有傳輸（加上 /Y 才覆蓋）"));
  return false;
}

int cmd_download(const char* text, int length) {
  if (!ftp_logged_in(true)) return 0;
  std::string remote, local;
  bool ask = length >= 0;
  if (length < 0) {
    remote = text ? text : "";
  } else {
    std::vector<std::string> words = command_words();
    if (take_yes_switch(words)) ask = false;
    if (!words.empty()) remote = words[0];
    if (words.size() > 1) local = words[1];
  }
  if (remote.empty()) return 0;
  remote = normalized(remote);
  if (local.empty()) {
    // Only the remote name's last part is used: a server's name never
    // reaches outside the temp folder.
    const std::string base = remote_base_name(remote);
    if (base.empty()) {
      report_ftp_result(nullptr, FTP_ERR_NOT_FOUND);
      return 0;
    }
    local = temp_folder_name() + "/" + base;
    command_results.string_value = local;
  }
  if (ask && local_file_exists(local) && !may_replace_existing("download", local, "FTP download")) {
    command_results.error = 1;
    return 0;
  }
  ftp_session.transfer_path = remote;
  progress("Receiving\\n" + remote + "\\n...");
  const int code = ftp_client().receive_file(server_path(remote), local);
  // A local file that could not be written is named with why.
  report_ftp_result("FTP: File Download OK!", code, remote,
                    code == FTP_ERR_LOCAL_WRITE
                        ? "The local file " + local + ": " + platform::name_from_system(ftp_client().local_error())
                        : "");
  return 0;
}

// 1 found, 0 not, -1 error (reported).
static int ftp_file_exists(const std::string& remote) {
  FtpClient& client = ftp_client();
  const std::string kept = client.current_folder();
  std::string name = remote;
  const std::size_t slash = remote.rfind('/');
  if (slash != std::string::npos) {
    name = remote.substr(slash + 1);
    const int r = client.change_folder(slash == 0 ? "/" : remote.substr(0, slash));
    if (r != FTP_OK) {
      report_ftp_result(nullptr, r, remote);
      return -1;
    }
  }
  std::vector<FtpEntry> entries;
  const std::string listed = client.current_folder();
  const int r = client.list(entries);
  if (slash != std::string::npos) client.return_to(kept);
  if (r != FTP_OK) {
    report_ftp_result(nullptr, r, listed);
    return -1;
  }
  for (const FtpEntry& e : entries)
    if (platform::equals_ignore_case(e.name, name)) return 1;
  return 0;
}

int upload_file(const std::string& local, const std::string& remote_given, bool ask) {
  const std::string remote = normalized(remote_given.empty() ? remote_base_name(local) : remote_given);
  if (remote.empty()) {
    report_ftp_result(nullptr, FTP_ERR_BAD_NAME);
    return -1;
  }
  if (ask) {
    const int found = ftp_file_exists(remote);
    if (found < 0) return -1;
    if (found == 1 && !may_replace_existing("upload", remote, "FTP upload")) {
      command_results.error = 1;
      return -1;
    }
  }
  ftp_session.transfer_path = remote;
  progress("Sending\\n" + remote + "\\n...");
  int r = ftp_client().send_file(local, server_path(remote));
  // A temporary file the server would not remove is named, also when an
  // upload in place follows.
  std::string left = ftp_client().leftover();
  // A server that cannot rename can only be written in place, where a cut
  // transfer leaves the remote file cut: only the user's yes does that.
  if (r == FTP_ERR_NO_RENAME && editor_host().can_ask_user() &&
      editor_host().ask_yes_no(b5("伺服器不能替檔案改名，上傳只能直接寫在 ") + remote +
                                   b5(" 上；傳輸中斷時伺服器上的檔案會不完整。仍要上傳嗎？"),
                               "FTP upload")) {
    progress("Sending\\n" + remote + "\\n...");
    r = ftp_client().send_file(local, server_path(remote), true);
  }
  std::string detail;
  if (!left.empty())
    detail = std::string(ftp_client().leftover_sure() ? "The upload is left" : "The upload may be left") +
             " on the server as " + left + ".";
  report_ftp_result("FTP: Upload OK!", r, remote, detail);
  return r == FTP_OK ? 0 : -1;
}

int cmd_upload(const char* text, int length) {
  if (!ftp_logged_in(true)) return 0;
  std::string local, remote;
  bool ask = true;
  if (length < 0) {
    local = text ? text : "";
  } else {
    std::vector<std::string> words = command_words();
    if (take_yes_switch(words)) ask = false;
    if (!words.empty()) local = words[0];
    if (words.size() > 1) remote = words[1];
  }
  if (local.empty() && current_document) local = current_document->name;
  if (local.empty()) return 0;
  upload_file(local, remote, ask);
  return 0;
}

int cmd_ftp_cd(const char* text, int length) {
  if (!ftp_logged_in(true)) return 0;
  std::string folder;
  if (length < 0) {
    folder = text ? text : "";
  } else if (const char* w = argument_text(1)) {
    folder = w;
  }
  int r = FTP_OK;
  if (!folder.empty()) r = ftp_client().change_folder(normalized(folder));
  read_current_folder();
  report_ftp_result(("FTP: Current directory ->" + ftp_address(ftp_session.ftp_path)).c_str(), r,
                    r == FTP_OK ? std::string() : normalized(folder));
  editor_host().redraw_window();
  return 0;
}

namespace {

// [ftp.md], [ftp.rd], [ftp.del]: one argument, the path normalised.
int one_path_command(const char* text, int length, int (FtpClient::*operation)(const std::string&),
                     const char* report) {
  if (!ftp_logged_in(true)) return 0;
  std::string path;
  if (length < 0) {
    path = text ? text : "";
  } else {
    if (argument_count() < 2) return 0;
    const char* w = argument_text(1);
    path = w ? w : "";
  }
  if (path.empty()) return 0;
  path = normalized(path);
  const int r = (ftp_client().*operation)(path);
  std::string done = report;
  done.replace(done.find("%s"), 2, path);
  report_ftp_result(done.c_str(), r, path);
  return 0;
}

}  // namespace

int cmd_ftp_md(const char* text, int length) {
  return one_path_command(text, length, &FtpClient::make_folder, "FTP: Make directory %s");
}
int cmd_ftp_rd(const char* text, int length) {
  return one_path_command(text, length, &FtpClient::remove_folder, "FTP: Remove directory %s");
}
int cmd_ftp_del(const char* text, int length) {
  return one_path_command(text, length, &FtpClient::delete_file, "FTP: File %s is deleted");
}

int cmd_ftp_ren(const char*, int) {
  if (!ftp_logged_in(true)) return 0;
  if (argument_count() != 3) return 0;
  std::vector<std::string> words = command_words();
  const std::string from = normalized(words[0]), to = normalized(words[1]);
  const int r = ftp_client().rename(from, to);
  report_ftp_result(("FTP: File " + from + " rename to " + to).c_str(), r, from + " -> " + to);
  return 0;
}

int cmd_ftp_dir(const char* text, int length) {
  if (!ftp_logged_in(true)) return 0;
  std::string argument;
  if (length < 0) {
    argument = text ? text : "";
  } else if (const char* rest = argument_text(ARGUMENT_REST)) {
    argument = rest;
  }
  FtpClient& client = ftp_client();
  std::string folder, pattern;
  if (!argument.empty()) {
    progress("FTP: Connect server ...");
    argument = normalized(argument);
    ftp_session.last_pattern = argument;
    if (argument.find_first_of("*?") != std::string::npos) {
      const std::size_t slash = argument.rfind('/');
      if (slash == std::string::npos) {
        pattern = argument;
      } else {
        folder = slash == 0 ? "/" : argument.substr(0, slash);
        pattern = argument.substr(slash + 1);
      }
    } else {
      folder = argument;
    }
  } else {
    ftp_session.last_pattern.clear();
  }
  const std::string kept = client.current_folder();
  if (!folder.empty()) {
    if (const int r = client.change_folder(folder); r != FTP_OK) {
      report_ftp_result(nullptr, r, folder);
      return 0;
    }
  }
  const std::string listed = client.current_folder();
  const int r = build_remote_listing(listed, pattern);
  // Listing a named folder does not move the session.
  if (!folder.empty()) client.return_to(kept);
  read_current_folder();
  report_ftp_result(nullptr, r, r == FTP_OK ? std::string() : listed);
  return 0;
}

int save_ftp_document() {
  Document* doc = current_document;
  if (!doc) return 0;
  const std::size_t slash = doc->name.rfind('/');
  const std::string remote = slash == std::string::npos ? std::string() : ftp_remote_path(doc->name);
  const std::string base = slash == std::string::npos ? std::string() : remote_base_name(doc->name.substr(slash + 1));
  if (remote.empty() || base.empty()) {
    cmd_message("FTP: Filename error!", -1);
    command_results.error = 1;
    return -1;
  }
  if (!ftp_logged_in(true)) return -1;
  const std::string local = temp_folder_name() + "/" + base;
  // Another person's change on the server since the download is not lost
  // to a routine yes: the save asks as for a local file changed on disk,
  // and asks again next time until the user agrees.
  bool ask_replace = true;
  const std::string address = doc->name;
  if (const auto kept = ftp_session.stamps.find(address); kept != ftp_session.stamps.end()) {
    FtpClient::RemoteStamp now;
    const bool stamped = ftp_client().remote_stamp(remote, now) == FTP_OK;
    if (stamped && now.differs(kept->second)) {
      if (!editor_host().can_ask_user() ||
          !editor_host().ask_yes_no(address + ": " + message_file_text(MSG_CHANGED_ON_DISK_QUESTION), "FTP upload")) {
        if (!editor_host().can_ask_user())
          editor_host().message_box_ok(address + ": " + message_file_text(ERR_CHANGED_ON_DISK), "FTP upload");
        note_run_failure("[save] " + address + ": " + message_file_text(ERR_CHANGED_ON_DISK), true);
        error_number = ERR_CHANGED_ON_DISK;
        command_results.error = 1;
        return -1;
      }
      ask_replace = false;
    }
  }
  commit_current_line();
  // The document goes to its local copy (it stays modified), then up.
  if (write_document_and_close(*doc, local, false, false) != 0) return -1;
  command_results.error = 0;
  const bool sent = upload_file(local, remote, ask_replace) == 0 && command_results.error == 0;
  if (sent) {
    doc->flags &= ~DOC_MODIFIED;
    line_changed = false;
    FtpClient::RemoteStamp stamp;
    if (ftp_client().remote_stamp(remote, stamp) == FTP_OK) ftp_session.stamps[address] = stamp;
  }
  editor_host().redraw_window();
  return sent ? 0 : -1;
}

int open_ftp_file(const std::string& address) {
  if (!ftp_logged_in(true)) return 0;
  if (Document* open = find_document_by_name(address)) {
    if (!editor_host().ask_yes_no(address + b5(" 正編輯中，是否要載入新的？"), b5("更新通知"))) return 0;
    // The open copy is dropped without saving.
    switch_document(open);
    open->flags &= ~DOC_MODIFIED;
    line_changed = false;
    free_document(open);
    if (current_document) switch_document(current_document);
  }
  const std::string remote = ftp_remote_path(address);
  std::string extension = "txt";
  if (const std::size_t dot = address.rfind('.'); dot != std::string::npos) {
    const std::string own = address.substr(dot + 1);
    // An extension with a folder separator would lead out of the temp folder.
    if (!own.empty() && own.size() <= 5 && own.find_first_of("/\\") == std::string::npos) extension = own;
  }
  const std::string local = temp_folder_name() + "/_download." + extension;
  ftp_session.transfer_path = remote;
  // The stamp is the one the download's size was checked against: a save
  // compares the server's file with what was read, not with a later state.
  FtpClient::RemoteStamp stamp;
  const int r = ftp_client().receive_file(server_path(remote), local, &stamp);
  report_ftp_result(nullptr, r, remote);
  if (r != FTP_OK) return 0;
  Document* doc = edit_document(local);
  if (doc && doc->name != LISTING_NAME && !find_document_by_name(address)) {
    commit_current_line();
    doc->name = address;
    ftp_session.stamps[address] = stamp;
    editor_host().redraw_window();
  }
  return 0;
}

int ftp_listing_up(const std::string& address) {
  if (!ftp_logged_in(true)) return 0;
  FtpClient& client = ftp_client();
  const std::string kept = client.current_folder();
  const std::string folder = ftp_remote_path(address);
  int r = client.change_folder(folder.empty() ? kept : folder);
  if (r == FTP_OK) r = client.parent_folder();
  const std::string listed = client.current_folder();
  if (r == FTP_OK) r = build_remote_listing(listed, "");
  client.return_to(kept);
  read_current_folder();
  report_ftp_result(nullptr, r, r == FTP_OK ? std::string() : listed);
  return 0;
}
