#include "editor/qt/qt_host.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFileDialog>
#include <QPushButton>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "editor/core/messages.h"
#include "editor/document/document_ring.h"
#include "editor/dialogs/qt/dialog_windows.h"
#include "editor/session/frame_messages.h"
#include "editor/links/file_messages.h"
#include "editor/qt/edit_window.h"
#include "editor/qt/frame_window.h"
#include "editor/qt/window_events.h"
#include "editor/shell/cell_screen.h"
#include "editor/shell/display_options.h"
#include "editor/shell/status_line.h"
#include "editor/shell/text_windows.h"
#include "editor/shell/window_display.h"
#include "platform/codec.h"
#include "platform/paths.h"
#include "platform/folders.h"
#include "platform/sound.h"

namespace {

QString from_big5(std::string_view text) { return QString::fromStdString(platform::big5_to_utf8(text)); }

// Takes the key presses of a window for a question on the message line.
class KeyCatcher : public QObject {
 public:
  explicit KeyCatcher(std::function<void(const QKeyEvent&)> on_key) : on_key_(std::move(on_key)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      on_key_(static_cast<const QKeyEvent&>(*event));
      return true;
    }
    return event->type() == QEvent::KeyRelease || event->type() == QEvent::InputMethod;
  }

 private:
  std::function<void(const QKeyEvent&)> on_key_;
};

}  // namespace

QtHost::QtHost(FrameWindow* frame) : frame_(frame), events_(frame->events()) {}

// Motion scrolls by the current pane (or pop-up), not the whole grid.
int QtHost::window_text_rows() const {
  return current_window ? text_window_rows() : status_geometry.message_row;
}
int QtHost::window_width() const { return current_window ? text_window_columns() : cell_screen.columns; }

void QtHost::paint_cell_rows(int first, int last) { frame_->edit_window()->repaint_rows(first, last); }
void QtHost::set_caret(int row, int column) { frame_->edit_window()->set_caret(row, column); }
void QtHost::set_caret_blink(bool on) { frame_->edit_window()->set_caret_blink(on); }

void QtHost::set_caret_shape(int first_scan, int last_scan, int width_cells, int visible) {
  frame_->edit_window()->set_cursor_shape(first_scan, last_scan, width_cells, visible);
}

void QtHost::fit_frame_to_grid() { frame_->fit_frame_to_grid(); }

void QtHost::update_scroll_bar(long line_count, long current_line) {
  frame_->update_scroll_bar(line_count, current_line);
}

void QtHost::update_title() {
  // The edition's title and the document, as the engine made them; the
  // program's display name is empty, so the desktop adds nothing to it.
  frame_->setWindowTitle(from_big5(frame_title()).trimmed());
}

void QtHost::show_frame() { events_.show_frame(); }

void QtHost::show_message_line(std::string_view text) {
  // Shown at once, and kept by the next refresh.
  draw_message_row(text);
}

void QtHost::show_prompt_line(std::string_view text) {
  if (!text.empty()) {
    draw_prompt_rows(text);
    return;
  }
  // The prompt is done: the status row it may have used comes back.
  draw_message_row("");
  if (current_document) {
    draw_status_line();
    refresh_screen();
  }
}

void QtHost::start_timer(int id, int milliseconds) { frame_->start_timer(id, milliseconds); }
void QtHost::kill_timer(int id) { frame_->kill_timer(id); }

bool QtHost::ask_yes_no(std::string_view text_view, std::string_view caption_view) {
  // Owned first: the texts may lie in the message file's buffer, which
  // the screen's update writes over.
  const std::string text(text_view), caption(caption_view);
  events_.before_asking();
  return QMessageBox::question(frame_, from_big5(caption), from_big5(text)) == QMessageBox::Yes;
}

