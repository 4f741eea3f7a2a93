#include "editor/qt/qt_host.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "editor/host/frame_messages.h"
#include "editor/qt/edit_window.h"
#include "editor/qt/frame_window.h"
#include "editor/qt/front_end.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/window_display.h"
#include "platform/codec.h"
#include "platform/folders.h"
#include "platform/sound.h"

namespace {
QString from_big5(std::string_view text) { return QString::fromStdString(platform::big5_to_utf8(text)); }
}  // namespace

int QtHost::window_text_rows() const { return status_geometry.message_row; }
int QtHost::window_width() const { return cell_screen.columns; }

void QtHost::paint_cell_rows(int first, int last) { frame_->edit_window()->repaint_rows(first, last); }
void QtHost::set_caret(int row, int column) { frame_->edit_window()->set_caret(row, column); }

void QtHost::set_caret_shape(int first_scan, int last_scan, int width_cells, int visible) {
  frame_->edit_window()->set_cursor_shape(first_scan, last_scan, width_cells, visible);
}

void QtHost::fit_frame_to_grid() { frame_->fit_frame_to_grid(); }

void QtHost::update_scroll_bar(long line_count, long current_line) {
  frame_->update_scroll_bar(line_count, current_line);
}

void QtHost::update_title() { frame_->setWindowTitle(from_big5(frame_title())); }

void QtHost::show_message_line(std::string_view text) {
  // The message line shows at once: straight into the display cells.
  unsigned char* previous = draw_to_display();
  const std::string line(text);
  put_cell_field(status_geometry.third_row, 0, line.c_str(), cell_screen.columns, color_items[3] & 0xFF);
  set_draw_target(previous);
}

void QtHost::start_timer(int id, int milliseconds) { frame_->start_timer(id, milliseconds); }
void QtHost::kill_timer(int id) { frame_->kill_timer(id); }

bool QtHost::ask_yes_no(std::string_view text, std::string_view caption) {
  return QMessageBox::question(frame_, from_big5(caption), from_big5(text)) == QMessageBox::Yes;
}

void QtHost::message_box_ok(std::string_view text, std::string_view caption) {
  // A box without owner: it shows even before the frame does.
  QMessageBox::information(nullptr, from_big5(caption.empty() ? "Scrivane" : caption), from_big5(text));
}

void QtHost::play_sound(std::string_view name) {
  // A sound file the installation does not have stays silent.
  const std::filesystem::path wave = platform::find_data_file(name);
  if (!wave.empty()) platform::play_sound(wave, false);
}

void QtHost::move_frame(int x, int y, int width, int height) {
  frame_->showNormal();
  frame_->frame_window_state = 2;
  frame_->move(x, y);
  // The outer size asked for, less the frame's decorations.
  const QSize decorations = frame_->frameGeometry().size() - frame_->size();
  frame_->resize(std::max(1, width - decorations.width()), std::max(1, height - decorations.height()));
}

void QtHost::post_frame_message(unsigned number) {
  QPointer<FrameWindow> frame = frame_;
  QTimer::singleShot(0, frame_, [frame, number] {
    if (frame) handle_frame_message(number, "");
  });
}

void QtHost::end_editor(int) {
  // A close that came from the window itself goes on by itself; otherwise
  // the window is closed once the running command has returned.
  if (close_requested_by_window) return;
  QPointer<FrameWindow> frame = frame_;
  QTimer::singleShot(0, frame_, [frame] {
    if (frame) frame->close();
  });
}

bool QtHost::frame_rectangle(int& left, int& top, int& right, int& bottom, bool& maximised, int& screen_width,
                             int& screen_height) const {
  const QRect r = frame_->frameGeometry();
  left = r.left();
  top = r.top();
  right = r.right();
  bottom = r.bottom();
  maximised = frame_->isMaximized();
  const QScreen* screen = frame_->screen();
  screen_width = screen ? screen->availableGeometry().width() : 0;
  screen_height = screen ? screen->availableGeometry().height() : 0;
  return true;
}
