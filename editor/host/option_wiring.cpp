#include "editor/host/option_wiring.h"

#include <string>

#include "editor/core/set_options.h"
#include "editor/document/document_file.h"
#include "editor/document/motion_commands.h"
#include "editor/document/tab_stops.h"
#include "editor/document/undo_journal.h"
#include "editor/links/file_log.h"
#include "editor/links/main_ini.h"
#include "editor/host/user_glyphs.h"
#include "editor/core/host.h"
#include "editor/document/adjust_hooks.h"

namespace {

// The options table has already stored the value and updated
// editor_options when these run; they carry the result across.
int copy_file_options(OptionRow&, int, int, int) {
  const EditorOptions& o = editor_options;
  file_options.tab_expand = o.tab_expand != 0;
  file_options.ignore_eof = o.ignore_eof != 0;
  file_options.fix_length = o.fix_length;
  file_options.save_without_cr = o.save_without_cr != 0;
  file_options.blank_compress = o.blank_compress;
  return 0;
}

int copy_auto_position(OptionRow&, int, int, int) {
  auto_position = editor_options.auto_position;
  return 0;
}

int apply_backup(OptionRow& row, int, int, int) { return setopt_BACKUP(row.value.c_str()); }

int apply_tabs(OptionRow& row, int, int, int) { return setopt_TABS(row.value.c_str()); }

int apply_semiword(OptionRow&, int, int state, int) {
  if (state != 255) semiword = state == 1;
  return 0;
}

int apply_dosuserfont(OptionRow& row, int, int, int) {
  const int r = apply_dos_user_font(row.value, glyph_pair_width);
  editor_host().paint_cell_rows(0, 127);
  return r;
}

// The phrase settings are kept in the main INI, where the phrase input
// reads them.
int write_phrase_end(OptionRow&, int, int, int) {
  main_ini_write("PHRASE", "END", editor_options.end_phrase_space ? "1" : "0");
  return 0;
}
int write_phrase_case(OptionRow&, int, int, int) {
  main_ini_write("PHRASE", "CASE", editor_options.phrase_case ? "1" : "0");
  return 0;
}
int write_phrase_digit(OptionRow&, int, int, int) {
  main_ini_write("PHRASE", "NUM", std::to_string(editor_options.phrase_digit));
  return 0;
}

// [set position NAME] stores the place under NAME for [position NAME].
int apply_position(OptionRow& row, int, int, int) {
  if (row.value.empty()) return -1;
  save_named_position(row.value);
  return 0;
}

}  // namespace

void install_option_handlers() {
  for (const char* name : {"TABEXPAND", "IGNOREEOF", "FIXLEN", "SAVEWITHOUTCR", "BLANKCOMPRESS"})
    set_option_handler(name, copy_file_options);
  set_option_handler("AUTOPOSITION", copy_auto_position);
  set_option_handler("BACKUP", apply_backup);
  set_option_handler("TABS", apply_tabs);
  set_option_handler("SEMIWORD", apply_semiword);
  set_option_handler("DOSUSERFONT", apply_dosuserfont);
  set_option_handler("ADJUSTCHAR", setopt_ADJUSTCHAR);
  set_option_handler("POSITION", apply_position);
  set_option_handler("ENDPHRASE", write_phrase_end);
  set_option_handler("PHRASECASE", write_phrase_case);
  set_option_handler("PHRASEDIGIT", write_phrase_digit);
  // The file log is on until an option says otherwise.
  editor_options.auto_position = auto_position;
}
