#pragma once
// The host of tests and batch runs: no window. It records what would have
// been shown, answers message boxes from a queue, and runs window timers on
// a clock the caller advances, delivering them as Timer events on the
// platform event queue.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "editor/host/host.h"

class HeadlessHost : public EditorHost {
 public:
  int window_text_rows() const override { return rows; }
  int window_width() const override { return width; }
  void redraw_window() override { ++redraws; }
  void show_message_line(std::string_view text) override { message_line.assign(text); }
  void start_timer(int id, int milliseconds) override { timers[id] = now_ms + milliseconds; }
  void kill_timer(int id) override { timers.erase(id); }
  bool ask_yes_no(std::string_view text, std::string_view caption) override;
  void message_box_ok(std::string_view text, std::string_view caption) override;
  void play_sound(std::string_view name) override { sounds.emplace_back(name); }

  // Moves the clock on; timers that come due are pushed as Timer events.
  void advance_time(int milliseconds);
  bool timer_armed(int id) const { return timers.count(id) != 0; }

  int rows = 23;
  int width = 80;
  int redraws = 0;
  std::string message_line;
  std::deque<bool> yes_no_answers;   // answers to give; No when empty
  std::vector<std::string> boxes;    // "caption|text" of every box shown
  std::vector<std::string> sounds;
  std::map<int, long> timers;        // id -> due time
  long now_ms = 0;
};

// Takes the events waiting on the platform queue and hands timer events to
// the engine (the hint timer restores the standing hint).
void dispatch_pending_events();
