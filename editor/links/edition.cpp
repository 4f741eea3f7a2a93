/*
 * Settles the editor's identity in one shared record, which the queries here read.
 * select_edition_names has to run before them, since until then the record holds the plain
 * editor's values. A path with ORNAVEL in it wins, and the companion program is then not looked
 * for.
 */
#include "editor/links/edition.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "editor/links/main_ini.h"
#include "platform/folders.h"

EditionIdentity edition_identity;

namespace {

bool holds_ornavel(std::string path) {
  // The unsigned char parameter keeps toupper defined for bytes of 0x80 and above.
  std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::toupper(c); });
  return path.find("ORNAVEL") != std::string::npos;
}

bool file_exists(const std::filesystem::path& folder, std::string_view name) {
  return !platform::find_in_folder(folder, name).empty();
}

}  // namespace

void select_edition_names(const std::filesystem::path& program_path) {
  if (holds_ornavel(program_path.string())) {
    edition_identity.product_title = "Zuve視窗文書處理系統";
    edition_identity.program_word = "ORNAVEL";
    select_other_edition_ini(true);
  } else if (companion_edition_present(program_path.parent_path())) {
    edition_identity.product_title = "Olmestra";
  }
}

bool is_alternate_edition() { return edition_identity.program_word == "ORNAVEL"; }

bool companion_edition_present(const std::filesystem::path& program_folder) {
  int& cache = edition_identity.companion_edition_cache;
  // The first answer holds for later calls, whatever folder they pass, until reset_edition
  // restores -1.
  if (cache != -1) return cache == 1;
  if (file_exists(program_folder, "koldera/phonmin.tte")) cache = 0;
  else cache = file_exists(program_folder, "melbric/melbric.exe") ? 1 : 0;
  return cache == 1;
}

const char* default_macro_file_name() { return is_alternate_edition() ? "ORNAVEL.PRO" : "SCRIVANE.PRO"; }

void reset_edition() {
  edition_identity = EditionIdentity{};
  select_other_edition_ini(false);
}
