#include "editor/qt/qt_host.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include "editor/qt/edit_window.h"
#include "editor/qt/frame_window.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/window_display.h"
#include "platform/codec.h"

namespace {
QString from_big5(std::string_view text) { return QString::fromStdString(platform::big5_to_utf8(text)); }
}  // namespace

int QtHost::window_text_rows() const { return status_geometry.message_row; }
int QtHost::window_width() const { return cell_screen.columns; }

void QtHost::paint_cell_rows(int first, int last) { frame_->edit_window()->repaint_rows(first, last); }
void QtHost::set_caret(int row, int column) { frame_->edit_window()->set_caret(row, column); }
void QtHost::update_title() { frame_->setWindowTitle(from_big5(frame_title())); }

void QtHost::show_message_line(std::string_view text) {
  // The message line shows at once: straight into the display cells.
  unsigned char* previous = draw_to_display();
  const std::string line(text);
  put_cell_field(status_geometry.third_row, 0, line.c_str(), cell_screen.columns, color_items[3] & 0xFF);
  set_draw_target(previous);
}

bool QtHost::ask_yes_no(std::string_view text, std::string_view caption) {
  return QMessageBox::question(frame_, from_big5(caption), from_big5(text)) == QMessageBox::Yes;
}

void QtHost::message_box_ok(std::string_view text, std::string_view caption) {
  QMessageBox::information(frame_, from_big5(caption), from_big5(text));
}

void QtHost::end_editor(int code) {
  frame_->close();
  QApplication::exit(code);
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
  screen_width = screen ? screen->size().width() : 0;
  screen_height = screen ? screen->size().height() : 0;
  return true;
}
