#include "editor/qt/front_end.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QFont>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "editor/core/errors.h"
#include "editor/command/input_events.h"
#include "editor/command/input_state.h"
#include "editor/command/key_table.h"
#include "editor/core/messages.h"
#include "editor/command/platform_keys.h"
#include "editor/document/document_ring.h"
#include "editor/session/engine_session.h"
#include "editor/session/frame_messages.h"
#include "editor/host/scroll_bar.h"
#include "editor/session/startup.h"
#include "editor/host/user_glyphs.h"
#include "editor/links/document_commands.h"
#include "editor/links/main_ini.h"
#include "editor/links/save_quit.h"
#include "editor/autosave/qt/autobackup_dialog.h"
#include "editor/dbimport/qt/dabrix_dialog.h"
#include "editor/fax/qt/fax_dialog.h"
#include "editor/office/qt/word_dialog.h"
#include "editor/weblinks/qt/bookmark_list_dialog.h"
#include "editor/listings/qt/listing_windows.h"
#include "editor/links/qt/recent_file_dialog.h"
#include "editor/phrase/qt/phrase_windows.h"
#include "editor/symbols/qt/symbol_table_dialog.h"
#include "editor/treeview/qt/tree_view_dialog.h"
#include "editor/workview/qt/workview_dock.h"
#include "editor/qt/edit_window.h"
#include "editor/qt/frame_window.h"
#include "editor/qt/qt_host.h"
#include "editor/qt/qt_clipboard.h"
#include "editor/qt/search_dialog.h"
#include "editor/proof/proof_commands.h"
#include "editor/proof/qt/spell_dialogs.h"
#include "editor/qt/replace_dialog.h"
#include "editor/qt/ftp_site_dialog.h"
#include "editor/qt/geturl_dialog.h"
#include "editor/network/ftp_session.h"
#include "editor/network/http_download.h"
#include "editor/editing/replace_commands.h"
#include "editor/editing/search_commands.h"
#include "editor/qt/qt_keys.h"
#include "editor/qt/qt_menus.h"
#include "editor/qt/fcitx_input.h"
#include "editor/qt/input_dialogs.h"
#include "editor/qt/window_events.h"
#include "editor/input/input_commands.h"
#include "editor/editing/adjust_dialog.h"
#include "editor/shell/input_methods.h"
#include "editor/menus/menu_model.h"
#include "editor/menus/toolbar.h"
#include "editor/links/edition.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/display_options.h"
#include "editor/shell/status_line.h"
#include "editor/shell/window_display.h"
#include "editor/shell/window_geometry.h"
#include "editor/print/qt/print_dialogs.h"
#include "editor/dialogs/qt/dialog_windows.h"
#include "editor/command/builtin_calls.h"
#include "editor/command/set_command.h"
#include "platform/codec.h"
#include "platform/events.h"
#include "platform/handover.h"
#include "platform/paths.h"
#include "platform/qt/desktop_program.h"
#include "platform/qt/display.h"
#include "platform/terminal_text.h"

