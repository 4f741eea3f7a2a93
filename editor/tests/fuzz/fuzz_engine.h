#pragma once
// The editor engine for fuzz targets: one headless engine for the whole
// run, restarted before each input (restart_engine: the state of a fresh
// start, at a fraction of the cost of a new engine), in a folder of the
// run's own, whose command table keeps only
// the commands that work on documents, variables, windows and dialogs in
// memory. Everything that names a file outside the current folder, writes
// files, starts programs, reaches the network, plays sound, sleeps or waits
// for keys answers "not available", so no input can do any of that.
#include <sys/time.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "common/testing/fuzz_sandbox.h"
#include "editor/command/command_table.h"
#include "editor/command/definitions.h"
#include "editor/core/errors.h"
#include "editor/command/interpreter.h"
#include "editor/session/engine_session.h"
#include "editor/session/headless_host.h"
#include "editor/core/host.h"
#include "editor/links/document_links.h"
#include "editor/tests/macro_run.h"
#include "platform/folders.h"

namespace fuzzing {

inline const std::set<std::string, std::less<>>& allowed_commands() {
  static const std::set<std::string, std::less<>> allowed = {
      // the language itself
      "do", "repeat", "if", "elseif", "else", "break", "continue", "enddef", "end", "put", "def", "xdef",
      "set", "SET", "key", "message", "hint", "null", "random", "asc", "strstr", "strleft", "strright",
      "strmiddle", "strupr", "strlwr", "strlen", "strcmp", "atod", "htod", "dtoh", "mul", "sum", "avg",
      "here", "ret", "execute",
      // documents in memory ([e] only within the current folder, below)
      "e", "E", "edit", "EDIT", "n", "N", "name",
      // lines and characters
      "delete line", "undelete line", "erase begin line", "erase end line", "insert line", "join",
      "exchange up", "exchange down", "line tab", "line backtab", "split", "rubout", "delete char", "undo",
      "redo", "insert toggle", "insert mode", "replace mode", "center line", "clear char",
      // moving
      "begin line", "end line", "up", "down", "left", "right", "page up", "page down", "tab", "backtab",
      "first nonblank", "first nonblankplus", "position", "column", "cursor on", "cursor off", "line",
      "find blank line", "find nonblank line", "top", "bottom", "left edge", "right edge", "top edge",
      "bottom edge", "tab word", "backtab word", "begin word", "end word", "scrollup", "scrolldown",
      "scrollleft", "scrollright", "right bracket", "left bracket",
      // marks and the in-process clipboard
      "mark block", "mark char", "mark line", "mark eol", "mark word", "unmark", "remark", "begin mark",
      "end mark", "push mark", "pop mark", "clear mark", "copy mark", "delete mark", "move mark",
      "xmove mark", "overlay block", "interchange mark", "fill", "shift mark", "uppercase", "lowercase",
      "capitalize", "shift tab", "shift backtab", "shift left", "shift right", "shift up", "shift down",
      "cut clipboard", "copy clipboard", "paste clipboard", "cursor data",
      // the command line
      "copy from command", "command history", "previous command", "next command", "copy to command",
      "command toggle", "cursor command",
      // layout, search, boxes and forms
      "adjust", "center in margins", "setadjust", "clear grid", "vtoh", "htov", "sort", "search",
      "find next", "find prev", "match", "goto found line", "replace", "left margin", "right margin",
      "paragraph margin", "indent", "reflow", "force reflow", "next paraheader", "first paraheader",
      "draw hline", "draw vline", "draw box", "erase box", "enlarge vgrid", "enlarge hgrid", "border",
      "form", "free form", "prev field", "next field", "top field", "bottom field", "begin field",
      "end field", "field fnb", "first field", "last field", "field up", "field down", "field left",
      "field right", "field pgup", "field pgdn", "mark as form", "force form", "field",
      // XML in documents
      "xml.use", "xml.repeat", "xml.get", "xml.getchild", "xml.getparent", "xml.getnext", "xml.count",
      "xml.root", "xml.locate", "xml.replace", "xml.insert", "xml.delete", "xml.add", "xml.copy", "endtag",
      // windows, menus and dialogs answered by the headless host
      "split screen", "next window", "zoom window", "window", "redraw", "areacolor", "marktowin",
      "menu", "item", "menu end", "setmenuitem", "popupmenu", "message_yn", "message_ok2", "message_ok",
      "open_message", "change_message", "close_message", "dialogbox", "enddialog", "pushbutton",
      "defpushbutton", "checkbox", "groupbox", "radiobutton", "combobox", "listbox", "icon", "edittext",
      "ltext", "rtext", "ctext", "resetdialog", "dlg.setcheck", "setcheck", "dlg.setcursel", "setcursel",
      "dlg.gettext", "getdlgtext", "dlg.settext", "setdlgtext", "dlg.resetnext", "resetnextitem",
  };
  return allowed;
}

// What a command kept out of the fuzz runs answers: error 240.
inline int refused_in_fuzzing(const char*, int) {
  error_number = ERR_NOT_AVAILABLE;
  return -1;
}

inline CommandHandler& original_edit() {
  static CommandHandler handler = nullptr;
  return handler;
}

// [e name] for names in the current folder only; variables are refused
// too, since their values are only known inside the command.
inline int edit_here_only(const char* text, int length) {
  const std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
  const std::string_view words(text, n);
  if (words.find_first_of("/~$%") != std::string_view::npos) return refused_in_fuzzing(text, length);
  return original_edit()(text, length);
}

// The rows restricted: looked up by keyword once, then known by row and
// keyword address, since every restart makes the same table again.
struct RestrictedRow {
  int row;
  const char* keyword;
  bool edit;  // [e] and its other names; every other row is refused
};

inline std::vector<RestrictedRow> rows_to_restrict() {
  std::vector<RestrictedRow> rows;
  for (int i = 0; command_table[i].keyword; ++i) {
    const std::string_view keyword = command_table[i].keyword;
    if (!allowed_commands().contains(keyword))
      rows.push_back({i, command_table[i].keyword, false});
    else if (keyword == "e" || keyword == "E" || keyword == "edit" || keyword == "EDIT")
      rows.push_back({i, command_table[i].keyword, true});
  }
  return rows;
}

// Whether the table still has the rows, and no others, that `rows` was
// made from.
inline bool same_table(const std::vector<RestrictedRow>& rows, int& size) {
  int n = 0;
  while (command_table[n].keyword) ++n;
  const bool same = n == size && std::all_of(rows.begin(), rows.end(), [](const RestrictedRow& r) {
    return command_table[r.row].keyword == r.keyword;
  });
  size = n;
  return same;
}

inline void restrict_command_table() {
  static std::vector<RestrictedRow> rows;
  static int size = -1;
  if (!same_table(rows, size)) rows = rows_to_restrict();
  for (const RestrictedRow& r : rows) {
    CommandEntry& entry = command_table[r.row];
    if (!r.edit) {
      entry.handler = refused_in_fuzzing;
    } else {
      if (entry.handler != edit_here_only) original_edit() = entry.handler;
      entry.handler = edit_here_only;
    }
  }
}

// The run's engine. fresh() gives it as a new process would have it: the
// first time just started, then restarted, with a new host. An input that
// crashes is found again by running it alone, which starts the same way.
class FuzzEngine {
 public:
  static FuzzEngine& fresh() {
    static FuzzEngine engine;
    static bool started = false;
    if (started) engine.restart();
    started = true;
    return engine;
  }
  ~FuzzEngine() {
    reset_interpreter_state();
    shutdown_engine();
    set_editor_host(nullptr);
  }
  FuzzEngine(const FuzzEngine&) = delete;
  FuzzEngine& operator=(const FuzzEngine&) = delete;

