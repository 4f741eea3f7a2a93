/*
 * Loads the checking library at run time, runs it over the document's lines joined into one Big5
 * text, and turns its reports into marks with a document line and column. A run goes from
 * run_spell_check through build_proof_text and check_joined_text to spell_error_callback, which
 * maps offsets back to lines. One Speller holds the library, its functions and the settings; one
 * ProofRun holds what the callback needs. load_speller must have succeeded before a library
 * function is called, and stop_proofing undoes what a run leaves switched on.
 */
#include "editor/proof/speller_binding.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "checker/orthel.h"
#include "editor/command/big5_strings.h"
#include "editor/core/system_variables.h"
#include "editor/document/current_line.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/line_store.h"
#include "editor/document/margins.h"
#include "editor/document/marks.h"
#include "editor/document/proof_marks.h"
#include "editor/core/host.h"
#include "editor/links/converter_binding.h"
#include "editor/links/document_links.h"
#include "platform/atomic_file_writer.h"
#include "platform/codec.h"
#include "platform/dynlib.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {

// The checker reports a flagged token with this bit, its kind in bits 4-7.
constexpr int FLAGGED = 0x1000;
// A check is cut into pieces of about this size, each ending after a
// sentence mark, so that the progress window can be cancelled between them.
constexpr std::size_t CHECK_PIECE = 64 * 1024;

// The function pointers are good only while the library is open, and ready is the sign of that.
// prepare and finish may be null even when ready is set.
struct Speller {
  platform::DynamicLibrary library;
  decltype(&InitBIG5Check) init = nullptr;
  decltype(&ExitBIG5Check) exit = nullptr;
  decltype(&CheckBIG5Text) check = nullptr;
  decltype(&GetBIG5CheckError) error = nullptr;
  decltype(&AboutZephlint) about = nullptr;
  decltype(&SearchWord) search_word = nullptr;
  decltype(&SelectUserdefDB) select_user = nullptr;
  decltype(&GetSugestWord) suggestion = nullptr;
  decltype(&SetZephlintPath) set_path = nullptr;
  // Optional: keep one check's repeat table across its pieces.
  decltype(&PrepareBIG5Check) prepare = nullptr;
  decltype(&FinishBIG5Check) finish = nullptr;
  bool ready = false;
  int load_warning = 0;  // a warning of the checker's start, shown after the first run
  // Full path of the chosen list, empty for none; whether the file exists is tested just before
  // use.
  std::string user_list;
  bool logging = false;
  std::string log_path;
};

Speller& speller() {
  static Speller& s = *new Speller;  // lives until the process ends: never unloaded under a caller
  return s;
}

// The run in progress: the callback has no argument of its own.
struct ProofRun {
  // Points to a local of run_spell_check. Null outside a run, which makes the callback return at
  // once.
  const ProofText* text = nullptr;
  int first_line = 0;
  std::int32_t base = 0;  // offset of the piece being checked in the joined text
  int counter = 0;
  platform::AtomicFileWriter* log = nullptr;
  bool cancelled = false;
};
ProofRun run;
// One slot for one proofed document: a second margins_off without a margins_back between them
// would store 0 and lose the user's setting.
int saved_margins = 0;

std::string big5(const char* utf8) { return platform::utf8_to_big5(utf8); }
void box(const std::string& big5_text) { editor_host().message_box_ok(big5_text, "Scrivane"); }

// Returns false once the host has reported a cancel, and stays so until run is reset. The product
// is taken in 64 bits because done * 100 would overflow 32 bits above about 42 MB.
bool set_progress(std::uint64_t done, std::uint64_t total) {
  const int percent = total == 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(done * 100 / total, 100));
  if (!editor_host().set_progress_position(percent)) run.cancelled = true;
  return !run.cancelled;
}