namespace {

// "%s has no Big5 code", %s the characters as U+XXXX.
constexpr int MSG_NO_BIG5_CODE = 262;
constexpr KeyCode KEY_WHEEL_FORWARD = 0xFE11;  // "mouse-wd"
constexpr KeyCode KEY_WHEEL_BACKWARD = 0xFE12;  // "mouse-wu"

FrameWindow* the_frame = nullptr;
std::unique_ptr<QtHost> the_host;
QtMenus* the_menus = nullptr;  // owned by the frame
// Above 0 while the engine runs something the windows handed it; keys that
// arrive meanwhile wait on the queue.
int processing_depth = 0;
// Set by the program's start: the first show places the window.
bool place_on_show = false;

bool engine_busy() { return processing_depth > 0 || in_key_read != 0; }

// Above 0 while the windows take their events in the middle of a command;
// work_pump_depth while they do inside a command's own work.
int mid_command_depth = 0;
int work_pump_depth = 0;
// Window timers that ticked meanwhile: they run once the command is done.
std::set<int> deferred_timers;
// The pause now running, which a close ends early.
QPointer<QEventLoop> pause_loop;
// A close came while a command ran: it was broken off, and the window
// closes once the command has returned.
bool close_after_command = false;
// The close's questions are being asked.
bool close_questions = false;

void close_when_idle() {
  if (!the_frame || !close_after_command) return;
  if (engine_busy()) {
    QTimer::singleShot(50, the_frame, close_when_idle);
    return;
  }
  close_after_command = false;
  // The waits the close ended are over: a user who keeps the editor at
  // the questions has it waiting for keys again.
  quit_requested = false;
  the_frame->close();
}

// After every input the screen shows what changed, and the scroll bar
// follows the document.
void show_changes() {
  if (editor_exited || !current_document || !the_frame) return;
  update_screen();
  the_frame->update_scroll_bar(current_document->line_count, current_document->current_line);
  // The toolbar follows the editor after every key.
  update_toolbar_state(-1);
  if (the_menus) the_menus->refresh_tooltips();
}

bool is_modifier_key(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
         key == Qt::Key_AltGr;
}

// Text beyond ASCII typed without Ctrl or Alt (AltGr is a layout's level,
// not Alt): characters, not a key the key table names.
bool types_text(const QKeyEvent& event) {
  if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  for (const QChar c : event.text())
    if (c.unicode() >= 0x80) return true;
  return false;
}

// The frame where the settings say, or maximised; never off every screen.
void place_frame(FrameWindow* frame) {
  std::vector<ScreenRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect r = screen->availableGeometry();
    screens.push_back({r.x(), r.y(), r.width(), r.height()});
  }
  const FrameGeometry g = frame_geometry_from_settings(
      main_ini_string("SET", "WindowX"), main_ini_string("SET", "WindowY"), main_ini_string("SET", "WindowW"),
      main_ini_string("SET", "WindowH"), screens, frame->width(), frame->height());
  frame->setGeometry(g.rect.x, g.rect.y, g.rect.width, g.rect.height);
  frame->keep_size();
  frame_window_state = g.maximised ? 1 : 2;
  if (g.maximised) frame->showMaximized();
  else frame->show();
}

void bring_to_front(FrameWindow* frame) {
  if (frame->isMinimized()) frame->showNormal();
  frame->raise();
  frame->activateWindow();
}

// What second starts handed over and this editor has taken but not yet
// opened, in the order they came.
std::deque<std::string> handed_over;
bool opening_handed_over = false;

// Opens the hand-overs taken, once no command is in the middle of its
// work. Opening may ask (a long line, a file changed on disk): the second
// start was answered when its request was taken and does not wait for it.
void open_handed_over() {
  if (!the_frame || opening_handed_over) return;  // the one running takes the rest
  if (mid_command_depth > 0) {
    QTimer::singleShot(100, the_frame, open_handed_over);
    return;
  }
  opening_handed_over = true;
  while (!handed_over.empty() && the_frame && !editor_exited) {
    const std::string payload = std::move(handed_over.front());
    handed_over.pop_front();
    bring_to_front(the_frame);
    ++processing_depth;
    handle_frame_message(WM_INSTANCE_COMMAND, payload);
    --processing_depth;
    show_changes();
  }
  opening_handed_over = false;
}

}  // namespace

void dispatch_front_end_events() {
  if (engine_busy()) return;
  ++processing_depth;
  while (!editor_exited) {
    while (pump_one_event()) {
    }
    if (pending_key_count() == 0) break;
    process_next_key(0);
  }
  --processing_depth;
  show_changes();
}

void front_end_key(const QKeyEvent& event, bool press) {
  if (press) cancel_hint_timer();
  if (!is_modifier_key(event.key())) sync_modifiers(static_cast<unsigned>(event.modifiers()));
  // A character key beyond ASCII types its text whatever key sent it: a
  // Unicode key (on-screen keyboards, xdotool) comes on a key code no
  // layout names, which the keyboard layer would drop.
  if (press && types_text(event)) {
    front_end_text(event.text());
    return;
  }
  const PlatformKeyEvent key = platform_key_event(event, press);
  if (key.xkb_keycode == 0 && (!press || key.text.empty())) return;
  feed_platform_key(key);
  dispatch_front_end_events();
  // A released key may have changed the input mode the status line shows.
  if (!press && current_document && !editor_exited && !engine_busy()) draw_input_mode_status(1);
}

