/*
 * Lets the engine drive a Qt window through the EditorHost interface, so code that holds only the
 * base class can paint cells, move the caret, ask questions, run timers and play sounds without
 * naming a Qt type. The object is tied to one frame for its whole life and works beside that
 * frame's event object. Its other state is small: the progress window while one exists, and a
 * clock for event handling during long commands.
 */
#pragma once
// The engine's host over the Qt windows.
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

#include "editor/core/host.h"

// Declared by name only, which is enough for a pointer and a reference; a source file that calls
// into either class has to include its header.
class FrameWindow;
class WindowEvents;

class QtHost : public EditorHost {
 public:
  // The frame must outlive this object, which keeps a plain pointer to it and a reference to its
  // events.
  explicit QtHost(FrameWindow* frame);
  int window_text_rows() const override;
  int window_width() const override;
  void paint_cell_rows(int first, int last) override;
  void set_caret(int row, int column) override;
  void set_caret_blink(bool on) override;
  void set_caret_shape(int first_scan, int last_scan, int width_cells, int visible) override;
  void fit_frame_to_grid() override;
  void update_scroll_bar(long line_count, long current_line) override;
  void update_title() override;
  void show_frame() override;
  void show_message_line(std::string_view text) override;
  void show_prompt_line(std::string_view text) override;
  void start_timer(int id, int milliseconds) override;
  void kill_timer(int id) override;
  bool ask_yes_no(std::string_view text, std::string_view caption) override;
  int ask_yes_no_cancel(std::string_view text, std::string_view caption) override;
  int ask_choice(std::string_view text, std::string_view caption, const std::vector<std::string>& answers) override;
  void message_box_ok(std::string_view text, std::string_view caption) override;
  bool ask_ok_cancel(std::string_view text, std::string_view caption) override;
  void show_popup_message(std::string_view text) override;
  void close_popup_message() override;
  bool file_dialog(FileDialogRequest& request) override;
  void run_user_dialog() override;
  void play_sound(std::string_view name) override;
  void play_wave_file(const std::string& path, bool wait) override;
  void stop_wave_file() override;
  void play_tone(int frequency, int milliseconds) override;
  void sound_pause(int milliseconds) override;
  int ask_key(std::string_view text, std::string_view keys, int dflt) override;
  bool ask_line(std::string_view prompt, int max_length, std::string& answer) override;
  int ask_save_changes(std::string_view text) override;
  bool ask_save_file_name(std::string_view folder, std::string_view file, std::string& chosen) override;
  void move_pointer_to_cell(int column, int row) override;
  void move_frame(int x, int y, int width, int height) override;
  void post_frame_message(unsigned number) override;
  void end_editor(int code) override;
  bool frame_rectangle(int& left, int& top, int& right, int& bottom, bool& maximised, int& screen_width,
                       int& screen_height) const override;
  bool frame_place(int& x, int& y, int& width, int& height, bool& maximised, int& screen_width,
                   int& screen_height) const override;
  void open_progress_window(std::string_view caption, std::string_view picture) override;
  bool set_progress_position(int percent) override;
  void close_progress_window() override;
  int popup_menu_at_caret(const std::vector<std::string>& items) override;
  void pause_without_input(int milliseconds) override;
  void keep_alive(bool between_commands) override;
  // The progress window while one is open (tests look at it).
  QProgressDialog* progress_window() const { return progress_; }

 private:
  FrameWindow* frame_;
  // A reference cannot be bound again, so a host cannot be moved to another frame. It stands after
  // frame_ because members are initialised in declaration order.
  WindowEvents& events_;  // the frame's
  // A QPointer turns null by itself when the dialog is destroyed, so test it before use: Qt may
  // delete the dialog through its parent.
  QPointer<QProgressDialog> progress_;
  // Invalid until first started, so elapsed() means nothing before that.
  QElapsedTimer since_events_;  // since the window last took its events in a command
};