// The line of the joined text that holds offset: the first entry whose
// absolute value lies beyond it.
int line_index_of(const std::vector<std::int32_t>& ends, std::int32_t offset) {
  int lo = 0, hi = static_cast<int>(ends.size());
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (offset < std::abs(ends[static_cast<std::size_t>(mid)])) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

void spell_error_callback(TokenReport* report) {
  if (!report || !run.text) return;
  const int kind = (report->flags >> 4) & 0xF;
  const bool flagged = (report->flags & FLAGGED) != 0;
  // Numbers are kept even when not flagged, so that they can be shown as marks; the log further
  // down takes flagged tokens only.
  if (!flagged && kind != PROOF_NUMBER) return;
  const std::string& text = run.text->text;
  const std::vector<std::int32_t>& ends = run.text->line_ends;
  const std::int32_t offset = run.base + report->offset;
  // Updates the bar on the first report and every 15th after it. A cancel noticed here doesn't
  // stop the current piece; check_joined_text sees it before starting the next one.
  if (run.counter++ % 15 == 0) set_progress(static_cast<std::uint64_t>(offset), text.size());
  const int i = line_index_of(ends, offset);
  // Past this test the offset lies inside the text, so the byte read below exists.
  if (i >= static_cast<int>(ends.size()) || offset < 0) return;
  int length = report->length;
  const auto at = static_cast<std::size_t>(offset);
  // A two-byte character followed by a blank is marked alone, whatever length was reported; the
  // log still uses the reported length.
  if ((static_cast<unsigned char>(text[at]) & 0x80) && length > 2 && at + 2 < text.size() && text[at + 2] == ' ')
    length = 2;
  const bool blank_before = ends[static_cast<std::size_t>(i)] < 0;
  const int column =
      i == 0 ? offset : offset - std::abs(ends[static_cast<std::size_t>(i - 1)]) - (blank_before ? 1 : 0);
  append_proof_mark(run.first_line + i, column, kind, length);
  if (run.log && flagged) {
    const std::string token = text.substr(at, std::min<std::size_t>(static_cast<std::size_t>(report->length), 79));
    char head[64];
    std::snprintf(head, sizeof head, "Line=%05d  Col=%03d  Content=", run.first_line + i + 1, column + 1);
    run.log->write(std::string(head) + token + "\n");
  }
}

// Where the next piece of the check ends: after the first sentence mark of
// the Big5 text beyond the piece size, else at the end.
std::size_t piece_end(const std::string& text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Single bytes advance by one and two-byte characters by two, so a trail byte is never taken
    // for the start of a character and no piece ends inside one.
    if (c < 0x80 || i + 1 >= text.size()) {
      ++i;
      continue;
    }
    const unsigned code = c << 8 | static_cast<unsigned char>(text[i + 1]);
    i += 2;
    if (i - from > CHECK_PIECE && ((code >= 0xA141 && code <= 0xA159) || code == 0xA278)) return i;
  }
  return text.size();
}

// Runs the checker over the joined text piece by piece; false when it
// failed (its error code then says why).
bool check_joined_text(const ProofText& proof) {
  Speller& s = speller();
  // Cutting into pieces needs both optional functions and a prepare that returns 1; otherwise the
  // whole text goes in one call, because a repeat table would not last from piece to piece.
  const bool batch = s.prepare && s.finish && s.prepare() == 1;
  bool ok = true;
  // The loop below doesn't run for an empty text, so the checker is called once here and its
  // result still counts.
  if (proof.text.empty()) {
    ok = s.check("", 0, spell_error_callback, 1) == 1;
  }
  for (std::size_t from = 0; ok && from < proof.text.size() && !run.cancelled;) {
    const std::size_t to = batch ? piece_end(proof.text, from) : proof.text.size();
    run.base = static_cast<std::int32_t>(from);
    // The piece ends at a sentence mark or at the text's end; the checker
    // reads it up to the length given.
    ok = s.check(proof.text.data() + from, static_cast<int>(to - from), spell_error_callback, 1) == 1;
    from = to;
    if (ok && from < proof.text.size()) set_progress(from, proof.text.size());
  }
  // Pairs with a successful prepare, also after a failure or a cancel. A cancel by itself returns
  // true: it is no error, and the marks found so far stay.
  if (batch) s.finish();
  return ok;
}

// Looks a function up under its exported name, with the type taken from the pointer it fills. A
// missing name leaves the pointer null.
template <class F>
bool bind(F& f, const char* name) {
  f = speller().library.function<F>(name);
  return f != nullptr;
}

void read_display_flags() {
  const std::string ini = checker_settings_file();
  auto flag = [&](const char* key, const char* dflt) {
    const std::string v = platform::get_profile_string("SET", key, dflt, ini);
    return !v.empty() && v[0] == '1';
  };
  proof_state.shown[PROOF_CHINESE] = flag("CHINESE", "1");
  proof_state.shown[PROOF_ENGLISH] = flag("ENGLISH", "0");
  proof_state.shown[PROOF_NUMBER] = flag("DIGIT", "0");
  const std::string log_file = platform::get_profile_string("SET", "LOGFILE", "", ini).substr(0, 79);
  const std::string log = platform::get_profile_string("SET", "LOG", "0", ini);
  // Logging needs a name as well as the switch; with an empty name it stays off.
  set_proof_logging(!log.empty() && log[0] == '1' && !log_file.empty(), log_file);
}