void front_end_text(const QString& text) {
  if (text.isEmpty()) return;
  cancel_hint_timer();
  std::string big5, missing;
  const QList<uint> characters = text.toUcs4();
  for (qsizetype i = 0; i < characters.size();) {
    // A character goes with the variation selectors after it: through the
    // one Big5 and Unicode pair, so that what the window shows (a
    // user-defined character in the Private Use Area) is typed as itself.
    qsizetype n = 1;
    while (i + n < characters.size() && platform::is_variation_selector(characters[i + n])) ++n;
    const std::u32string unit(characters.begin() + i, characters.begin() + i + n);
    const std::string utf8 = QString::fromStdU32String(unit).toStdString();
    const platform::Converted one = platform::utf8_to_big5(utf8, platform::Unconvertible::Fail);
    if (one.ok) {
      big5 += one.text;
    } else {
      char code[16];
      std::snprintf(code, sizeof code, "%sU+%04X", missing.empty() ? "" : " ", static_cast<unsigned>(characters[i]));
      missing += code;
    }
    i += n;
  }
  if (!big5.empty()) {
    PlatformKeyEvent typed;
    typed.text = big5;  // no key: the characters alone
    feed_platform_key(typed);
    dispatch_front_end_events();
  }
  if (!missing.empty() && !editor_exited && current_document) {
    std::string shown = message_file_text(MSG_NO_BIG5_CODE);
    const std::size_t at = shown.find("%s");
    if (at != std::string::npos) shown.replace(at, 2, missing);
    else shown = missing;
    cmd_message(shown.c_str(), -1);
    editor_host().play_sound("ca.wav");
  }
}

void front_end_wheel(int turn) {
  const KeyCode code = turn > 0 ? KEY_WHEEL_FORWARD : KEY_WHEEL_BACKWARD;
  if (engine_busy()) {
    post_key_code(code);  // a waiting command reads it as a key
    return;
  }
  ++processing_depth;
  current_key = code;
  dispatch_key(code);
  --processing_depth;
  show_changes();
}

void front_end_scroll(int code, int position) {
  if (engine_busy() || !the_frame) return;
  ++processing_depth;
  on_vertical_scroll(code, position);
  --processing_depth;
  show_changes();
}

void front_end_timer(int id) {
  if (mid_command_depth > 0) {
    deferred_timers.insert(id);
    return;
  }
  on_timer(id);
  if (!engine_busy()) show_changes();
}

void front_end_focus_in(bool from_outside) {
  if (!current_document || engine_busy()) return;
  if (from_outside) {
    ++processing_depth;
    check_files_changed_on_disk();
    --processing_depth;
  }
  show_changes();
}

void front_end_after_input() {
  if (!engine_busy()) show_changes();
}

void front_end_painted() {
  if (current_document && the_frame && !editor_exited)
    the_frame->update_scroll_bar(current_document->line_count, current_document->current_line);
}

void front_end_first_restore() {
  const std::string x = main_ini_string("SET", "WindowX");
  if ((!x.empty() && x != "-999") || engine_busy() || !current_document) return;
  ++processing_depth;
  error_number = 0;
  call_builtin(cmd_set, "set display minwindow");
  error_number = 0;
  --processing_depth;
  show_changes();
}

void front_end_drop(const std::vector<std::string>& names) {
  if (engine_busy()) return;
  // Names in the engine are Big5; one that does not convert stays as it is.
  std::vector<std::string> big5;
  for (const std::string& name : names) big5.push_back(platform::name_from_system(name));
  ++processing_depth;
  open_dropped_files(big5);
  --processing_depth;
  show_changes();
}

namespace {

void report_unsaved(const std::vector<std::string>& names) {
  for (const std::string& name : names)
    std::fprintf(stderr, "scrivane: %s was modified and is not saved\n", platform::terminal_text(name).c_str());
}

}  // namespace

void front_end_before_asking() {
  if (editor_exited || !current_document || !the_frame || !the_frame->isVisible()) return;
  update_screen();
}

void front_end_pump_mid_command(bool with_input, int milliseconds, bool between_commands) {
  const QEventLoop::ProcessEventsFlags flags =
      with_input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
  // Whatever runs after a close was asked for stops as soon as it looks.
  if (close_after_command) raise_user_break();
  ++mid_command_depth;
  if (!between_commands) ++work_pump_depth;
  if (milliseconds <= 0) {
    QCoreApplication::processEvents(flags);
  } else if (!close_after_command) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    const QPointer<QEventLoop> outer = pause_loop;
    pause_loop = &loop;
    loop.exec(flags);
    pause_loop = outer;
  }
  if (!between_commands) --work_pump_depth;
  --mid_command_depth;
  if (mid_command_depth > 0 || !the_frame) return;
  // The next turn of the event loop offers the ticks again; one that
  // comes in the middle of a command again waits once more. A timer the
  // command killed meanwhile has no tick left: the hint timer of a message
  // the command replaced must not take its new message away.
  for (const int id : deferred_timers)
    QTimer::singleShot(0, the_frame, [id] {
      if (the_frame && the_frame->timer_running(id)) front_end_timer(id);
    });
  deferred_timers.clear();
}

