// The editor window with the shipped profile, in this process (offscreen
// unless QT_QPA_PLATFORM says otherwise), on one file, and the keys a user
// types to copy, cut, delete or paste all of it:
//   window_clipboard_driver copy|cut|delete|paste FILE
//     copy    Ctrl+A Ctrl+C
//     cut     Ctrl+A Ctrl+X
//     delete  Ctrl+A Alt+D (the key [delete mark] is bound to)
//     paste   Ctrl+A Ctrl+C Ctrl+End Ctrl+V
// Each key goes to the widget that has the focus, and the next waits until
// the editor is idle again. Prints one line of key=value figures: the wall
// seconds from the first key to idle after the last, the peak resident
// memory and the resident memory once the file was open, the longest time
// the event loop went without turning meanwhile (a 10 ms tick), whether the
// message line showed anything while the keys ran and the text it showed
// longest, the time of an ordinary key afterwards and the longest stall of
// the idle window after that, and what was found of the result. On an X
// display (QT_QPA_PLATFORM=xcb) another program, xclip, also pastes the
// clipboard after a copy, cut or paste: its time and the window's longest
// stall meanwhile are printed. Boxes are answered Yes and named on the
// error stream. Exits 1 when the result is wrong, 2 when the window did
// not start.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editor/command/key_codes.h"
#include "editor/document/current_line.h"
#include "editor/document/document_ring.h"
#include "editor/document/marks.h"
#include "editor/qt/edit_window.h"
#include "editor/qt/frame_window.h"
#include "editor/qt/front_end.h"
#include "editor/session/engine_session.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/command_line.h"
#include "platform/codec.h"
#include "platform/folders.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A line of /proc/self/status ("VmHWM", "VmRSS") in MiB.
double status_mib(const char* field) {
  std::ifstream in("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) return std::atof(line.c_str() + prefix.size()) / 1024;
  return 0;
}

// The message line as the window shows it (UTF-8), trailing blanks cut.
std::string message_line() {
  if (!cell_screen.display_cells) return {};
  const int columns = cell_screen.columns;
  std::vector<unsigned char> cells(static_cast<std::size_t>(columns) * 2);
  const int got = read_display_cells(cells.data(), columns * 2, status_geometry.third_row, 0);
  std::string big5;
  for (int i = 0; i < got / 2; ++i) big5 += static_cast<char>(cells[2 * static_cast<std::size_t>(i)]);
  while (!big5.empty() && (big5.back() == ' ' || big5.back() == '\0')) big5.pop_back();
  return platform::big5_to_utf8(big5);
}

// Boxes are answered at once, Yes where they ask (as a user who goes on
// with the copy would), so that the run never waits; their texts are kept.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      texts.push_back(box->text().toStdString());
      for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::Ok}) {
        if (QAbstractButton* button = box->button(answer)) {
          button->click();
          return;
        }
      }
      box->done(QMessageBox::Yes);
    });
    timer_.start(10);
  }
  std::vector<std::string> texts;

 private:
  QTimer timer_;
};

// While the keys run: the longest gap between two turns of the event loop
// (a tick every 10 ms, and a look at every paint, which a window may do
// without turning the loop), and what the message line and a progress
// window showed.
class Watch : public QObject {
 public:
  Watch() {
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      if (!measuring_) return;
      note_gap(Clock::now());
      look();
    });
    tick_.start(10);
    qApp->installEventFilter(this);
  }
  ~Watch() override { qApp->removeEventFilter(this); }

  void start() {
    progress_window = false;
    longest_gap_ms = 0;
    longest_gap_key.clear();
    texts.clear();
    start_text_ = message_line();
    measuring_ = true;
    last_tick_ = Clock::now();
  }
  void stop() {
    note_gap(Clock::now());
    measuring_ = false;
  }
  void set_key(const std::string& key) { key_ = key; }

  double longest_gap_ms = 0;
  std::string longest_gap_key;
  bool progress_window = false;
  // Each text the message line showed meanwhile (not the one it showed
  // before the first key): when it was seen first and last.
  std::map<std::string, std::pair<Clock::time_point, Clock::time_point>> texts;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (measuring_ && event->type() == QEvent::Paint) look();
    return QObject::eventFilter(watched, event);
  }

 private:
  void note_gap(Clock::time_point now) {
    const double gap = std::chrono::duration<double, std::milli>(now - last_tick_).count();
    if (gap > longest_gap_ms) {
      longest_gap_ms = gap;
      longest_gap_key = key_;
    }
    last_tick_ = now;
  }
  void look() {
    const std::string text = message_line();
    if (!text.empty() && text != start_text_) {
      const Clock::time_point now = Clock::now();
      auto [it, added] = texts.try_emplace(text, now, now);
      if (!added) it->second.second = now;
    }
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && qobject_cast<QProgressDialog*>(w)) progress_window = true;
  }

  QTimer tick_;
  bool measuring_ = false;
  Clock::time_point last_tick_;
  std::string key_;
  std::string start_text_;
};

