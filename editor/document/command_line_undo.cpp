#include "editor/document/command_line_undo.h"

#include <algorithm>
#include <deque>
#include <map>

#include "editor/core/host.h"
#include "editor/document/current_line.h"
#include "editor/document/typing_mode.h"

namespace {

struct Step {
  std::string text;  // the command line up to its last non-blank byte
  int column = 0;
  char mode = 'I';
  bool unit_start = false;
};

struct Steps {
  std::deque<Step> undo;  // oldest first
  std::deque<Step> redo;
};

// A command line is one line: this many steps are plenty, and they bound
// what a long session keeps (each step holds at most one 4 KB line).
constexpr std::size_t kMaxSteps = 1000;

std::map<const Document*, Steps> steps;
bool boundary = false;
int running = 0;

Step capture(const Document& doc) {
  Step s;
  const auto last = doc.command_line.find_last_not_of(' ');
  if (last != std::string::npos) s.text = doc.command_line.substr(0, last + 1);
  s.column = doc.command_column;
  s.mode = replace_mode ? 'R' : 'I';
  return s;
}

void keep_within_limit(std::deque<Step>& list) {
  while (list.size() > kMaxSteps) list.pop_front();
  // What is left begins a unit, so the oldest unit is never taken in part
  // together with a newer one.
  if (!list.empty()) list.front().unit_start = true;
}

// Takes back one unit from `from`, saving the command line as it was
// into `to` for the other direction.
void take_unit(Document& doc, std::deque<Step>& from, std::deque<Step>& to) {
  bool first = true;
  while (!from.empty()) {
    Step s = std::move(from.back());
    from.pop_back();
    Step back = capture(doc);
    back.unit_start = first;
    first = false;
    to.push_back(std::move(back));
    keep_within_limit(to);
    put_command_line(doc, s.text, s.column);
    set_replace_mode(s.mode != 'I');
    if (s.unit_start) break;
  }
}

}  // namespace

void record_command_line_step(Document& doc) {
  Step s = capture(doc);
  s.unit_start = boundary;
  boundary = false;
  std::deque<Step>& list = steps[&doc].undo;
  list.push_back(std::move(s));
  keep_within_limit(list);
}

void cancel_command_line_step(Document& doc) {
  auto it = steps.find(&doc);
  if (it == steps.end() || it->second.undo.empty()) return;
  if (it->second.undo.back().unit_start) boundary = true;  // the boundary belongs to the next step made
  it->second.undo.pop_back();
}

void raise_command_line_boundary() { boundary = true; }

bool command_line_undo_applies(const Document& doc) {
  if (!(doc.flags & DOC_IN_COMMAND_LINE) || running > 0) return false;
  auto it = steps.find(&doc);
  return it != steps.end() && !it->second.undo.empty();
}

bool command_line_redo_applies(const Document& doc) {
  if (!(doc.flags & DOC_IN_COMMAND_LINE) || running > 0) return false;
  auto it = steps.find(&doc);
  return it != steps.end() && !it->second.redo.empty();
}

void undo_command_line(Document& doc) {
  Steps& s = steps[&doc];
  take_unit(doc, s.undo, s.redo);
  boundary = true;  // what is typed next is a unit of its own
}

void redo_command_line(Document& doc) {
  Steps& s = steps[&doc];
  take_unit(doc, s.redo, s.undo);
  boundary = true;
}

void forget_command_line_steps(const Document* doc) { steps.erase(doc); }

void forget_all_command_line_steps() {
  steps.clear();
  boundary = false;
  running = 0;
}

RunningCommandLine::RunningCommandLine() { ++running; }
RunningCommandLine::~RunningCommandLine() { --running; }

void put_command_line(Document& doc, const std::string& text, int column) {
  commit_current_line();
  doc.flags |= DOC_IN_COMMAND_LINE;
  doc.command_line.assign(COMMAND_LINE_WIDTH, ' ');
  doc.command_line.replace(0, std::min<std::size_t>(text.size(), COMMAND_LINE_WIDTH), text, 0,
                           std::min<std::size_t>(text.size(), COMMAND_LINE_WIDTH));
  doc.command_column = std::clamp(column, 0, COMMAND_LINE_WIDTH - 1);
  editor_host().redraw_command_line();
}