bool front_end_mid_command() { return mid_command_depth > 0; }

bool front_end_layout_waits() { return work_pump_depth > 0; }

bool front_end_close_requested() {
  if (!editor_exited && engine_busy()) {
    // The questions run as a command does: a second close meanwhile waits.
    if (close_questions) {
      QApplication::beep();
      return false;
    }
    // A command is running (a long macro, a pause) or waiting for the
    // user (a key, [waitkey], a prompt): it is broken off as Break would,
    // each wait ending as its Esc would, and the window closes with its
    // questions once the command has returned.
    raise_user_break();
    quit_requested = true;
    close_after_command = true;
    if (pause_loop) pause_loop->quit();
    QTimer::singleShot(0, the_frame, close_when_idle);
    return false;
  }
  ++processing_depth;
  close_questions = true;
  const bool closed = on_frame_close();
  close_questions = false;
  --processing_depth;
  return closed;
}

bool front_end_session_ending(bool can_interact) {
  if (editor_exited || !the_frame) return true;
  if (!can_interact) {
    const std::vector<std::string> unsaved = modified_document_names();
    report_unsaved(unsaved);
    return unsaved.empty();
  }
  if (engine_busy()) return false;  // a command is waiting for the user
  return the_frame->close();
}

int front_end_about_to_quit() {
  const std::vector<std::string> unsaved = modified_document_names();
  report_unsaved(unsaved);
  return static_cast<int>(unsaved.size());
}

namespace {

// What the windows receive comes to the functions above.
class FrontEndEvents final : public WindowEvents {
 public:
  void key(const QKeyEvent& event, bool press) override { front_end_key(event, press); }
  void text(const QString& text) override { front_end_text(text); }
  void wheel(int turn) override { front_end_wheel(turn); }
  void scroll(int code, int position) override { front_end_scroll(code, position); }
  void timer(int id) override { front_end_timer(id); }
  void focus_in(bool from_outside) override { front_end_focus_in(from_outside); }
  void after_input() override { front_end_after_input(); }
  void painted() override { front_end_painted(); }
  void first_restore() override { front_end_first_restore(); }
  void drop(const std::vector<std::string>& names) override { front_end_drop(names); }
  bool close_requested() override { return front_end_close_requested(); }
  bool mid_command() const override { return front_end_mid_command(); }
  bool layout_waits() const override { return front_end_layout_waits(); }
  void command(int id, int pressed) override { front_end_command(id, pressed); }
  void frame_button(int button) override { front_end_frame_button(button); }
  bool menu_drop_down(const MenuNode* menu) override { return front_end_menu_drop_down(menu); }
  void show_frame() override { front_end_show_frame(); }
  void before_asking() override { front_end_before_asking(); }
  void pump_mid_command(bool with_input, int milliseconds, bool between_commands) override {
    front_end_pump_mid_command(with_input, milliseconds, between_commands);
  }
};

FrontEndEvents front_end_events;

}  // namespace