// Margins are off while a document is proofed and come back afterwards,
// to that document (which need not be the current one by then).
void margins_off() {
  saved_margins = margin_state.on;
  if (current_document) current_document->margins_on = 0;
  margin_state.on = 0;
  check_toolbar_margin_button(0);
}

void margins_back(Document* proofed) {
  if (!proofed) return;
  proofed->margins_on = static_cast<std::uint8_t>(saved_margins);
  // The global switch belongs to the current document, so it is restored only if that is the
  // proofed one. Otherwise just the proofed document's own field gets the value back.
  if (proofed == current_document) margin_state.on = saved_margins;
  check_toolbar_margin_button(0);
}

}  // namespace

std::string checker_folder() { return platform::program_file("ZEPHLINT").string(); }

std::string checker_user_folder() { return (platform::settings_folder() / "ZEPHLINT").string(); }

std::string checker_user_file(const std::string& name) {
  std::error_code ec;
  // A failure is not reported here; the caller meets it when opening the file.
  fs::create_directories(checker_user_folder(), ec);
  return (fs::path(checker_user_folder()) / name).string();
}

// The user's own file comes before the shipped one. When neither is found, the path in the user's
// folder is returned although no file is there, and reads then fall back to their defaults.
std::string checker_settings_file() {
  const fs::path own = platform::find_in_folder(checker_user_folder(), "ZEPHLINT.INI");
  if (!own.empty()) return own.string();
  const fs::path shipped = platform::find_in_folder(checker_folder(), "ZEPHLINT.INI");
  return shipped.empty() ? (fs::path(checker_user_folder()) / "ZEPHLINT.INI").string() : shipped.string();
}

// Returns 0 when the checker is ready, at once if it already was, and -1 otherwise. Each failure
// leaves ready false, so the next call tries again; quiet suppresses the message boxes.
int load_speller(bool quiet) {
  Speller& s = speller();
  if (s.ready) return 0;
  if (!s.library.is_open()) {
    // Only our own copy: in the checker folder, else beside the program.
    fs::path path = platform::find_in_folder(checker_folder(), "liborthel.so");
    if (path.empty()) path = platform::find_in_folder(platform::program_folder(), "liborthel.so");
    if (path.empty() || !s.library.open(path.string())) {
      if (!quiet) box(big5("Quorvel啟動失敗──找不到ORTHEL.DLL"));
      return -1;
    }
  }
  const bool bound = bind(s.init, "InitBIG5Check") && bind(s.exit, "ExitBIG5Check") &&
                     bind(s.check, "CheckBIG5Text") && bind(s.error, "GetBIG5CheckError") &&
                     bind(s.about, "AboutZephlint") && bind(s.search_word, "SearchWord") &&
                     bind(s.select_user, "SelectUserdefDB") && bind(s.suggestion, "GetSugestWord") &&
                     bind(s.set_path, "SetZephlintPath");
  if (!bound) {
    if (!quiet) box(big5("Quorvel啟動失敗──找不到執行函式"));
    s.library.close();
    return -1;
  }
  // Results are ignored on purpose: without these two the checker still works, on the whole text
  // at once.
  bind(s.prepare, "PrepareBIG5Check");
  bind(s.finish, "FinishBIG5Check");
  s.set_path(checker_folder().c_str());
  if (s.init() == 0) {
    s.library.close();
    return -1;
  }
  // Only this code is kept from the start, for the first run to show.
  s.load_warning = s.error() == -506 ? -506 : 0;
  s.ready = true;
  // Set on every load, because shutdown_proofreading puts proof_state back to its defaults.
  proof_state.color[PROOF_NUMBER] = 0xA4;
  proof_state.color[PROOF_ENGLISH] = 0xE1;
  proof_state.color[PROOF_CHINESE] = 0x4F;
  read_display_flags();
  read_selected_user_list();
  return 0;
}

void unload_speller() {
  Speller& s = speller();
  free_proof_marks();
  proof_state.on = false;
  if (!s.ready) return;
  // Must run before the library is closed, as the function lives in it.
  s.exit();
  s.ready = false;
  s.library.close();
}

bool speller_loaded() { return speller().ready; }

