/*
 * Imports a spreadsheet or database table as a text file by running the separate program dabrix,
 * and can then open the result in the editor. The command picks an engine, fills a DabrixDialog
 * from the main ini and hands it to the installed window; only an answer of 1 leads on to opening
 * the file. The remaining public functions work on that same DabrixDialog: one lists the source's
 * tables, one checks a changed source, one converts. Listing and converting both go through
 * run_dabrix.
 */
#include "editor/dbimport/dabrix_link.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "common/big5.h"
#include "editor/command/arguments.h"
#include "editor/core/run_outcome.h"
#include "editor/core/messages.h"
#include "editor/dialogs/message_window.h"
#include "editor/document/document_ring.h"
#include "editor/core/host.h"
#include "editor/links/document_lines.h"
#include "editor/links/document_links.h"
#include "editor/links/main_ini.h"
#include "editor/links/program_runs.h"
#include "editor/command/builtin_calls.h"
#include "editor/links/save_quit.h"
#include "platform/codec.h"
#include "platform/dynlib.h"
#include "platform/folders.h"
#include "platform/paths.h"

// Empty until a front end assigns it; the command then ends without showing anything.
std::function<int(DabrixDialog& d)> dabrix_dialog_window;

namespace {

namespace fs = std::filesystem;

// Counted in bytes. The cut goes through big5::safe_cut because a plain cut could fall between the
// two bytes of a character.
constexpr std::size_t FIELD_LIMIT = 259;

std::string b5(const char* utf8) { return platform::utf8_to_big5(utf8); }
// What kept the table from coming in: a box, and a failure of the run.
void tell(const std::string& text) {
  editor_host().message_box_ok(text, "Dabrix");
  note_run_failure("[dabrixdialog] " + text, true);
}

std::string trimmed_field(std::string s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s.substr(0, big5::safe_cut(s, FIELD_LIMIT));
}

// Tries to open the library by name instead of searching for a file, so the loader's own search
// rules apply.
bool library_present(const char* name) {
  platform::DynamicLibrary lib;
  return lib.open(name);
}

void tell_failed() { tell(b5("轉換失敗，可能是：1.檔案格式錯誤 2.檔案正在被使用")); }

// Runs the exporter with the words after its name; true when it ended well.
bool run_dabrix(const std::vector<std::string>& words) {
  const fs::path dabrix = companion_path("dabrix");
  if (dabrix.empty()) {
    tell(b5("找不到轉檔程式 dabrix（應在編輯器的程式資料夾中）"));
    return false;
  }
  // Each word stays a separate element, so a path with spaces needs no quoting to remain one
  // argument.
  std::vector<std::string> argv{dabrix.string()};
  argv.insert(argv.end(), words.begin(), words.end());
  const ProgramRun run = run_program(argv, true, false);
  if (!run.started) {
    tell(b5("轉檔程式無法啟動：") + platform::utf8_to_big5(run.error));
    return false;
  }
  // A bad exit status is not reported here; the callers do that, after closing their progress
  // message.
  return run.exit_code == 0;
}

// The error_code form makes a failed check count as "not there" instead of throwing.
bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(platform::name_to_system(path), ec);
}

}  // namespace

// Access databases are read through the MDB Tools ODBC driver, which the
// exporter loads by path; the driver manager alone cannot open an .mdb file.
bool mdb_driver_present() {
  // A set variable decides alone: if that driver does not open, the usual folders are not tried.
  if (const char* own = std::getenv("DABRIX_MDB_DRIVER"); own && *own) return library_present(own);
  for (const char* folder : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc",
                             "/usr/lib/odbc", "/usr/lib64", "/usr/lib"}) {
    if (library_present((std::string(folder) + "/libmdbodbc.so").c_str())) return true;
  }
  return false;
}

// Gives 1 for libfreexl, 2 for ODBC and 0 for none. Excel prefers libfreexl and falls back to
// ODBC; Access needs both the ODBC manager and the MDB driver, so with the manager alone the
// result is 0.
int detect_import_engine(bool access_mode) {
  if (!access_mode && library_present("libfreexl.so.1")) return 1;
  if (!library_present("libodbc.so.2")) return 0;
  return !access_mode || mdb_driver_present() ? 2 : 0;
}