FrameWindow* open_editor_window(const StartupArguments& args) {
  auto* frame = new FrameWindow(front_end_events);
  the_frame = frame;
  the_host = std::make_unique<QtHost>(frame);
  set_editor_host(the_host.get());
  the_menus = new QtMenus(frame);
  set_menu_host(the_menus);
  // Chinese text comes as input-method events; the editor switches the
  // input methods itself where fcitx5 answers on the session bus.
  if (Fcitx5InputMethod::present(QDBusConnection::sessionBus()))
    set_input_backend(std::make_unique<Fcitx5InputMethod>(QDBusConnection::sessionBus()));
  set_input_dialog_parent(frame);
  select_imm_dialog_hook = show_select_imm_dialog;
  adjust_dialog_hook = show_adjust_dialog;
  // The menu bar is shown only when both of its files could be read.
  if (load_menu_bar(is_alternate_edition() ? "ornavel.m2d" : "scrivane.m2d")) the_menus->bar_changed();
  show_search_dialog = show_qt_search_dialog;
  show_spell_setup_dialog = show_qt_spell_setup_dialog;
  show_sugest_dialog = show_qt_sugest_dialog;
  install_qt_clipboard();
  install_print_dialogs();
  show_replace_dialog = show_qt_replace_dialog;
  show_replace_query = show_qt_replace_query;
  install_listing_windows();
  install_recent_file_dialog();
  install_autobackup_dialog();
  // A key that closed a dialog with a time-out goes on to the editor.
  forward_dialog_key = [](const QKeyEvent& key) {
    front_end_key(key, true);
  };
  install_phrase_windows();
  install_symbol_table_window();
  install_tree_view_window();
  // The work view's dock: what it asks of the engine counts as input.
  install_workview_panel(frame, [](const std::function<void()>& run) {
    if (engine_busy()) return;
    ++processing_depth;
    run();
    --processing_depth;
    show_changes();
  });
  show_ftp_site_dialog = show_qt_ftp_site_dialog;
  show_geturl_dialog = show_qt_geturl_dialog;
  install_bookmark_list();
  install_word_dialog();
  install_fax_dialog();
  install_dabrix_dialog();
  // While a command waits for a key, the windows go on receiving events.
  input_can_block = true;
  platform::event_queue().set_pump([](std::chrono::milliseconds slice) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(slice.count()));
  });
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    full_screen_width = screen->availableGeometry().width();
    full_screen_height = screen->availableGeometry().height();
  }
  init_cell_screen(80, 25);
  frame->layout_main_window();
  glyph_pair_width = frame->edit_window()->pair_width();
  load_user_font_glyphs(glyph_pair_width);
  // The editor's one record of its arguments (%UserProfile reads it).
  if (&args != &startup_arguments) startup_arguments = args;
  ++processing_depth;
  open_startup_files(startup_arguments);
  enter_startup_input_state();
  --processing_depth;
  if (editor_exited) {
    close_editor_window(frame);
    return nullptr;
  }
  show_changes();
  if (message_file_missing) editor_host().show_message_line("The message file cannot be read: messages show by number.");
  if (args.skipped_file_count > 0) editor_host().show_message_line("Only the first 10 files are opened.");
  return frame;
}