int QtHost::ask_yes_no_cancel(std::string_view text_view, std::string_view caption_view) {
  const std::string text(text_view), caption(caption_view);
  events_.before_asking();
  // Esc is the Cancel button.
  const auto answer = QMessageBox::question(frame_, from_big5(caption), from_big5(text),
                                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  return answer == QMessageBox::Yes ? 1 : answer == QMessageBox::No ? 0 : -1;
}

int QtHost::ask_choice(std::string_view text_view, std::string_view caption_view, const std::vector<std::string>& answers) {
  const std::string text(text_view), caption(caption_view);
  if (answers.empty()) return -1;
  events_.before_asking();
  QMessageBox box(QMessageBox::Question, from_big5(caption.empty() ? "Scrivane" : caption), from_big5(text),
                  QMessageBox::NoButton, frame_);
  std::vector<QPushButton*> buttons;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const bool last = i + 1 == answers.size();
    buttons.push_back(box.addButton(from_big5(answers[i]), last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
  }
  // Esc and the close button are the last answer; Enter takes none of the
  // others unasked.
  box.setEscapeButton(buttons.back());
  box.setDefaultButton(buttons.back());
  box.exec();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
  return static_cast<int>(answers.size()) - 1;
}

void QtHost::message_box_ok(std::string_view text_view, std::string_view caption_view) {
  const std::string text(text_view), caption(caption_view);
  events_.before_asking();
  // A box without owner: it shows even before the frame does.
  QMessageBox::information(nullptr, from_big5(caption.empty() ? "Scrivane" : caption), from_big5(text));
}

bool QtHost::ask_ok_cancel(std::string_view text_view, std::string_view caption_view) {
  const std::string text(text_view), caption(caption_view);
  events_.before_asking();
  return ask_qt_ok_cancel(text, caption);
}

void QtHost::show_popup_message(std::string_view text) { show_qt_popup_message(frame_, text); }

void QtHost::close_popup_message() { close_qt_popup_message(); }

bool QtHost::file_dialog(FileDialogRequest& request) {
  events_.before_asking();
  const bool chosen = run_qt_file_dialog(frame_, request);
  // The keys go back to the text, not to whatever had the focus last.
  frame_->activateWindow();
  frame_->edit_window()->setFocus(Qt::OtherFocusReason);
  return chosen;
}

void QtHost::run_user_dialog() {
  events_.before_asking();
  auto* edit = frame_->edit_window();
  run_qt_user_dialog(frame_, edit->mapToGlobal(edit->caret_rect().topLeft()));
}

void QtHost::play_sound(std::string_view name) {
  // A sound file the installation does not have stays silent.
  const std::filesystem::path wave = platform::find_data_file(name);
  if (!wave.empty()) platform::play_sound(wave, false);
}

void QtHost::play_wave_file(const std::string& path, bool wait) { platform::play_sound(path, wait); }

void QtHost::stop_wave_file() { platform::stop_sound(); }

void QtHost::play_tone(int frequency, int milliseconds) { platform::play_tone(frequency, milliseconds); }

// The editor reads no keys meanwhile; the window still paints.
void QtHost::sound_pause(int milliseconds) { pause_without_input(milliseconds); }

void QtHost::pause_without_input(int milliseconds) {
  if (milliseconds > 0) events_.pump_mid_command(false, milliseconds, true);
}

void QtHost::keep_alive(bool between_commands) {
  // About twenty times a second: often enough to repaint and to hear
  // Break, seldom enough to cost a long macro nothing.
  if (since_events_.isValid() && since_events_.elapsed() < 50) return;
  events_.pump_mid_command(true, 0, between_commands);
  since_events_.start();
}

int QtHost::ask_key(std::string_view text_view, std::string_view keys_view, int dflt) {
  const std::string text(text_view), keys(keys_view);
  // Nobody can answer a window that is not shown: as Esc.
  if (!frame_->isVisible()) return 27;
  events_.before_asking();
  // The question stays on the message line until one of its keys or Esc.
  show_prompt_line(text);
  int answer = -1;
  QEventLoop loop;
  KeyCatcher catcher([&](const QKeyEvent& key) {
    const QString typed = key.text().toUpper();
    if (key.key() == Qt::Key_Escape) answer = 27;
    else if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) answer = dflt;
    else if (typed.size() == 1 && typed[0].unicode() < 128 && keys.find(static_cast<char>(typed[0].unicode())) != std::string_view::npos)
      answer = typed[0].unicode();
    if (answer >= 0) loop.quit();
  });
  QPointer<FrameWindow> frame = frame_;
  frame_->edit_window()->installEventFilter(&catcher);
  QObject::connect(frame_, &QObject::destroyed, &loop, &QEventLoop::quit);
  loop.exec();
  if (frame) {
    frame->edit_window()->removeEventFilter(&catcher);
    show_prompt_line("");
  }
  return answer >= 0 ? answer : 27;
}

bool QtHost::ask_line(std::string_view prompt_view, int max_length, std::string& answer) {
  const std::string prompt(prompt_view);
  events_.before_asking();
  bool ok = false;
  const QString text = QInputDialog::getText(frame_, "Scrivane", from_big5(prompt), QLineEdit::Normal,
                                             QString::fromStdString(platform::big5_to_utf8(answer)), &ok);
  if (!ok) return false;
  answer = platform::utf8_to_big5(text.toStdString());
  if (max_length >= 0 && answer.size() > static_cast<std::size_t>(max_length)) answer.resize(static_cast<std::size_t>(max_length));
  return true;
}

// A box with three labelled answers; Esc and closing the box cancel.
int QtHost::ask_save_changes(std::string_view text_view) {
  const std::string text(text_view);
  events_.before_asking();
  QMessageBox box(QMessageBox::Warning, "Scrivane", from_big5(text),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, frame_);
  const std::pair<QMessageBox::StandardButton, int> labels[] = {
      {QMessageBox::Save, MSG_SAVE_ANSWER}, {QMessageBox::Discard, MSG_DISCARD_ANSWER}, {QMessageBox::Cancel, MSG_CANCEL_ANSWER}};
  for (const auto& [button, message] : labels) {
    const char* label = message_file_text(message);
    if (label && *label) box.button(button)->setText(from_big5(label));
  }
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  const int answer = box.exec();
  if (answer == QMessageBox::Save) return 'S';
  if (answer == QMessageBox::Discard) return 'D';
  return 27;
}

bool QtHost::ask_save_file_name(std::string_view folder_view, std::string_view file_view, std::string& chosen) {
  const std::string folder(folder_view), file(file_view);
  events_.before_asking();
  QString start = from_big5(folder);
  if (!file.empty()) start += "/" + from_big5(file);
  const QString name = QFileDialog::getSaveFileName(frame_, QString(), start);
  if (name.isEmpty()) return false;
  // A name that does not go through Big5 stays as the system gave it.
  chosen = platform::name_from_system(name.toStdString());
  return true;
}

void QtHost::move_pointer_to_cell(int column, int row) {
  const Velnor* edit = frame_->edit_window();
  if (!frame_->isVisible()) return;
  const QPoint middle(column * edit->cell_width() + edit->cell_width() / 2,
                      row * edit->row_height() + edit->char_height() / 2);
  QCursor::setPos(edit->mapToGlobal(middle));
  // The move the window system reports for it comes now, not after the
  // user's next click.
  QCoreApplication::processEvents();
}

void QtHost::move_frame(int x, int y, int width, int height) {
  frame_->showNormal();
  frame_->move(x, y);
  // The outer size asked for, less the frame's decorations.
  const QSize decorations = frame_->frameGeometry().size() - frame_->size();
  frame_->resize(std::max(1, width - decorations.width()), std::max(1, height - decorations.height()));
  frame_->keep_size();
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

bool QtHost::frame_place(int& x, int& y, int& width, int& height, bool& maximised, int& screen_width,
                         int& screen_height) const {
  // The inside, as setGeometry puts it back at the next start.
  const QRect r = frame_->isMaximized() ? frame_->normalGeometry() : frame_->geometry();
  x = r.x();
  y = r.y();
  width = r.width();
  height = r.height();
  maximised = frame_->isMaximized();
  const QScreen* screen = frame_->screen();
  screen_width = screen ? screen->availableGeometry().width() : 0;
  screen_height = screen ? screen->availableGeometry().height() : 0;
  return true;
}

void QtHost::open_progress_window(std::string_view caption, std::string_view picture) {
  if (progress_) return;
  auto* dialog = new QProgressDialog(frame_);
  dialog->setObjectName("SPELL_PROGRESS");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(from_big5(caption));
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setRange(0, 100);
  dialog->setMinimumDuration(0);  // shown at once, as the check begins
  dialog->setAutoClose(false);
  dialog->setAutoReset(false);
  const QPixmap image(QString::fromStdString(std::string(picture)));
  if (!image.isNull()) {
    auto* label = new QLabel;
    label->setPixmap(image);
    label->setAlignment(Qt::AlignHCenter);
    dialog->setLabel(label);
  }
  dialog->setValue(0);
  dialog->show();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  progress_ = dialog;
}

bool QtHost::set_progress_position(int percent) {
  if (!progress_) return true;
  progress_->setValue(std::clamp(percent, 0, 100));
  // The window repaints and its Cancel button is heard between the steps.
  QCoreApplication::processEvents();
  return progress_ && !progress_->wasCanceled();
}

void QtHost::close_progress_window() {
  if (progress_) progress_->close();
  progress_ = nullptr;
}

int QtHost::popup_menu_at_caret(const std::vector<std::string>& items) {
  if (items.empty()) return -1;
  events_.before_asking();
  QMenu menu(frame_);
  for (std::size_t i = 0; i < items.size(); ++i) menu.addAction(from_big5(items[i]))->setData(static_cast<int>(i));
  // Below the caret: its column, two rows down, half a character in.
  const Velnor* edit = frame_->edit_window();
  const int row = current_document ? current_document->cursor_row : 0;
  const int column = current_document ? current_document->cursor_screen_column : 0;
  const QPoint at(column * edit->cell_width(), (row + 2) * edit->row_height() + edit->char_height() / 2);
  const QAction* chosen = menu.exec(edit->mapToGlobal(at));
  return chosen ? chosen->data().toInt() : -1;
}