DabrixDialog dabrix_dialog_opening(bool access_mode, const std::string& initial_source) {
  DabrixDialog d;
  d.access_mode = access_mode;
  d.source = main_ini_string("DABRIX", access_mode ? "ACCESS_SRC" : "EXCEL_SRC");
  // A source given with the command takes precedence over the remembered one.
  if (!initial_source.empty()) d.source = initial_source;
  d.field_names = access_mode && main_ini_string("DABRIX", "TITLE") == "1";
  d.dest = main_ini_string("DABRIX", "DEST");
  const int count = std::atoi(main_ini_string("DABRIX", "LISTNO").substr(0, 2).c_str());
  // Names are numbered from 1, as dabrix_dialog_confirm writes them.
  if (count > 1) {
    for (int n = 1; n <= count; ++n) d.tables.push_back(main_ini_string("DABRIX", "LIST" + std::to_string(n)));
    d.table = main_ini_string("DABRIX", "LIST");
  }
  d.comma = main_ini_string("DABRIX", "COMMA") == "1";
  d.open_after = main_ini_string("DABRIX", "OPEN") == "1";
  // A remembered source counts as unchanged, so passing over the field does not start the
  // exporter.
  d.source_changed = false;
  return d;
}

// Returns 0 with a fresh list, or 1 after telling the user. On failure tables, table and
// source_changed keep their values, but dest has already been rewritten.
int list_dabrix_tables(DabrixDialog& d) {
  const std::string source = trimmed_field(d.source);
  // The destination: its own folder, else the source's, with the source's
  // name ending in "txt". A connection string's file is its last value
  // ("...;Database=/data/shop.db").
  const std::size_t equals = source.find_last_of('=');
  const std::string file = equals == std::string::npos ? source : source.substr(equals + 1);
  std::size_t slash = d.dest.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : d.dest.substr(0, slash + 1);
  const std::size_t source_slash = file.find_last_of('/');
  if (folder.empty() && source_slash != std::string::npos) folder = file.substr(0, source_slash + 1);
  std::string name = source_slash == std::string::npos ? file : file.substr(source_slash + 1);
  const std::size_t dot = name.find_last_of('.');
  name = dot == std::string::npos ? name : name.substr(0, dot + 1);
  // From /data/shop.xls an empty dest becomes /data/shop.txt, while a dest of /out/old.txt keeps
  // its folder and becomes /out/shop.txt.
  d.dest = folder + name + "txt";

  cmd_open_message(b5(d.access_mode ? "取得資料表清單..." : "取得工作表清單...").c_str(), -1);
  const fs::path list = platform::temp_folder() / "dabrix.tmp";
  std::error_code ec;
  fs::remove(list, ec);  // an old list must not pass for this one
  const bool ran = run_dabrix({source, "/T", "/O='" + platform::name_from_system(list.string()) + "'"});
  // Closed before the outcome is looked at, so the progress message goes away on both paths.
  cmd_close_message(nullptr, -1);
  // Read into a local list first, so a failed run leaves the dialog's tables alone.
  std::vector<std::string> names;
  if (!ran || !read_text_lines(platform::name_from_system(list.string()), names)) {
    fs::remove(list, ec);
    tell_failed();
    return 1;
  }
  fs::remove(list, ec);
  d.tables.clear();
  for (std::string& n : names)
    if (!n.empty()) d.tables.push_back(n.substr(0, big5::safe_cut(n, FIELD_LIMIT)));
  d.table = d.tables.empty() ? std::string() : d.tables.front();
  d.source_changed = false;
  return 0;
}

// True means the source is acceptable. A failure leaves source_changed up, so the next attempt
// checks again.
bool dabrix_source_left(DabrixDialog& d) {
  if (!d.source_changed) return true;
  const std::string source = trimmed_field(d.source);
  if (source.empty()) {
    tell(b5("檔名不能空白"));
    return false;
  }
  // A source with "=" is a connection string, not a path, so it cannot be checked as a file.
  if (source.find('=') == std::string::npos && !exists(source)) {
    tell(b5("找不到指定的檔案"));
    return false;
  }
  return list_dabrix_tables(d) == 0;
}