void front_end_show_frame() {
  if (!the_frame || the_frame->isVisible() || editor_exited) return;
  // The program puts its window where the settings say; a window opened
  // by other code keeps the size it was made with.
  if (place_on_show) place_frame(the_frame);
  else the_frame->show();
  the_frame->edit_window()->setFocus();
  show_changes();
  // The first frame is painted before the start-up macros run: the window
  // system maps the window a moment after it is shown (the timer ends each
  // wait for events in time to look again).
  QTimer wake;
  wake.start(10);
  QElapsedTimer waited;
  waited.start();
  const QWindow* window = the_frame->windowHandle();
  while (the_frame && window && !window->isExposed() && waited.elapsed() < 2000)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
  if (the_frame) the_frame->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QtMenus* front_end_menus() { return the_menus; }

void front_end_command(int id, int pressed) {
  if (!engine_busy() && !editor_exited && current_document) {
    if (ToolbarButton* b = pressed >= 0 ? toolbar_button(id) : nullptr) b->checked = pressed != 0;
    ++processing_depth;
    event_kind = 2;
    // A button clicked with Ctrl held may mean something else (%KeyCtrl).
    sync_modifiers(static_cast<unsigned>(QGuiApplication::queryKeyboardModifiers()));
    on_toolbar_command(id, 0);
    --processing_depth;
    if (the_menus) the_menus->item_states_changed();
    dispatch_front_end_events();
  }
  // The buttons show the editor's states, whether the command ran or not.
  if (the_menus) the_menus->toolbar_changed();
}

void front_end_frame_button(int button) {
  if (engine_busy() || editor_exited || !current_document) return;
  ++processing_depth;
  on_frame_button_click(button);
  --processing_depth;
  dispatch_front_end_events();
}

bool front_end_menu_drop_down(const MenuNode* menu) {
  if (engine_busy() || editor_exited || !current_document) return false;
  ++processing_depth;
  on_menu_drop_down(menu);
  --processing_depth;
  return true;
}

FrameWindow* open_editor_window(const std::vector<std::string>& files) {
  StartupArguments args;
  args.file_names = files;
  return open_editor_window(args);
}

void close_editor_window(FrameWindow* frame) {
  platform::event_queue().set_pump(nullptr);
  // A close still waiting for its command goes with the window.
  close_after_command = false;
  close_qt_popup_message();
  forward_dialog_key = nullptr;
  input_can_block = false;
  show_spell_setup_dialog = nullptr;
  show_sugest_dialog = nullptr;
  if (frame == the_frame) {
    the_frame = nullptr;
    set_menu_host(nullptr);
    the_menus = nullptr;
    toolbar_created = false;
    select_imm_dialog_hook = nullptr;
    adjust_dialog_hook = nullptr;
    set_input_backend(nullptr);
  }
  delete frame;
  set_editor_host(nullptr);
  the_host.reset();
}

int run_editor_window(int argc, char** argv) {
  if (!platform::display_for_window("scrivane")) return 1;
  QApplication app(argc, argv);
  // No display name: the frame's title is the edition's own (the product
  // title and the document), which the desktop would otherwise follow with
  // the program's name.
  platform::start_desktop_program(app, "scrivane", "");
  QFont::insertSubstitution("細明體", "AR PL UMing TW");
  const std::vector<std::string> words(argv + 1, argv + argc);

  // One editor per user: a second start hands its command line over,
  // unless the settings allow more than one editor.
  bool extra_instance = false;
  platform::HandoverServer server;
  if (!server.listen("scrivane") && server.error().empty()) {
    const std::string multi = main_ini_string("Set", "MultiInstance");
    if (!multi.empty() && multi[0] != '0') {
      extra_instance = true;
    } else {
      platform::HandoverMessage message;
      message.number = WM_INSTANCE_COMMAND;
      // The words go over as a list, each as it was given: the running
      // editor parses them as this start would have.
      const std::vector<std::string> handed = handover_words(words);
      message.payload = handed.empty() ? std::string() : platform::pack_handover_words(handed);
      if (platform::send_handover("scrivane", message)) {
        // The window that shows the files is the one already open. The
        // words are listed for the reader only.
        std::string listed;
        for (const std::string& word : handed) listed += (listed.empty() ? ": " : " ") + word;
        std::printf("scrivane: handed over to the editor already running%s\n", listed.c_str());
        return 0;
      }
      std::fprintf(stderr, "scrivane: the running editor did not answer; this one goes on alone\n");
    }
  } else if (!server.is_listening()) {
    std::fprintf(stderr, "scrivane: %s; no single instance\n", server.error().c_str());
  }

  StartupArguments args;
  if (!parse_program_arguments(words, args)) {
    // A wrong switch: no window.
    std::fprintf(stderr, "scrivane: Argument Error\n");
    // Without a screen nobody could close the box.
    if (QGuiApplication::platformName() != "offscreen") QMessageBox::warning(nullptr, "Scrivane", "Argument Error");
    return 2;
  }
  if (args.skipped_file_count > 0) {
    std::fprintf(stderr, "scrivane: more than 10 files named; only the first 10 are opened\n");
  }
  if (init_engine('C') != 0) {
    std::fprintf(stderr, "scrivane: page memory cannot be allocated\n");
    return 1;
  }
  if (message_file_missing) {
    std::fprintf(stderr, "scrivane: the message file CMESSAGE.DAT cannot be read; messages show by number\n");
  }
  if (extra_instance) instance_counter = 2;
  startup_arguments = args;
  place_on_show = true;
  FrameWindow* frame = open_editor_window(startup_arguments);
  if (!frame) {
    // The editor ended during its start: a start-up macro quit it, or no
    // document could be opened (its message has been shown).
    shutdown_engine();
    free_work_cells();
    return 0;
  }
  std::unique_ptr<QSocketNotifier> notifier;
  if (server.is_listening()) {
    notifier = std::make_unique<QSocketNotifier>(server.fd(), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [&server] {
      // The request is taken and answered at once, even in the middle of a
      // command; its files open once the command has finished.
      server.handle_one([](const platform::HandoverMessage& m) -> std::int32_t {
        if (m.number != WM_INSTANCE_COMMAND || !the_frame) return 0;
        handed_over.push_back(m.payload);
        QTimer::singleShot(0, the_frame, open_handed_over);
        return 1;
      }, std::chrono::milliseconds(2000));  // the sender is there: wait for its message
    });
  }
  // The desktop session's end asks as the window's close does; a quit
  // that comes past every question still never ends silently.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
    if (!front_end_session_ending(manager.allowsInteraction())) manager.cancel();
  });
  int unsaved_at_quit = 0;
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [&unsaved_at_quit] { unsaved_at_quit = front_end_about_to_quit(); });
  if (!frame->isVisible()) place_frame(frame);
  frame->edit_window()->setFocus();
  int code = editor_exited ? 0 : app.exec();
  if (unsaved_at_quit > 0 && code == 0) code = 1;
  notifier.reset();
  close_editor_window(the_frame ? the_frame : frame);
  shutdown_engine();
  free_work_cells();
  return code;
}
