#include "editor/qt/front_end.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <cstdio>
#include <memory>

#include "editor/command/errors.h"
#include "editor/command/interpreter.h"
#include "editor/command/macro_quote.h"
#include "editor/command/messages.h"
#include "editor/document/cursor_motion.h"
#include "editor/document/document_ring.h"
#include "editor/document/typing_basics.h"
#include "editor/host/engine_session.h"
#include "editor/qt/edit_window.h"
#include "editor/qt/frame_window.h"
#include "editor/qt/qt_host.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/command_line.h"
#include "editor/shell/window_geometry.h"
#include "editor/links/main_ini.h"
#include "editor/shell/window_display.h"
#include "platform/codec.h"
#include "platform/events.h"
#include "platform/handover.h"

namespace {

constexpr std::uint32_t WM_INSTANCE_COMMAND = 0x8002;

// Keys that are not text run the command of the same motion or edit.
const char* key_command(std::uint32_t code) {
  switch (code) {
    case Qt::Key_Up: return "[up]";
    case Qt::Key_Down: return "[down]";
    case Qt::Key_Left: return "[left]";
    case Qt::Key_Right: return "[right]";
    case Qt::Key_Home: return "[begin line]";
    case Qt::Key_End: return "[end line]";
    case Qt::Key_Return: case Qt::Key_Enter: return "[split]";
    default: return nullptr;
  }
}

void show_error_box() {
  if (error_number == 0) return;
  std::fprintf(stderr, "scrivane: %s\n", message_file_text(error_number));
  QMessageBox::warning(nullptr, "Scrivane", QString::fromStdString(platform::big5_to_utf8(message_file_text(error_number))));
  error_number = 0;
}

// Opens each file with [e]; the first that fails shows its message and
// stops the rest. The cursor goes to the text so that typing edits it.
void open_files(const std::vector<std::string>& files) {
  for (const std::string& name : files) {
    error_number = 0;
    run_macro(("[e " + quote_macro_argument(name) + "]").c_str());
    if (error_number != 0) {
      show_error_box();
      break;
    }
  }
  if (document_count == 0) {
    error_number = 0;
    run_macro("[e NONAME]");
    error_number = 0;
  }
  if (cursor_in_command_line()) leave_command_line();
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
  if (g.maximised) {
    frame->showMaximized();
  } else {
    frame->show();
  }
}

}  // namespace

void dispatch_front_end_events() {
  while (std::optional<platform::Event> e = platform::event_queue().take()) {
    error_number = 0;
    switch (e->type) {
      case platform::EventType::Key:
        if (const char* command = key_command(e->code)) run_macro(command);
        break;
      case platform::EventType::Char:
        for (const char byte : e->payload) type_character(static_cast<unsigned char>(byte), 0);
        break;
      case platform::EventType::Message:
        if (e->code == WM_INSTANCE_COMMAND) open_command_line_files(e->payload);
        break;
      default:
        break;
    }
    if (error_number != 0) editor_host().show_message_line(message_file_text(error_number));
    error_number = 0;
  }
  redraw_screen();
}

int open_command_line_files(const std::string& command_line) {
  const StartupCommandLine line = parse_command_line(command_line);
  if (!line.ok) {
    QMessageBox::warning(nullptr, "Scrivane", "Argument Error");
    return 0;
  }
  open_files(line.files);
  redraw_screen();
  return 1;
}

FrameWindow* open_editor_window(const std::vector<std::string>& files) {
  auto* frame = new FrameWindow();
  static std::unique_ptr<QtHost> host;
  host = std::make_unique<QtHost>(frame);
  set_editor_host(host.get());
  init_cell_screen(80, 25);
  frame->layout_main_window();
  open_files(files);
  redraw_screen();
  return frame;
}

int run_editor_window(int argc, char** argv) {
  QApplication app(argc, argv);
  QFont::insertSubstitution("細明體", "AR PL UMing TW");
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string command_line = join_arguments(arguments);

  // One editor per user: a second start hands its command line over.
  platform::HandoverServer server;
  if (!server.listen("scrivane") && server.error().empty()) {
    platform::HandoverMessage message;
    message.number = WM_INSTANCE_COMMAND;
    message.payload = command_line;
    if (command_line.empty() || platform::send_handover("scrivane", message)) return 0;
    std::fprintf(stderr, "scrivane: the running editor did not answer; this one goes on alone\n");
  } else if (!server.is_listening()) {
    std::fprintf(stderr, "scrivane: %s; no single instance\n", server.error().c_str());
  }
  const StartupCommandLine line = parse_command_line(command_line);
  if (!line.ok) {
    std::fprintf(stderr, "scrivane: Argument Error\n");
    QMessageBox::warning(nullptr, "Scrivane", "Argument Error");
    return 1;
  }
  if (init_engine('E') != 0) {
    std::fprintf(stderr, "scrivane: page memory cannot be allocated\n");
    return 1;
  }
  FrameWindow* frame = open_editor_window(line.files);
  std::unique_ptr<QSocketNotifier> notifier;
  if (server.is_listening()) {
    notifier = std::make_unique<QSocketNotifier>(server.fd(), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [&server] {
      server.handle_one([](const platform::HandoverMessage& m) -> std::int32_t {
        if (m.number != WM_INSTANCE_COMMAND) return 0;
        platform::Event e;
        e.type = platform::EventType::Message;
        e.code = m.number;
        e.payload = m.payload;
        platform::event_queue().push(std::move(e));
        dispatch_front_end_events();
        return 1;
      }, std::chrono::milliseconds(2000));  // the sender is there: wait for its message
    });
  }
  place_frame(frame);
  frame->edit_window()->setFocus();
  const int code = app.exec();
  notifier.reset();
  delete frame;
  set_editor_host(nullptr);
  shutdown_engine();
  free_work_cells();
  return code;
}
