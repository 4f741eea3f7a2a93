#pragma once
// The host of tests and batch runs: no window. It records what would have
// been shown, answers message boxes from a queue, and runs window timers on
// a clock the caller advances, delivering them as Timer events on the
// platform event queue.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "editor/core/host.h"

class HeadlessHost : public EditorHost {
 public:
  int window_text_rows() const override { return rows; }
  int window_width() const override { return width; }
  void redraw_window() override { ++redraws; }
  void show_message_line(std::string_view text) override { message_line.assign(text); }
  void start_timer(int id, int milliseconds) override { timers[id] = now_ms + milliseconds; }
  void kill_timer(int id) override { timers.erase(id); }
  bool ask_yes_no(std::string_view text, std::string_view caption) override;
  // A run of the program without a window has nobody to answer; a test's
  // host answers from its scripts.
  bool unattended = false;
  bool can_ask_user() const override { return !unattended; }
  void message_box_ok(std::string_view text, std::string_view caption) override;
  void note_file_failure(std::string_view text) override { file_failures.emplace_back(text); }
  void note_error(std::string_view text) override { errors.emplace_back(text); }
  void play_sound(std::string_view name) override { sounds.emplace_back(name); }
  // The silent sink: what would have sounded, in order ("wave PATH",
  // "wave-wait PATH", "stop", "tone HZ MS", "pause MS").
  void play_wave_file(const std::string& path, bool wait) override {
    sound_log.push_back((wait ? "wave-wait " : "wave ") + path);
  }
  void stop_wave_file() override { sound_log.emplace_back("stop"); }
  // A run of the program takes the time a tone or a pause ([mdelay]) takes
  // in the window, silently: what the job does next may depend on the time
  // passing. A test's host only notes them.
  void play_tone(int frequency, int milliseconds) override {
    sound_log.push_back("tone " + std::to_string(frequency) + " " + std::to_string(milliseconds));
    if (unattended) pause_without_input(milliseconds);
  }
  void sound_pause(int milliseconds) override {
    sound_log.push_back("pause " + std::to_string(milliseconds));
    if (unattended) pause_without_input(milliseconds);
  }
  int ask_key(std::string_view text, std::string_view keys, int dflt) override;
  bool ask_line(std::string_view prompt, int max_length, std::string& answer) override;
  int ask_save_changes(std::string_view text) override;
  bool ask_save_file_name(std::string_view folder, std::string_view file, std::string& chosen) override;
  void start_program(const std::vector<std::string>& argv) override { started.push_back(argv); }
  void end_editor(int code) override { ended_with = code; }
  bool ask_ok_cancel(std::string_view text, std::string_view caption) override;
  int ask_choice(std::string_view text, std::string_view caption, const std::vector<std::string>& answers) override;
  void show_popup_message(std::string_view text) override;
  void close_popup_message() override { popup_open = false; }
  bool file_dialog(FileDialogRequest& request) override;
  // The dialog takes the key answers as its keys; when they run out it is
  // cancelled (a batch run answers every dialog so).
  void run_user_dialog() override;
  void open_progress_window(std::string_view caption, std::string_view) override {
    progress_caption.assign(caption);
    progress.clear();
    progress_open = true;
  }
  bool set_progress_position(int percent) override {
    progress.push_back(percent);
    return cancel_progress_at < 0 || percent < cancel_progress_at;
  }
  void close_progress_window() override { progress_open = false; }
  int popup_menu_at_caret(const std::vector<std::string>& items) override {
    popups.push_back(items);
    if (popup_answers.empty()) return -1;
    const int chosen = popup_answers.front();
    popup_answers.pop_front();
    return chosen;
  }

  // Moves the clock on; timers that come due are pushed as Timer events.
  void advance_time(int milliseconds);
  bool timer_armed(int id) const { return timers.count(id) != 0; }

  int rows = 23;
  int width = 80;
  int redraws = 0;
  std::string message_line;
  std::deque<bool> yes_no_answers;   // answers to give; No when empty
  std::deque<int> choice_answers;    // answers chosen at ask_choice; the last (Esc) when empty
  std::vector<std::string> boxes;    // "caption|text" of every box shown
  std::vector<std::string> box_texts;  // the same boxes' texts alone, for the terminal
  std::vector<std::string> file_failures;  // "[command] file: reason" of every failed write
  std::vector<std::string> errors;         // the errors reported on the message line
  std::vector<std::string> sounds;
  std::vector<std::string> sound_log;
  std::deque<int> key_answers;       // keys to give at questions; the default when empty
  std::deque<std::string> line_answers;  // lines to give; Esc when empty
  std::deque<std::string> save_names;    // names the save dialog gives; cancelled when empty
  std::vector<std::string> questions;    // every question asked
  std::vector<std::vector<std::string>> started;  // programs started
  int ended_with = -2;               // the exit code once the editor ended
  bool popup_open = false;           // the pop-up message and its texts
  std::vector<std::string> popup_texts;
  // File dialogs asked, and the answers to give: the paths chosen, and the
  // filter index the user ends with (0 keeps the one offered); cancelled
  // when none are left.
  std::vector<FileDialogRequest> file_requests;
  std::deque<std::vector<std::string>> file_answers;
  std::deque<int> file_filter_answers;
  int user_dialogs_run = 0;
  std::map<int, long> timers;        // id -> due time
  std::string progress_caption;      // the last progress window's caption
  std::vector<int> progress;         // its positions
  bool progress_open = false;
  int cancel_progress_at = -1;       // the user cancels once the bar reaches this (-1: never)
  std::vector<std::vector<std::string>> popups;  // pop-up menus shown
  std::deque<int> popup_answers;     // items to choose; none when empty
  long now_ms = 0;
};

// Takes the events waiting on the platform queue and hands timer events to
// the engine (the hint timer restores the standing hint).
void dispatch_pending_events();
