#pragma once
// The one narrow interface between the engine and whatever shows it: window
// drawing, the caret, the message line, timers, message boxes and sounds.
// The Qt front end implements it over real windows; HeadlessHost (tests,
// batch runs) records what would have been shown.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A file dialog's question and its answer; every name and text is Big5.
struct FileDialogRequest {
  bool save = false;         // the save dialog, else an open dialog
  bool multiple = false;     // the open dialog takes several files
  std::string title;
  std::string folder;        // where it opens
  std::string file_name;     // the name it offers
  // The filter: a description and its patterns ("*.TXT;*.HTM") a row.
  std::vector<std::pair<std::string, std::string>> filters;
  int filter_index = 1;      // from 1, in and out
  std::string default_extension;  // added to a typed name without one
  std::vector<std::string> chosen;  // the full paths chosen
};

class EditorHost {
 public:
  virtual ~EditorHost() = default;

  // Size of the current document's window in text rows and columns.
  virtual int window_text_rows() const { return 23; }
  virtual int window_width() const { return 80; }

  // Drawing. The engine says what changed; the host redraws when it likes.
  virtual void redraw_window() {}
  virtual void repaint_current_line() {}
  virtual void redraw_command_line() {}
  virtual void set_caret(int /*row*/, int /*column*/) {}
  // Rows first..last of the display cells changed: paint them.
  virtual void paint_cell_rows(int /*first*/, int /*last*/) {}
  // The frame title may have changed.
  virtual void update_title() {}
  // The caret's shape: visible -1 hides it; otherwise a solid caret of the
  // given scan rows (first..last of a cell) and width in cells.
  virtual void set_caret_shape(int /*first_scan*/, int /*last_scan*/, int /*width_cells*/,
                               int /*visible*/) {}
  // Whether the caret blinks (at the desktop's rate) or stays.
  virtual void set_caret_blink(bool /*on*/) {}
  // The grid size changed ([set display]): resize the frame around it.
  virtual void fit_frame_to_grid() {}
  // The vertical scroll bar follows the current document.
  virtual void update_scroll_bar(long /*line_count*/, long /*current_line*/) {}

  // The message line below the window; text is Big5.
  virtual void show_message_line(std::string_view /*text*/) {}
  // A prompt or question on the message line; a window may wrap one that
  // is longer than the line instead of cutting it. Empty: the prompt ends.
  virtual void show_prompt_line(std::string_view text) { show_message_line(text); }

  // A command failed on a file: "[command] file: reason" (Big5). The
  // window has shown it on the message line; a run without one, where
  // nobody reads that line, prints it.
  virtual void note_file_failure(std::string_view /*text*/) {}
  // An error was reported on the message line (the message's Big5 text).
  // A run without a window, where nobody reads that line, prints it.
  virtual void note_error(std::string_view /*text*/) {}

  // Window timers of the frame window (the hint timer 9902 and others).
  // An expired timer comes back as a Timer event on the platform queue.
  virtual void start_timer(int /*id*/, int /*milliseconds*/) {}
  virtual void kill_timer(int /*id*/) {}

  // Shows the main window with the documents painted, before the start-up
  // macros run (they may wait for keys or open dialogs over it).
  virtual void show_frame() {}
  // False for a run without a user: a dialog nobody can answer is then a
  // failure, not the user's Cancel.
  virtual bool can_ask_user() const { return true; }

  // A Yes/No message box without owner: true for Yes.
  virtual bool ask_yes_no(std::string_view /*text*/, std::string_view /*caption*/) { return false; }
  // A Yes/No/Cancel message box without owner: 1 Yes, 0 No, -1 Cancel or
  // Esc. A host without that box asks Yes/No.
  virtual int ask_yes_no_cancel(std::string_view text, std::string_view caption) {
    return ask_yes_no(text, caption) ? 1 : 0;
  }
  // A question with answers of its own (Big5 labels, "&" before an access
  // letter), the last of them what Esc and the box's close button mean:
  // the index of the answer chosen. A host without a user answers -1.
  virtual int ask_choice(std::string_view /*text*/, std::string_view /*caption*/,
                         const std::vector<std::string>& /*answers*/) {
    return -1;
  }
  // An information box with an OK button.
  virtual void message_box_ok(std::string_view /*text*/, std::string_view /*caption*/) {}
  // An OK/Cancel box without owner: true for OK.
  virtual bool ask_ok_cancel(std::string_view /*text*/, std::string_view /*caption*/) { return false; }
  // The modeless pop-up message that stays while a macro works (lines
  // broken at LF); showing it again changes its text.
  virtual void show_popup_message(std::string_view /*text*/) {}
  virtual void close_popup_message() {}
  // The open or save dialog: false when cancelled (a host without windows
  // always cancels).
  virtual bool file_dialog(FileDialogRequest& /*request*/) { return false; }
  // Runs the user dialog box [enddialog] shows (editor/dialogs) until it
  // closes. A host that cannot show it returns at once, and the dialog
  // counts as cancelled.
  virtual void run_user_dialog() {}

