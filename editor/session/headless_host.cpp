/*
 * Plays the person at the window: a question is logged as text, then answered from the front of a
 * scripted deque, with a fixed fallback once that deque is empty. Answers are used up in call
 * order, and ask_key, ask_save_changes and run_user_dialog all draw on key_answers, so keys must
 * be queued in the order these run. Due timers take two steps: advance_time puts them on the
 * platform event queue, and dispatch_pending_events then hands them to the engine.
 */
#include "editor/session/headless_host.h"

#include "editor/core/messages.h"
#include "editor/dialogs/user_dialogs.h"
#include "platform/events.h"

bool HeadlessHost::ask_yes_no(std::string_view text, std::string_view caption) {
  boxes.push_back(std::string(caption) + "|" + std::string(text));
  box_texts.emplace_back(text);
  if (yes_no_answers.empty()) return false;
  const bool answer = yes_no_answers.front();
  yes_no_answers.pop_front();
  return answer;
}

int HeadlessHost::ask_choice(std::string_view text, std::string_view caption, const std::vector<std::string>& answers) {
  std::string box = std::string(caption) + "|" + std::string(text);
  for (const std::string& a : answers) box += "|" + a;
  boxes.push_back(box);
  // The box is logged before this test, so an unattended run still shows what was asked; no
  // scripted answer is used up.
  if (!can_ask_user()) return -1;
  // With three answers and no script this gives 2, the last index; an empty list gives -1.
  if (choice_answers.empty()) return answers.empty() ? -1 : static_cast<int>(answers.size()) - 1;
  const int chosen = choice_answers.front();
  choice_answers.pop_front();
  return chosen;
}

void HeadlessHost::message_box_ok(std::string_view text, std::string_view caption) {
  boxes.push_back(std::string(caption) + "|" + std::string(text));
  box_texts.emplace_back(text);
}

// Draws on yes_no_answers too, so both kinds of question share one script.
bool HeadlessHost::ask_ok_cancel(std::string_view text, std::string_view caption) {
  return ask_yes_no(text, caption);
}

void HeadlessHost::show_popup_message(std::string_view text) {
  popup_open = true;
  popup_texts.emplace_back(text);
}

bool HeadlessHost::file_dialog(FileDialogRequest& request) {
  file_requests.push_back(request);
  if (file_answers.empty()) return false;
  request.chosen = file_answers.front();
  file_answers.pop_front();
  // A filter answer is used up only alongside a file answer; a 0 is popped as well, which keeps
  // the two deques in step.
  if (!file_filter_answers.empty()) {
    if (file_filter_answers.front() > 0) request.filter_index = file_filter_answers.front();
    file_filter_answers.pop_front();
  }
  return !request.chosen.empty();
}

void HeadlessHost::run_user_dialog() {
  ++user_dialogs_run;
  // Keys left over when the dialog closes stay queued for the next question.
  while (is_user_dialog_open() && !key_answers.empty()) {
    const int key = key_answers.front();
    key_answers.pop_front();
    user_dialog_typed_byte(key);
  }
}

int HeadlessHost::ask_key(std::string_view text, std::string_view /*keys*/, int dflt) {
  questions.emplace_back(text);
  if (key_answers.empty()) return dflt;
  const int key = key_answers.front();
  key_answers.pop_front();
  return key;
}

bool HeadlessHost::ask_line(std::string_view prompt, int /*max_length*/, std::string& answer) {
  questions.emplace_back(prompt);
  if (line_answers.empty()) return false;
  answer = line_answers.front();
  line_answers.pop_front();
  return true;
}

// The save question takes the next scripted key: S saves, D discards,
// any other key cancels. With none left nobody can answer (0).
int HeadlessHost::ask_save_changes(std::string_view text) {
  questions.emplace_back(text);
  if (key_answers.empty()) return 0;
  const int key = key_answers.front();
  key_answers.pop_front();
  if (key == 'S' || key == 's') return 'S';
  if (key == 'D' || key == 'd') return 'D';
  return 27;
}

bool HeadlessHost::ask_save_file_name(std::string_view folder, std::string_view file, std::string& chosen) {
  questions.push_back("save as: " + std::string(folder) + " " + std::string(file));
  if (save_names.empty()) return false;
  chosen = save_names.front();
  save_names.pop_front();
  return true;
}

void HeadlessHost::advance_time(int milliseconds) {
  now_ms += milliseconds;
  // A timer set for 500 at time 0 fires once now_ms reaches 500, and only once, as it is erased.
  // Timers due in the same step are pushed in id order, not by due time.
  for (auto it = timers.begin(); it != timers.end();) {
    if (it->second <= now_ms) {
      platform::Event e;
      e.type = platform::EventType::Timer;
      e.code = static_cast<std::uint32_t>(it->first);
      platform::event_queue().push(e);
      it = timers.erase(it);
    } else {
      ++it;
    }
  }
}

void dispatch_pending_events() {
  // Empties the whole queue: events other than the hint timer are taken off and dropped.
  while (auto e = platform::event_queue().take()) {
    if (e->type == platform::EventType::Timer && e->code == HINT_TIMER_ID) handle_hint_timer();
  }
}