void read_selected_user_list() {
  const std::string name = platform::get_profile_string("SET", "SELECTDIC", "", checker_settings_file()).substr(0, 29);
  set_selected_user_list(
      name.empty() ? std::string() : (fs::path(checker_user_folder()) / (platform::name_to_system(name) + ".DIC")).string());
}

const std::string& selected_user_list() { return speller().user_list; }
void set_selected_user_list(const std::string& path) { speller().user_list = path; }

void set_proof_logging(bool on, const std::string& path) {
  Speller& s = speller();
  s.logging = on;
  // Switching off leaves the old path in place; it is not used while logging is false.
  if (!on) return;
  // A name with a folder in it is a path; a bare name lies in the user's checker folder.
  const std::string system = platform::name_to_system(path);
  s.log_path = path.find('/') != std::string::npos ? system : (fs::path(checker_user_folder()) / system).string();
}

// Joins the lines without line breaks, so a Chinese word split over two lines is seen whole, and
// records where each line ends. The lines "ab" and "cd " give the text "ab cd" and line_ends {2,
// -5}: the trailing blank is dropped, and the minus says that a blank was put before "cd". The
// current line is committed first so that unsaved typing is included.
ProofText build_proof_text(int first, int last) {
  ProofText proof;
  Document* doc = current_document;
  if (!doc || last < first) return proof;
  commit_current_line();
  const int keep = doc->current_line;
  proof.line_ends.reserve(static_cast<std::size_t>(last - first + 1));
  proof.text.reserve(static_cast<std::size_t>(doc->total_bytes) + static_cast<std::size_t>(last - first + 2));
  std::int32_t end = 0;
  bool ok = seek_line(*doc, first) == 0;
  for (int line = first; line <= last; ++line) {
    // After a failed seek the remaining lines count as empty, so line_ends still gets one entry
    // per line and indexes keep matching document lines.
    const unsigned char* r = ok ? current_record(*doc) : nullptr;
    const char* t = r ? reinterpret_cast<const char*>(LineRecord::text(r)) : "";
    int n = r ? LineRecord::read(r).length : 0;
    while (n > 0 && t[n - 1] == ' ') --n;  // trailing blanks are not text
    const auto first_byte = static_cast<unsigned char>(n > 0 ? t[0] : 0);
    // Without this blank, a line starting with an ASCII letter or digit would run into the word
    // before it: "ab" and "cd" would be read as "abcd".
    const bool blank = line > first && n > 0 && first_byte < 0x80 && std::isalnum(first_byte);
    if (blank) proof.text += ' ';
    proof.text.append(t, static_cast<std::size_t>(n));
    end += n + (blank ? 1 : 0);
    proof.line_ends.push_back(blank ? -end : end);
    if (line < last) ok = ok && next_line(*doc) == 0;
  }
  // The walk moved the document's current line, so it is set back and loaded again.
  seek_line(*doc, keep);
  load_current_line(*doc);
  return proof;
}

