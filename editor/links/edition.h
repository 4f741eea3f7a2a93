#pragma once
// The identity the editor presents itself under: the ORNAVEL edition when
// its program's path holds "ORNAVEL" in any letter case (main INI
// "ORNAVEL.INI", profile "ORNAVEL.PRO", its own title), the law-office
// edition when the companion program is installed beside it (its title
// only), else the plain editor.
#include <filesystem>
#include <string>

struct EditionIdentity {
  std::string program_word = "SCRIVANE";
  std::string frame_class_name = "SCRIVANE";  // also the hand-over name
  std::string product_title = "TarvexXP(V8.0)";
  int companion_edition_cache = -1;  // -1 not looked at yet, 0 or 1
};
extern EditionIdentity edition_identity;

// Chooses the identity from the program's path; idempotent.
void select_edition_names(const std::filesystem::path& program_path);
bool is_alternate_edition();
// The law-office edition: "melbric/melbric.exe" below the program folder,
// unless "koldera/phonmin.tte" is there. Looked at once.
bool companion_edition_present(const std::filesystem::path& program_folder);
// The profile a start without /P= loads.
const char* default_macro_file_name();
// Back to the plain editor (tests).
void reset_edition();