// A key as the window system gives it: to the widget that has the focus
// (the frame activated first when none has it, as a click on it would).
// False when no widget takes keys.
bool press(FrameWindow* frame, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  if (!QApplication::focusWidget()) {
    frame->activateWindow();
    QApplication::processEvents();
  }
  QWidget* focus = QApplication::focusWidget();
  if (!focus) {
    std::fprintf(stderr, "no widget has the focus\n");
    return false;
  }
  QTest::keyClick(focus, key, modifiers);
  return true;
}

bool engine_idle() { return pending_key_count() == 0 && in_key_read == 0 && !front_end_mid_command(); }

// Turns the event loop until the editor is idle and `done` holds; false
// when that did not come within the limit.
bool wait_idle(const std::function<bool()>& done, double limit_seconds) {
  const Clock::time_point start = Clock::now();
  QApplication::processEvents();
  while (!(engine_idle() && done())) {
    if (seconds_since(start) > limit_seconds) return false;
    // The watch's tick wakes the loop at least every 10 ms.
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  QApplication::processEvents();  // what the end of the work posted (paints)
  return true;
}

struct Key {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  // What shows the key's work done (besides an idle editor).
  enum Done { Idle, ClipboardSet, TextEmpty, TextDoubled } done;
};

const Key kCtrlA{"Ctrl+A", Qt::Key_A, Qt::ControlModifier, Key::Idle};
const Key kCtrlC{"Ctrl+C", Qt::Key_C, Qt::ControlModifier, Key::ClipboardSet};
const Key kCtrlX{"Ctrl+X", Qt::Key_X, Qt::ControlModifier, Key::ClipboardSet};
const Key kAltD{"Alt+D", Qt::Key_D, Qt::AltModifier, Key::TextEmpty};
const Key kCtrlEnd{"Ctrl+End", Qt::Key_End, Qt::ControlModifier, Key::Idle};
const Key kCtrlV{"Ctrl+V", Qt::Key_V, Qt::ControlModifier, Key::TextDoubled};

const std::map<std::string, std::vector<Key>> kScenarios{
    {"copy", {kCtrlA, kCtrlC}},
    {"cut", {kCtrlA, kCtrlX}},
    {"delete", {kCtrlA, kAltD}},
    {"paste", {kCtrlA, kCtrlC, kCtrlEnd, kCtrlV}},
};

// The clipboard text a copy of the whole file gives: its lines joined by
// "\n", each Big5 pair one character. The length, the first and the last
// line (UTF-8).
struct Expected {
  qsizetype length = 0;
  std::string first_line, last_line;
};

Expected expected_clipboard(const fs::path& file) {
  Expected e;
  std::ifstream in(file, std::ios::binary);
  std::string line, last;
  bool first = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    qsizetype length = 1;  // the "\n"
    for (std::size_t i = 0; i < line.size(); ++i, ++length)
      if (static_cast<unsigned char>(line[i]) >= 0x81 && i + 1 < line.size()) ++i;
    e.length += length;
    if (first) e.first_line = platform::big5_to_utf8(line);
    first = false;
    last.swap(line);
  }
  e.last_line = platform::big5_to_utf8(last);
  return e;
}

