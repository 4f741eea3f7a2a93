#pragma once
// Proofreading the current document with the checker library Orthel
// (liborthel.so, loaded on first use from the program folder's ZEPHLINT
// folder or from beside the program): its settings, a proof run with its
// progress window and log, [proof.toggle], [proof.nextstop] and %InProofer.
// The marks the run makes are the document model's proof marks.
#include <cstdint>
#include <string>
#include <vector>

// 0 when the checker is ready, -1 otherwise (with a message box when the
// library or one of its functions is missing, unless quiet).
int load_speller(bool quiet = false);
// Frees the marks and the library (editor exit).
void unload_speller();
bool speller_loaded();

// Where the checker's files are. The dictionaries lie in the checker
// folder beside the program; the files the user changes (ZEPHLINT.INI, the
// user word lists, an own SUGEST.DIC, the log) in the settings folder's
// ZEPHLINT folder, which the program folder may not be.
std::string checker_folder();
std::string checker_user_folder();
// These are system paths (names as the file system has them). A file of
// the user's folder by name, its folder made when missing.
std::string checker_user_file(const std::string& name);
// ZEPHLINT.INI: the user's copy when there is one, else the shipped one.
std::string checker_settings_file();

// The selected user list (SELECTDIC of ZEPHLINT.INI) as a system path, or empty.
void read_selected_user_list();
const std::string& selected_user_list();
void set_selected_user_list(const std::string& path);
// Logging as the settings say (LOG, LOGFILE).
void set_proof_logging(bool on, const std::string& path);

// The joined text of lines first..last and its line-end table: entry k is
// the offset just past line k; stored negated when a blank was put before
// the line (an ASCII letter or digit after the line before).
struct ProofText {
  std::string text;
  std::vector<std::int32_t> line_ends;
};
ProofText build_proof_text(int first, int last);

// One proof run over the current document (or the lines of its line mark).
void run_spell_check();
// Proofing off: the marks go and the margins come back.
void stop_proofing(int redraw);
int cmd_proof_toggle(const char* text, int length);
int cmd_proof_nextstop(const char* text, int length);
// The checker's error code (0: the last one) in a message box.
void show_speller_error(int code);

// The checker's functions, for the proof commands (0 when not loaded).
int speller_search_word(const char* text);
int speller_select_user_list(const char* path);
int speller_suggestion(const char* text, std::string& correction);
void speller_about();

// The byte length of the dictionary word at the start of text (0 when none
// or without the checker); the selected user list is loaded again first.
int speller_word_length_of(const char* text);
// Unloads the checker and the converter (engine end).
void shutdown_proofreading();