// Returns 1 only after a successful conversion; 0 follows each refusal or failure, once the user
// has been told.
int dabrix_dialog_confirm(DabrixDialog& d) {
  d.source = trimmed_field(d.source);
  d.dest = trimmed_field(d.dest);
  d.table = trimmed_field(d.table);
  if (d.source.empty() || d.dest.empty() || d.table.empty()) {
    tell(b5("欄位不能空白"));
    // With a source but no table, the list is fetched so there is something to choose from; the
    // answer is still 0.
    if (!d.source.empty() && d.table.empty()) list_dabrix_tables(d);
    return 0;
  }
  // The table goes into the exporter's query: only a name the exporter
  // itself listed for this source is taken.
  const auto listed = [&] { return std::find(d.tables.begin(), d.tables.end(), d.table) != d.tables.end(); };
  if (!listed()) {
    // Listing selects the first table and derives a new dest, so the user's own entries are saved
    // and put back.
    const std::string wanted = d.table, dest = d.dest;
    if (list_dabrix_tables(d) != 0) return 0;
    d.table = wanted;
    d.dest = dest;
    if (!listed()) {
      tell(b5(d.access_mode ? "來源中沒有這個資料表：" : "來源中沒有這個工作表：") + wanted);
      // Falls back to a name that does exist in the refreshed list.
      d.table = d.tables.empty() ? std::string() : d.tables.front();
      return 0;
    }
  }
  // Saved before the conversion runs, so the entries are remembered even if it fails.
  main_ini_write("DABRIX", d.access_mode ? "ACCESS_SRC" : "EXCEL_SRC", d.source);
  main_ini_write("DABRIX", "DEST", d.dest);
  main_ini_write("DABRIX", "LIST", d.table);
  main_ini_write("DABRIX", "COMMA", d.comma ? "1" : "0");
  if (d.access_mode) main_ini_write("DABRIX", "TITLE", d.field_names ? "1" : "0");
  main_ini_write("DABRIX", "LISTNO", std::to_string(d.tables.size()));
  for (std::size_t n = 0; n < d.tables.size(); ++n) main_ini_write("DABRIX", "LIST" + std::to_string(n + 1), d.tables[n]);

  cmd_open_message(b5("轉檔中...").c_str(), -1);
  std::vector<std::string> words{d.source, "/O='" + d.dest + "'", "/S='select * from [" + d.table + "]'"};
  if (d.comma) words.emplace_back("/C");
  if (d.access_mode && d.field_names) words.emplace_back("/R");
  // The exporter writes through a temporary file: when it fails, an older
  // file of that name is still there, so only its exit status tells.
  const bool ok = run_dabrix(words);
  cmd_close_message(nullptr, -1);
  if (!ok || !exists(d.dest)) {
    tell_failed();
    return 0;
  }
  return 1;
}

void dabrix_open_result(const DabrixDialog& d) {
  if (!d.open_after) {
    main_ini_write("DABRIX", "OPEN", "0");
    return;
  }
  main_ini_write("DABRIX", "OPEN", "1");
  if (Document* open = find_document_by_name(d.dest)) {
    // q works on the current document, so the old copy must be made current first. It is closed
    // because it still holds the text from before the conversion.
    switch_document(open);
    call_builtin(cmd_q, "q");
    if (find_document_by_name(d.dest)) return;  // kept (the user chose not to close it)
  }
  edit_document(d.dest);
  editor_host().redraw_window();
}

// A negative length means no arguments are looked at, which selects Excel. Otherwise a first
// argument beginning with "excel" in any case keeps Excel, and anything else selects Access. Every
// path returns 0; failures are reported through tell.
int cmd_dabrixdialog(const char*, int length) {
  const int words = length >= 0 ? argument_count() : 1;
  bool access = false;
  if (words >= 2) {
    const char* kind = argument_text(1);
    std::string k = kind ? kind : "";
    for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    access = k.compare(0, 5, "EXCEL") != 0;
  }
  const int engine = detect_import_engine(access);
  if (engine == 0) {
    tell(b5("找不到 DAO 元件，請到 Microsoft 等相關網站下載"));
    return 0;
  }
  std::string initial;
  if (words >= 3) {
    const char* s = argument_text(2);
    initial = s ? s : "";
  }
  if (!dabrix_dialog_window) return 0;
  DabrixDialog d = dabrix_dialog_opening(access, initial);
  if (dabrix_dialog_window(d) != 1) return 0;
  dabrix_open_result(d);
  // Only an Excel import that went through ODBC gets this notice, that field data may have been
  // lost and should be checked.
  if (!access && engine == 2) editor_host().message_box_ok(b5("因為透過 DAO 元件轉換，可能有欄位資料漏失，請檢查！"), "Dabrix");
  return 0;
}
