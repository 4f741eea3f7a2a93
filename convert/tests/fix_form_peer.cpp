// One program with the regional-terms dialog open, driven by keys sent to
// the widget that has the focus, for the test of two programs editing the
// list at once:
//
//   tranzel_fix_form_peer PROGRAM_FOLDER SOURCE TARGET READY_FD GO_FD
//
// It adds the row SOURCE -> TARGET, writes a byte to READY_FD, waits for a
// byte on GO_FD and presses 確定. Exit status 0 when the dialog closed
// after a save.
#include "convert/tranzel.h"
#include "convert/src/data_files.h"
#include "convert/src/fix_form.h"

#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void send_key(int key, const QString& text = {}) {
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return;
    QKeyEvent event(type, key, Qt::NoModifier, text);
    QApplication::sendEvent(focus, &event);
  }
}

// Tab until the widget has the focus; false when it never gets it.
bool tab_to(QWidget* widget) {
  for (int k = 0; k < 40 && QApplication::focusWidget() != widget; ++k) send_key(Qt::Key_Tab);
  if (QApplication::focusWidget() != widget) std::fprintf(stderr, "tranzel_fix_form_peer: no focus for %s (at %s, window %p)\n", widget->metaObject()->className(), QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none", (void*)QApplication::activeWindow());
  return QApplication::focusWidget() == widget;
}

void type(const QString& text) {
  for (const QChar c : text) send_key(Qt::Key_unknown, QString(c));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  tranzel::set_data_folder(argv[1]);
  const QString source = QString::fromUtf8(argv[2]), target = QString::fromUtf8(argv[3]);
  const int ready = std::atoi(argv[4]), go = std::atoi(argv[5]);
  bool driven = false, accepted = false;
  tranzel::fix_form_hooks().shown = [&](tranzel::TFormB5fix& form) {
    // The window gets the keyboard as a user's click would give it.
    form.activateWindow();
    for (int k = 0; k < 200 && QApplication::activeWindow() != &form; ++k) {
      QApplication::processEvents();
      ::usleep(10000);
    }
    if (!tab_to(form.edtGB)) return;
    type(source);
    if (!tab_to(form.edtB5)) return;
    type(target);
    if (!tab_to(form.btnIns)) return;
    send_key(Qt::Key_Space);
    char byte = 'r';
    if (::write(ready, &byte, 1) != 1 || ::read(go, &byte, 1) != 1) return;
    if (!tab_to(form.btnClose)) return;
    driven = true;
    QObject::connect(&form, &QDialog::accepted, [&] { accepted = true; });
    send_key(Qt::Key_Space);
  };
  tranzel::fix_form_hooks().message = [](tranzel::MessageKind, const QString&) {};
  showstfixform(nullptr);
  return driven && accepted ? 0 : 1;
}