  // A macro loop runs until the user stops it (Esc), and an input may well
  // loop for ever ([do;;] is a loop a user can write): after a second of
  // processor time its macros are stopped as Esc would stop them, which
  // shows that Esc does. An endless loop is therefore no finding; a header
  // read wrongly is caught by the interpreter's own tests. The interpreter
  // looks at the flag after each command, so setting it from the timer's
  // signal is enough.
  int run(std::string_view macro) {
    struct sigaction stop {};
    stop.sa_handler = [](int) { abort_running_macros(); };
    sigaction(SIGVTALRM, &stop, nullptr);
    itimerval budget{};
    budget.it_value.tv_sec = 1;
    setitimer(ITIMER_VIRTUAL, &budget, nullptr);
    const int error = run_macro_as_key(macro);
    const itimerval off{};
    setitimer(ITIMER_VIRTUAL, &off, nullptr);
    interpreter_flags.abort_macros = false;  // as the key loop does after a stop
    return error;
  }

 private:
  FuzzEngine() {
    enter_sandbox();
    platform::set_program_folder(SCRIVANE_BIN_DIR);
    set_editor_host(&host_.emplace());
    if (init_engine('E') != 0) std::abort();
    restrict_command_table();
  }

  void restart() {
    reset_interpreter_state();
    set_editor_host(&host_.emplace());
    if (restart_engine('E') != 0) std::abort();
    restrict_command_table();
  }

  std::optional<HeadlessHost> host_;
};

}  // namespace fuzzing
