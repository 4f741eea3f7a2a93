#pragma once
// The message boxes a window shows while a call runs, read and closed as a
// user would close them.
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace dabrix::test {

inline QStringList boxes_during(const std::function<void()>& call) {
  QStringList boxes;
  QTimer user;
  user.setInterval(10);
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes << box->text();
      box->close();
    }
  });
  user.start();
  call();
  return boxes;
}

}  // namespace dabrix::test