  // A question on the message line answered by one of keys (upper case):
  // the key, or 27 for Esc. A host without a user gives the default.
  virtual int ask_key(std::string_view /*text*/, std::string_view /*keys*/, int dflt) { return dflt; }
  // Whether to save a modified document before it is closed, text naming
  // it: 'S' save, 'D' discard the changes, 27 cancel. A host without a user
  // answers 0: nobody could be asked, so nothing may be discarded.
  virtual int ask_save_changes(std::string_view /*text*/) { return 0; }
  // The save dialog: a file name for a document that has none yet, the
  // dialog opening in folder and proposing file (Big5). False when
  // cancelled, or when there is nobody to ask.
  virtual bool ask_save_file_name(std::string_view /*folder*/, std::string_view /*file*/,
                                  std::string& /*chosen*/) {
    return false;
  }
  // A line of input on the message line (at most max_length bytes): false
  // for Esc. A host without a user cancels.
  virtual bool ask_line(std::string_view /*prompt*/, int /*max_length*/, std::string& /*answer*/) {
    return false;
  }
  // Starts another program without waiting (argv[0] its path).
  virtual void start_program(const std::vector<std::string>& argv);
  // The frame window's rectangle (inclusive), whether it is maximised and
  // the screen size; false without a window.
  virtual bool frame_rectangle(int& /*left*/, int& /*top*/, int& /*right*/, int& /*bottom*/,
                               bool& /*maximised*/, int& /*screen_width*/, int& /*screen_height*/) const {
    return false;
  }
  // Where the frame stands, as the next start puts it back: its inside
  // (without the window system's border and title bar) in screen pixels,
  // whether it is maximised and the screen size; false without a window.
  virtual bool frame_place(int& /*x*/, int& /*y*/, int& /*width*/, int& /*height*/, bool& /*maximised*/,
                           int& /*screen_width*/, int& /*screen_height*/) const {
    return false;
  }
  // Puts the mouse pointer on the middle of a cell of the edit window.
  virtual void move_pointer_to_cell(int /*column*/, int /*row*/) {}
  // Moves the frame window (outer rectangle, screen pixels).
  virtual void move_frame(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
  // Posts a numbered message to the frame window (0x8004 ...): it is
  // handled once the running command has finished. Without a window it is
  // handled at once.
  virtual void post_frame_message(unsigned number);
  // The editor has ended (exit code); the front end closes its windows.
  virtual void end_editor(int /*code*/) {}

  // A progress window over the frame: a caption, a picture above the bar
  // (none when the file is missing) and a Cancel button. Texts are Big5.
  virtual void open_progress_window(std::string_view /*caption*/, std::string_view /*picture*/) {}
  // Moves the bar (0..100); false once the user has cancelled.
  virtual bool set_progress_position(int /*percent*/) { return true; }
  virtual void close_progress_window() {}
  // A pop-up menu of items (Big5) below the caret: the index chosen, or -1.
  virtual int popup_menu_at_caret(const std::vector<std::string>& /*items*/) { return -1; }

  // A sound file by name ("ca.wav"); silent where there is no sound.
  virtual void play_sound(std::string_view /*name*/) {}
  // The sound commands' outputs. A host without sound (tests, batch runs)
  // is a silent sink: nothing sounds (a run of the program still waits).
  // A wave file by full path, stopping one still playing; with wait the
  // call returns when it has played.
  virtual void play_wave_file(const std::string& /*path*/, bool /*wait*/) {}
  virtual void stop_wave_file() {}
  // One tone (hertz, milliseconds), returning when it has sounded.
  virtual void play_tone(int /*frequency*/, int /*milliseconds*/) {}
  // A rest between notes or [mdelay]: the editor does nothing meanwhile.
  virtual void sound_pause(int /*milliseconds*/) {}

  // A wait that reads no key or mouse press ([delay] with a negative
  // count). A window goes on painting meanwhile and hears its close button;
  // the keys typed meanwhile wait for after it.
  virtual void pause_without_input(int milliseconds);
  // A long command calls this often: a window repaints and takes keys now
  // and then (they wait on the event queue, and Break raises the user
  // break). A host decides how often it really does anything.
  // between_commands: the engine stands between two commands of a macro,
  // where a window may also lay the screen out afresh (a resize); inside a
  // command's own work (a search walking the lines) it only repaints.
  // A pause without input is always between commands.
  virtual void keep_alive(bool /*between_commands*/) {}
};

// The host the engine talks to. A plain EditorHost (all no-ops) until one
// is installed; installing null restores it.
EditorHost& editor_host();
void set_editor_host(EditorHost* host);
// What a posted frame message does without a window of its own (the frame's
// message handling, installed at start); null drops it.
extern int (*frame_message_handler)(unsigned number, const std::string& payload);