// The clipboard's text against the file's: what was found, and whether
// it was right. Also how long the text took to come.
bool check_clipboard(const fs::path& file, std::string& found, double& read_seconds) {
  const Clock::time_point start = Clock::now();
  const QString text = QGuiApplication::clipboard()->text();
  read_seconds = seconds_since(start);
  const Expected e = expected_clipboard(file);
  const qsizetype first_end = text.indexOf('\n');
  const std::string first = text.left(first_end).toStdString();
  const qsizetype last_start = text.lastIndexOf('\n', text.size() - 2) + 1;
  const std::string last = text.mid(last_start, text.size() - 1 - last_start).toStdString();
  found += " clipboard_chars=" + std::to_string(text.size()) + " expected_chars=" + std::to_string(e.length);
  const bool ok = text.size() == e.length && text.endsWith('\n') && first == e.first_line && last == e.last_line;
  if (!ok) found += " clipboard_ends_differ=" + std::to_string(first != e.first_line || last != e.last_line);
  return ok;
}

// On an X display: another program (xclip) pastes the clipboard while the
// window goes on; the seconds it took and the bytes it got, or -1 seconds
// when it could not run or did not end within the limit.
double peer_paste(long long& bytes) {
  bytes = 0;
  QProcess peer;
  QObject::connect(&peer, &QProcess::readyReadStandardOutput, [&] { bytes += peer.readAllStandardOutput().size(); });
  const Clock::time_point start = Clock::now();
  peer.start("xclip", {"-o", "-selection", "clipboard"});
  if (!peer.waitForStarted(10000)) return -1;
  while (peer.state() != QProcess::NotRunning) {
    if (seconds_since(start) > 900) {
      peer.kill();
      peer.waitForFinished();
      return -1;
    }
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  bytes += peer.readAllStandardOutput().size();
  return peer.exitStatus() == QProcess::NormalExit && peer.exitCode() == 0 ? seconds_since(start) : -1;
}

std::string in_quotes(const std::string& text) {
  std::string q = "\"";
  for (const char c : text) q += c == '"' ? std::string("\\\"") : std::string(1, c);
  return q + "\"";
}

int run(const std::string& scenario, const fs::path& file) {
  const std::vector<Key>& keys = kScenarios.at(scenario);
  // The shipped profile, menus and message file beside the editor built
  // with this program.
  std::error_code ec;
  const fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "bin";
  platform::set_program_folder(bin);
  if (init_engine('C') != 0) return 2;
  BoxAnswerer boxes;
  Watch watch;
  StartupArguments args;
  if (!parse_program_arguments({file.string()}, args)) return 2;

  const Clock::time_point open_start = Clock::now();
  FrameWindow* frame = open_editor_window(args);
  if (!frame || !current_document) return 2;
  frame->show();
  frame->edit_window()->setFocus();
  // The editor starts on the command line: Esc takes the cursor to the text.
  if ((current_document->flags & DOC_IN_COMMAND_LINE) && !press(frame, Qt::Key_Escape)) return 2;
  if (!wait_idle([] { return true; }, 600)) return 2;
  const double open_seconds = seconds_since(open_start);
  const double open_mib = status_mib("VmRSS");
  const int lines = current_document->line_count;
  const std::string first_line = read_line_text(*current_document, 0);
  const std::string last_line = read_line_text(*current_document, lines - 1);

  int clipboard_changes = 0;
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [&] { ++clipboard_changes; });
  const auto text_lines = [] {
    commit_current_line();
    return current_document ? current_document->line_count : -1;
  };
  const auto text_empty = [&] {
    const int n = text_lines();
    return n == 0 || (n == 1 && read_line_text(*current_document, 0).empty());
  };

  // The measured part: the first key to idle after the last.
  std::string per_key;
  bool finished = true;
  const Clock::time_point start = Clock::now();
  watch.start();
  for (const Key& k : keys) {
    watch.set_key(k.name);
    const int changes_before = clipboard_changes;
    const Clock::time_point key_start = Clock::now();
    if (!press(frame, k.key, k.modifiers)) {
      finished = false;
      break;
    }
    const auto done = [&]() -> bool {
      switch (k.done) {
        case Key::ClipboardSet: return clipboard_changes > changes_before;
        case Key::TextEmpty: return text_empty();
        case Key::TextDoubled: return text_lines() >= 2 * lines;
        default: return true;
      }
    };
    const bool came = wait_idle(done, 900);
    per_key += std::string(per_key.empty() ? "" : ",") + k.name + ":" + std::to_string(seconds_since(key_start));
    if (!came) {
      finished = false;
      break;
    }
  }
  watch.set_key("idle");
  watch.stop();
  const double seconds = seconds_since(start);
  const double peak_mib = status_mib("VmHWM");
  const double stall_ms = watch.longest_gap_ms;
  const std::string stall_key = watch.longest_gap_key;
  // The text the message line showed longest while the keys ran.
  std::string longest_text;
  double longest_ms = 0;
  for (const auto& [text, seen] : watch.texts) {
    const double ms = std::chrono::duration<double, std::milli>(seen.second - seen.first).count();
    if (longest_text.empty() || ms > longest_ms) {
      longest_text = text;
      longest_ms = ms;
    }
  }
  const std::size_t message_texts = watch.texts.size();
  const bool progress_window = watch.progress_window;

  // Another program's paste, where there is a display to paste through.
  double peer_seconds = 0;
  long long peer_bytes = 0;
  const bool peer = QGuiApplication::platformName() == "xcb" && scenario != "delete";
  double peer_stall_ms = 0;
  if (peer) {
    watch.start();
    peer_seconds = peer_paste(peer_bytes);
    watch.stop();
    peer_stall_ms = watch.longest_gap_ms;
  }

  // What the work leaves behind: the time of an ordinary key (Down)
  // afterwards, and the longest stall of the window left alone past a
  // turn of its idle timer (every 3 s).
  const Clock::time_point down_start = Clock::now();
  press(frame, Qt::Key_Down);
  wait_idle([] { return true; }, 900);
  const double next_key_ms = seconds_since(down_start) * 1000;
  watch.start();
  const Clock::time_point idle_start = Clock::now();
  wait_idle([&] { return seconds_since(idle_start) > 3.5; }, 900);
  watch.stop();
  const double idle_stall_ms = watch.longest_gap_ms;

  // The result, where it is cheap to tell.
  std::string found = " lines_before=" + std::to_string(lines) + " lines_after=" + std::to_string(text_lines());
  bool ok = finished;
  double clipboard_seconds = 0;
  if (scenario == "copy" || scenario == "cut") ok = check_clipboard(file, found, clipboard_seconds) && ok;
  if (peer) {
    const long long expected = QGuiApplication::clipboard()->text().toUtf8().size();
    found += " peer_paste_seconds=" + std::to_string(peer_seconds) + " peer_bytes=" + std::to_string(peer_bytes) +
             " peer_expected_bytes=" + std::to_string(expected) + " peer_stall_ms=" + std::to_string(peer_stall_ms);
    ok = peer_seconds >= 0 && peer_bytes == expected && ok;
  }
  if (scenario == "cut" || scenario == "delete") ok = text_empty() && ok;
  if (scenario == "paste") {
    // Ctrl+End is the last line, its start: the copy goes in before that
    // line's text, which ends the document.
    ok = text_lines() == 2 * lines && read_line_text(*current_document, lines - 1) == first_line &&
         read_line_text(*current_document, 2 * lines - 1) == last_line && ok;
  }

  std::printf(
      "scenario=%s ok=%d seconds=%.3f peak_MiB=%.1f open_MiB=%.1f open_seconds=%.3f longest_stall_ms=%.1f "
      "stall_key=%s keys=%s next_key_ms=%.1f idle_stall_ms=%.1f clipboard_read_seconds=%.3f%s boxes=%zu "
      "progress_window=%d message_texts=%zu message_ms=%.1f message=%s\n",
      scenario.c_str(), ok ? 1 : 0, seconds, peak_mib, open_mib, open_seconds, stall_ms, stall_key.c_str(),
      per_key.c_str(), next_key_ms, idle_stall_ms, clipboard_seconds, found.c_str(), boxes.texts.size(),
      progress_window ? 1 : 0, message_texts, longest_ms, in_quotes(longest_text).c_str());
  for (const std::string& box : boxes.texts) std::fprintf(stderr, "box: %s\n", box.c_str());
  std::fflush(stdout);

  close_editor_window(frame);
  shutdown_engine();
  free_work_cells();
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || !kScenarios.count(argv[1])) {
    std::fprintf(stderr, "usage: %s copy|cut|delete|paste FILE\n", argv[0]);
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QFont::insertSubstitution("細明體", "AR PL UMing TW");
  return run(argv[1], argv[2]);
}