// Whatever can refuse the run (the library, the log file, the user list) comes before the old
// marks are freed, so a refused run leaves them and the margins as they were. Once the check has
// started, proofing is switched on even if it failed or was cancelled, with the marks found up to
// then.
void run_spell_check() {
  Document* doc = current_document;
  if (!doc) return;
  commit_current_line();
  if (load_speller() != 0) return;
  Speller& s = speller();
  // The log is written as any file is: whole or not at all, never into a
  // FIFO or device or over a file the user may not write.
  std::unique_ptr<platform::AtomicFileWriter> log;
  const auto log_failed = [&](const char* what) {
    char text[400];
    const std::string shown = platform::name_from_system(s.log_path);
    format_text(text, sizeof text, big5(what).c_str(), {shown.c_str()});
    box(std::string(text) + "\n" + platform::name_from_system(log->error()));
  };
  if (s.logging) {
    log = std::make_unique<platform::AtomicFileWriter>(s.log_path);
    if (!log->ok()) {
      log_failed("記錄檔 %s 開啟錯誤");
      return;
    }
  }
  int warning = 0;
  if (!s.user_list.empty() && fs::exists(s.user_list)) {
    if (s.select_user(s.user_list.c_str()) == 0) {
      show_speller_error(0);
      return;
    }
    warning = s.error();  // a list that loaded with a warning (-505)
  }
  // The warning from the start replaces one from the list, and is cleared so that it appears once.
  if (s.load_warning != 0) {
    warning = s.load_warning;
    s.load_warning = 0;
  }
  free_proof_marks();
  proof_state.document = doc;
  const Mark* m = current_mark;
  const bool line_mark = m && m->type == LINE_MARK && m->document == doc;
  const int first = line_mark ? m->top_line : 0;
  // The mark may reach below the text, so it is cut at the last line: with 10 lines, a bottom of
  // 12 becomes 9.
  const int last = line_mark ? std::min(m->bottom_line, doc->line_count - 1) : doc->line_count - 1;
  const ProofText proof = build_proof_text(first, last);
  editor_host().open_progress_window(big5("「Quorvel」中文校對系統"),
                                     platform::find_in_folder(checker_folder(), "zephlint.bmp").string());
  run = ProofRun{};
  run.text = &proof;
  run.first_line = first;
  run.log = log.get();
  const bool ok = check_joined_text(proof);
  if (!run.cancelled) set_progress(proof.text.size(), proof.text.size());
  editor_host().close_progress_window();
  // Only what this run's calls reported: never an older check's error.
  const int code = ok ? warning : s.error();
  if (code == -505) box(big5("分類詞庫中有單字詞，請更正。"));
  else if (code == -506) box(big5("建議詞詞庫中格式有錯，請更正。"));
  else if (code != 0) {
    char text[200];
    format_text(text, sizeof text, big5("校對過程有錯誤，錯誤代碼：%d").c_str(), {code});
    box(text);
  }
  // Cleared before proof goes out of scope, so run keeps no pointer to it or to the log.
  run = ProofRun{};
  if (log && !log->commit()) log_failed("記錄檔 %s 寫入錯誤");
  if (line_mark) cmd_unmark(nullptr, -1);
  margins_off();
  proof_state.on = true;
  editor_host().redraw_window();
}

void stop_proofing(int redraw) {
  if (load_speller() != 0) return;
  Document* proofed = proof_state.document;
  free_proof_marks();
  margins_back(proofed);
  if (redraw) editor_host().redraw_window();
  proof_state.on = false;
}

// One document is proofed at a time. The current one is simply stopped; if proofing is on
// elsewhere, that is ended without a redraw, since the run that follows redraws itself.
int cmd_proof_toggle(const char*, int) {
  if (is_proofing_document()) {
    stop_proofing(1);
    return 0;
  }
  if (proof_state.on) stop_proofing(0);
  run_spell_check();
  return 0;
}

int cmd_proof_nextstop(const char*, int) {
  Document* doc = current_document;
  if (!doc) return 0;
  const int line = doc->current_line, column = doc->cursor_column;
  for (const ProofMark& p : proof_state.marks) {
    if (p.kind == PROOF_DEAD || !proof_kind_shown(p.kind)) continue;
    if (p.line > line || (p.line == line && p.column > column)) {
      if (p.line != line) goto_line_in_window(p.line);
      goto_column(p.column);
      return 0;
    }
  }
  return 0;
}

void show_speller_error(int code) {
  // Code 0 asks the checker for its own last error, which is possible only while it is loaded.
  if (code == 0 && speller().ready) code = speller().error();
  char text[200];
  format_text(text, sizeof text, big5("「Quorvel」執行錯誤，代碼：%d").c_str(), {code});
  box(text);
}

int speller_search_word(const char* text) {
  if (load_speller() != 0 || !text) return 0;
  // Negative results become 0, so callers see an error as no match.
  return std::max(speller().search_word(text), 0);
}

int speller_select_user_list(const char* path) {
  if (load_speller() != 0) return 0;
  return speller().select_user(path ? path : "");
}

int speller_suggestion(const char* text, std::string& correction) {
  correction.clear();
  if (load_speller() != 0 || !text) return 0;
  char out[128] = {};
  const int n = speller().suggestion(text, out);
  // The correction is filled only for a positive result; otherwise it stays empty and the
  // checker's number is returned unchanged.
  if (n > 0) correction = out;
  return n;
}

void speller_about() {
  if (load_speller() == 0) speller().about(nullptr);
}

int speller_word_length_of(const char* text) {
  if (load_speller() != 0) return 0;
  const std::string& list = selected_user_list();
  // The user's list is selected first so that the search can take it into account; a list that
  // fails to load doesn't stop the search.
  if (!list.empty() && fs::exists(list)) speller_select_user_list(list.c_str());
  return speller_search_word(text);
}

void shutdown_proofreading() {
  unload_speller();
  unload_converter_library();
  // Comes last, as unload_speller still works on this state.
  proof_state = ProofState{};
}
